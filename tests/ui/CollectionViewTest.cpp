/*
 * Tests the collection view and its flow layout: where items and headers are placed from item
 * size, spacing, insets and header size, in both scroll directions; that only visible cells exist
 * and are reused; tap selection in single and multiple mode; a layout subclass that moves headers
 * while scrolling; and horizontal paging. Grid serves as both data source and delegate, with
 * per-section counts, optional per-item sizes and headers, and records of cell creation and
 * selection calls. The fixture resets process state around each test and turns scroll animations
 * off, so offsets settle at once.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"
#include "ui/CollectionView.h"

namespace {

using ui::CollectionView;
using ui::CollectionViewCell;
using ui::IndexPath;

// counts holds one item count per section; sizes overrides the layout's item size for single
// paths.
struct Grid : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
    std::vector<int> counts{7};
    std::map<IndexPath, QSize> sizes;
    bool headers = false;
    int created = 0;
    std::vector<IndexPath> selected, deselected;

    int numberOfSectionsInCollectionView(CollectionView&) override { return int(counts.size()); }
    int numberOfItemsInSection(CollectionView&, int s) override { return counts[size_t(s)]; }
    // Makes a new cell only when none of identifier "item" can be reused, counting each in
    // created; the "section-row" label lets tests check that a reused cell shows its new path.
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, IndexPath p) override {
        auto cell = view.dequeueReusableCell("item");
        if (!cell) {
            ++created;
            cell = new CollectionViewCell("item");
            auto* label = new QLabel(cell->contentView());
            label->setObjectName("label");
        }
        cell->findChild<QLabel*>("label")->setText(QStringLiteral("%1-%2").arg(p.section).arg(p.row));
        return cell;
    }
    std::unique_ptr<QWidget> viewForSectionHeader(CollectionView&, int s) override {
        // A null widget means the section gets no header.
        if (!headers) return nullptr;
        return std::make_unique<QLabel>(QStringLiteral("Section %1").arg(s));
    }
    QSize sizeForItemAtIndexPath(CollectionView&, IndexPath p) override {
        auto it = sizes.find(p);
        // An empty QSize means no override, so the layout's itemSize applies, as item (1,0) shows.
        return it == sizes.end() ? QSize() : it->second;
    }
    void didSelectItemAtIndexPath(CollectionView&, IndexPath p) override { selected.push_back(p); }
    void didDeselectItemAtIndexPath(CollectionView&, IndexPath p) override { deselected.push_back(p); }
};

class CollectionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets process state before and after, so one test's cells, settings and windows do not
        // leak into the next.
        testsupport::resetProcessState();
        ui::ScrollView::setAnimationsEnabled(false);
    }
    void TearDown() override { testsupport::resetProcessState(); }
    static void show(CollectionView& view, Grid& grid, QSize size) {
        view.resize(size);
        view.show();
        view.setDataSource(&grid);
        view.setDelegate(&grid);
    }
};

TEST_F(CollectionViewTest, FlowLayoutWrapsItemsIntoLines) {
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = {100, 80};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 5;
    layout.sectionInset = QMargins(15, 20, 15, 25);
    layout.headerReferenceSize = {0, 30};
    Grid grid;
    grid.counts = {7, 2};
    grid.sizes[{1, 1}] = QSize(200, 40);
    CollectionView view(layout);
    show(view, grid, {350, 600});  // 350 - 30 inset = 320: three items of 100 with two gaps of 10 fit

    struct Case {
        IndexPath path;
        QRect rect;
    };
    // Worked numbers: item (0,2) x = 15 + 2 × (100 + 10) = 235; the second line is at y 50 + 80 +
    // 5 = 135; (1,2) is past section 1's two items, so its rect is empty.
    const Case cases[] = {
        {{0, 0}, QRect(15, 50, 100, 80)},    // header 30 + inset 20
        {{0, 2}, QRect(235, 50, 100, 80)},
        {{0, 3}, QRect(15, 135, 100, 80)},   // next line: + 80 + 5
        {{0, 6}, QRect(15, 220, 100, 80)},
        {{1, 0}, QRect(15, 375, 100, 80)},   // 300 + bottom inset 25 + header 30 + top inset 20
        {{1, 1}, QRect(125, 375, 200, 40)},  // a delegate size
        {{1, 2}, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.rectForItemAtIndexPath(c.path), c.rect) << c.path.section << "," << c.path.row;
        if (!c.rect.isNull()) {
            // Hitting an item's centre must give back that same path.
            EXPECT_EQ(view.indexPathForItemAtPoint(c.rect.center()), c.path);
        }
    }
    // x 120 lies between item 0, which ends at 114, and item 1, which starts at 125.
    EXPECT_FALSE(view.indexPathForItemAtPoint({120, 60}).has_value());  // in a gap
    // Section 1's line is 80 high, the taller of 80 and 40, so the content ends at 375 + 80 plus
    // the 25 bottom inset.
    EXPECT_EQ(view.contentSize().height(), 375 + 80 + 25);
    grid.headers = true;
    view.reloadData();
    ASSERT_NE(view.headerViewForSection(1), nullptr);
    // The header spans the full width at 300 + 25 = 325, where section 1 begins.
    EXPECT_EQ(view.headerViewForSection(1)->geometry(), QRect(0, 325, 350, 30));

    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.headerReferenceSize = {};
    layout.sectionInset = {};
    view.setLayout(layout);
    grid.headers = false;
    // Columns down the height (600 fits 7 items of 80 with gaps of 10), then to the right.
    EXPECT_EQ(view.rectForItemAtIndexPath({0, 5}), QRect(0, 450, 100, 80));
    EXPECT_EQ(view.rectForItemAtIndexPath({0, 6}), QRect(105, 0, 100, 80));  // 540 + 80 > 600: next column
    EXPECT_EQ(view.rectForItemAtIndexPath({0, 1}), QRect(0, 90, 100, 80));
    // Section 1 starts where section 0's second column ends, at 105 + 100, with the insets now
    // zero.
    EXPECT_EQ(view.rectForItemAtIndexPath({1, 0}).left(), 205);
}

TEST_F(CollectionViewTest, OnlyVisibleItemsExistAndAreReused) {
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = {100, 100};
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    Grid grid;
    grid.counts = {10000};
    CollectionView view(layout);
    show(view, grid, {300, 500});
    // 300 × 500 shows 3 columns by 5 rows of 100-point items.
    EXPECT_EQ(view.visibleCells().size(), 15u);
    // Steps of 73 leave most offsets between rows, so six rows partly show and 3 × 6 = 18 cells is
    // the most ever needed.
    for (int y = 0; y < 100000; y += 73) view.setContentOffset(QPointF(0, y));
    EXPECT_LE(grid.created, 18);
    EXPECT_LE(view.cellCount(), 18);
    // Every visible cell's label matches its row, so reused cells were set up for their new paths.
    for (const IndexPath& p : view.indexPathsForVisibleItems())
        EXPECT_EQ(view.cellForItemAtIndexPath(p)->findChild<QLabel*>("label")->text(), QStringLiteral("0-%1").arg(p.row));
}

TEST_F(CollectionViewTest, TapsSelectSingleOrToggleMultiple) {
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = {100, 100};
    layout.minimumInteritemSpacing = 0;
    Grid grid;
    CollectionView view(layout);
    show(view, grid, {300, 500});
    // With one selection, tapping item 1 and then item 2 deselects item 1 and reports it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(view.indexPathsForSelectedItems(), std::vector<IndexPath>{(IndexPath{0, 2})});
    EXPECT_EQ(grid.deselected, std::vector<IndexPath>{(IndexPath{0, 1})});

    view.setAllowsMultipleSelection(true);
    // In multiple mode a tap adds item 0 and a second tap on it removes it, while item 2 stays
    // selected.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(view.indexPathsForSelectedItems().size(), 2u);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(view.indexPathsForSelectedItems(), std::vector<IndexPath>{(IndexPath{0, 2})});
    EXPECT_TRUE(view.cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(view.cellForItemAtIndexPath({0, 0})->isSelected());
}

// Holds the first section's header at the top edge of whatever is in view.
struct TopHeaderLayout : ui::CollectionViewFlowLayout {
    bool invalidate = true;
    std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(QRect rect) const override {
        auto all = ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
        for (auto& a : all) {
            if (a.kind != ui::CollectionViewLayoutAttributes::Kind::SectionHeader || a.indexPath.section != 0) continue;
            a.frame.moveTop(rect.top());
            a.zIndex = 1;
        }
        return all;
    }
    // true makes each scroll ask for attributes again, so the header is pinned anew.
    bool shouldInvalidateLayoutForBoundsChange(QRect) const override { return invalidate; }
};

TEST_F(CollectionViewTest, ALayoutSubclassPlacesElementsAndSaysWhenScrollingMovesThem) {
    struct Case {
        const char* name;
        bool invalidate;
        int headerTopAfterScroll;  // in the viewport
    };
    // Re-placed, the header sits at the viewport top 0; kept in place, it stays at content y 0,
    // which is -30 once scrolled by 30.
    const Case cases[] = {
        {"placed again on every scroll", true, 0},
        {"kept where first placed", false, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = std::make_unique<TopHeaderLayout>();
        layout->itemSize = {100, 100};
        layout->minimumInteritemSpacing = 0;
        layout->minimumLineSpacing = 0;
        layout->headerReferenceSize = {0, 40};
        layout->invalidate = c.invalidate;
        Grid grid;
        grid.counts = {30};
        grid.headers = true;
        CollectionView view(std::move(layout));
        show(view, grid, {300, 400});
        // Passing the current layout back in must keep its subclass, which the dynamic_cast then
        // checks.
        view.setLayout(view.layout());  // new values keep the subclass
        ASSERT_NE(dynamic_cast<const TopHeaderLayout*>(&view.layout()), nullptr);
        EXPECT_EQ(view.layout().collectionView(), &view);

        view.setContentOffset(QPointF(0, 30));
        QWidget* header = view.headerViewForSection(0);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->geometry(), QRect(0, c.headerTopAfterScroll, 300, 40));
        // Cells keep the flow's places: item 0 lies under the header's bottom edge.
        EXPECT_EQ(view.cellForItemAtIndexPath({0, 0})->geometry(), QRect(0, 10, 100, 100));
        // The header is in front of the cells it covers and takes the taps on it.
        const QPoint onHeader(50, c.headerTopAfterScroll + 35);
        EXPECT_EQ(view.viewport()->childAt(onHeader), header);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onHeader);
        EXPECT_TRUE(grid.selected.empty());
        // (50, 60) lies only on item 0, so this tap selects it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 60));
        EXPECT_EQ(grid.selected, std::vector<IndexPath>{(IndexPath{0, 0})});
        view.reloadData();  // a reload places everything afresh
        // After the reload, the header is at the viewport top in both cases.
        EXPECT_EQ(view.headerViewForSection(0)->geometry(), QRect(0, 0, 300, 40));
    }
}

TEST_F(CollectionViewTest, HorizontalPagingSettlesOnPages) {
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.itemSize = {300, 200};
    layout.minimumLineSpacing = 0;
    Grid grid;
    grid.counts = {4};
    CollectionView view(layout);
    view.setPagingEnabled(true);
    show(view, grid, {300, 200});
    // Four pages of 300 make 1200 points of content.
    EXPECT_EQ(view.contentSize().width(), 1200);
    QWidget* vp = view.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(280, 100));
    // A 220-point drag to the left in 20 ms steps, then a pause before release, settles on the
    // next page, with only item 1 in view.
    for (int x = 260; x >= 60; x -= 20) QTest::mouseMove(vp, QPoint(x, 100), 20);
    QTest::qWait(100);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(60, 100));
    EXPECT_EQ(view.contentOffset(), QPointF(300, 0));
    EXPECT_EQ(view.indexPathsForVisibleItems(), std::vector<IndexPath>{(IndexPath{0, 1})});
}

}  // namespace
