/*
 * Tests TableView against small data sources. It covers row, header and footer geometry, cell
 * reuse while scrolling, and row insertion, deletion and reload with the selection kept in step.
 * It also covers taps, swipe-to-delete, pull-to-refresh, infinite scrolling, flicks, content
 * insets, accessibility, kept cells with no reuse identifier, pinned section headers, separators,
 * fade-in and automatic row heights. Every test runs inside resetProcessState calls with scroll
 * animations off, so offsets set in code are checked right away; the few tests that need animation
 * switch it on and back off. The shared Model is both data source and delegate, and it counts cell
 * requests and new cells so a test can tell reuse from rebuilding.
 */
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "ui/InfiniteScrollingView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TableView.h"

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

// A list model that counts how many cells it had to create.
struct Model : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<std::vector<QString>> rows;
    // Heights per row. A path not in the map answers -1, and in the geometry test such rows come
    // out 44 points tall.
    std::map<IndexPath, int> heights;
    // Header and footer heights per section, which also answer -1 for a section not in the map.
    std::map<int, int> headerHeights;
    std::map<int, int> footerHeights;
    // created counts only cells built because dequeue gave nothing back, while asked counts every
    // cell request, so asked minus created is the number of reuses.
    int created = 0;
    int asked = 0;
    // Rows handed to didSelectRowAtIndexPath and to commitEditingStyle, in call order.
    std::vector<IndexPath> selectedRows;
    std::vector<IndexPath> committed;
    // Only these paths report that they can be edited, so swipe-to-delete opens on them alone.
    std::set<IndexPath> editable;
    // The answer for shouldHighlightRowAtIndexPath; the tap test shows that false makes a tap
    // select nothing.
    bool highlight = true;

    // Builds one section of "row 0", "row 1" and so on, so each text names the row's original
    // index, which the insert and delete checks rely on.
    static Model ofCount(int count) {
        Model m;
        m.rows.resize(1);
        for (int i = 0; i < count; ++i) m.rows[0].push_back(QStringLiteral("row %1").arg(i));
        return m;
    }

    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(rows[size_t(s)].size()); }
    TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        ++asked;
        // Every cell carries the "row" identifier, so a cell that scrolls out can serve any other
        // row.
        auto cell = table.dequeueReusableCell("row");
        if (!cell) {
            ++created;
            cell = new TableViewCell(TableViewCell::Style::Default, "row");
        }
        cell->textLabel()->setText(rows[size_t(p.section)][size_t(p.row)]);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView&, IndexPath p) override { return editable.count(p) > 0; }
    void commitEditingStyle(TableView&, ui::TableViewCellEditingStyle, IndexPath p) override {
        committed.push_back(p);
    }
    int heightForRowAtIndexPath(TableView&, IndexPath p) override {
        auto it = heights.find(p);
        return it == heights.end() ? -1 : it->second;
    }
    int heightForHeaderInSection(TableView&, int s) override {
        auto it = headerHeights.find(s);
        return it == headerHeights.end() ? -1 : it->second;
    }
    int heightForFooterInSection(TableView&, int s) override {
        auto it = footerHeights.find(s);
        return it == footerHeights.end() ? -1 : it->second;
    }
    bool shouldHighlightRowAtIndexPath(TableView&, IndexPath) override { return highlight; }
    void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selectedRows.push_back(p); }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetProcessState();
        ui::ScrollView::setAnimationsEnabled(false);
    }
    void TearDown() override { testsupport::resetProcessState(); }

    // The default 375 by 667 viewport shows 15 whole 44-point rows and part of a 16th.
    void show(TableView& table, Model& model, QSize size = {375, 667}) {
        table.resize(size);
        table.setDataSource(&model);
        table.setDelegate(&model);
        table.show();
    }
    static QString textAt(TableView& table, IndexPath p) {
        TableViewCell* cell = table.cellForRowAtIndexPath(p);
        return cell ? cell->textLabel()->text() : QStringLiteral("<none>");
    }
    // Presses, moves and releases inside the viewport. With the default 10 steps, a 200-point drag
    // moves 20 points every 20 ms.
    static void drag(TableView& table, QPoint from, QPoint to, int steps = 10) {
        QWidget* vp = table.viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(vp, from + (to - from) * i / steps, 20);
        QTest::qWait(100);  // a pause before letting go: no flick
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }
};

TEST_F(TableViewTest, ARowHandedNewTextLaysItselfOut) {
    // Value1 titles are as wide as their text: short and long ones in turn,
    // so scrolled rows reuse cells of another width at the same size.
    struct Titles : Model {
        TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath p) override {
            auto cell = table.dequeueReusableCell("value1");
            if (!cell) cell = new TableViewCell(TableViewCell::Style::Value1, "value1");
            cell->textLabel()->setText(rows[0][size_t(p.row)]);
            cell->detailTextLabel()->setText(QStringLiteral("detail"));
            return cell;
        }
    } model;
    model.rows.resize(1);
    // Titles cycle through three lengths every three rows, so a cell moved by a scroll usually
    // gets a title of a different length.
    for (int i = 0; i < 60; ++i) model.rows[0].push_back(i % 3 == 0 ? "一" : i % 3 == 1 ? "一个较长的标题" : "标题");
    TableView table;
    show(table, model);
    // A cell fits when its title label has exactly its preferred width and the detail label starts
    // 8 points after the title's last pixel (right() + 1 is the first column past it).
    const auto fits = [](TableViewCell* cell) {
        return cell->textLabel()->width() == cell->textLabel()->sizeHint().width() &&
               cell->detailTextLabel()->x() == cell->textLabel()->geometry().right() + 1 + 8;
    };
    // Steps of 30 are not a multiple of the 44-point row, so each step moves rows part of the way
    // and passes cells between titles of different widths, down to about row 40.
    for (int offset = 0; offset <= 40 * 44; offset += 30) {
        table.setContentOffset(QPointF(0, offset));
        for (TableViewCell* cell : table.visibleCells())
            EXPECT_TRUE(fits(cell)) << cell->textLabel()->text().toStdString() << " at " << offset;
    }
    // A row in view handed another text lays itself out as well.
    TableViewCell* cell = table.visibleCells().front();
    cell->textLabel()->setText(QStringLiteral("在屏幕上换成的一个更长的标题"));
    // The result is polled because the relayout after setText may come after the call returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return fits(cell); }));
}

TEST_F(TableViewTest, OnlyVisibleRowsExistAndCellsAreReusedOnScroll) {
    Model model = Model::ofCount(10000);
    TableView table;
    show(table, model);
    // 667 / 44 is 15 with 7 points left over, so 16 rows show at offset 0.
    const int screenful = 667 / 44 + 1;
    EXPECT_EQ(int(table.visibleCells().size()), screenful);
    EXPECT_EQ(model.created, screenful);

    TableViewCell* firstCell = table.cellForRowAtIndexPath({0, 0});
    ASSERT_NE(firstCell, nullptr);
    bool firstCellCameBack = false;
    // 137 mod 44 is 5, which shares no factor with 44, so the offsets fall on every position
    // within a row. At some of them a row is cut at both edges and 17 rows show.
    for (int y = 0; y <= 44 * 9000; y += 137) {
        table.setContentOffset(QPointF(0, y));
        // The first cell counts as reused once it turns up under any row other than 0.
        if (table.indexPathForCell(firstCell) && table.indexPathForCell(firstCell)->row != 0) firstCellCameBack = true;
    }
    // Scrolling through 9,000 rows made at most one extra cell (a row partly in view at each edge).
    EXPECT_LE(model.created, screenful + 1);
    EXPECT_LE(table.cellCount(), screenful + 1);
    EXPECT_TRUE(firstCellCameBack);
    // Every TableViewCell child is one the table counts, so no extra cells sit outside its pool.
    EXPECT_EQ(table.findChildren<TableViewCell*>().size(), qsizetype(table.cellCount()));
    // The rows in view show their own texts.
    const auto visible = table.indexPathsForVisibleRows();
    for (const IndexPath& p : visible) EXPECT_EQ(textAt(table, p), model.rows[0][size_t(p.row)]);
    // The last offset reached: 396000 / 137 is 2890 in integer division, 2890 × 137 is 395930, and
    // 395930 / 44 is 8998, the first visible row.
    const int lastOffset = (44 * 9000 / 137) * 137;
    EXPECT_EQ(visible.front().row, lastOffset / 44);
}

TEST_F(TableViewTest, GeometryOfSectionsHeadersFootersAndRowHeights) {
    Model model;
    model.rows = {{"a", "b", "c"}, {}, {"d", "e"}};
    // Row (0,1) is 100 points tall and row (2,0) is 10; all other rows keep the 44 default.
    model.heights = {{{0, 1}, 100}, {{2, 0}, 10}};
    // Section 1 has a header but no rows, and section 2's header of 0 takes no space.
    model.headerHeights = {{0, 30}, {1, 20}, {2, 0}};
    model.footerHeights = {{0, 5}, {1, 0}, {2, 7}};
    TableView table(TableView::Style::Grouped);
    auto header = std::make_unique<QWidget>();
    header->resize(10, 50);
    // The 50-point table header moves everything below it down by 50.
    table.setTableHeaderView(std::move(header));
    show(table, model);

    struct Case {
        IndexPath path;
        QRect rect;
    };
    const Case cases[] = {
        {{0, 0}, QRect(0, 80, 375, 44)},   // table header 50 + section header 30
        {{0, 1}, QRect(0, 124, 375, 100)},
        {{0, 2}, QRect(0, 224, 375, 44)},
        {{2, 0}, QRect(0, 293, 375, 10)},  // 268 + footer 5 + empty section's header 20
        {{2, 1}, QRect(0, 303, 375, 44)},
        {{1, 0}, QRect()},                 // no such row
        {{3, 0}, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.rectForRowAtIndexPath(c.path), c.rect) << c.path.section << "," << c.path.row;
        // Points are checked only for real rows; the top-left corner has to map to the row too, so
        // a row's top edge belongs to it.
        if (!c.rect.isNull()) {
            EXPECT_EQ(table.indexPathForRowAtPoint(c.rect.center()), c.path);
            EXPECT_EQ(table.indexPathForRowAtPoint(c.rect.topLeft()), c.path);
        }
    }
    // The last row ends at 347, and section 2's 7-point footer brings the total to 354.
    EXPECT_EQ(table.contentSize().height(), 303 + 44 + 7);
    // y 60 lies in section 0's header, which spans 50 to 80, and y 270 lies in its footer, which
    // spans 268 to 273.
    EXPECT_FALSE(table.indexPathForRowAtPoint({5, 60}).has_value());   // in a header
    EXPECT_FALSE(table.indexPathForRowAtPoint({5, 270}).has_value());  // in a footer
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
}

TEST_F(TableViewTest, InsertShiftsRowsAndSelectionAndFallsBackOnBadCounts) {
    Model model = Model::ofCount(5);
    TableView table;
    show(table, model);
    // Row 2 is selected before the insert to check that the selection follows its row.
    table.selectRowAtIndexPath(IndexPath{0, 2}, false);
    TableViewCell* oldFirst = table.cellForRowAtIndexPath({0, 0});
    const int askedBefore = model.asked;

    model.rows[0].insert(model.rows[0].begin() + 1, "new");
    // The model changes first and the table is told afterwards. The new row at index 1 moves "row
    // 2" from index 2 to 3.
    table.insertRowsAtIndexPaths({{0, 1}});
    EXPECT_EQ(textAt(table, {0, 0}), "row 0");
    EXPECT_EQ(textAt(table, {0, 1}), "new");
    EXPECT_EQ(textAt(table, {0, 3}), "row 2");
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 3})->isSelected());
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), oldFirst);  // kept, not remade
    EXPECT_EQ(model.asked, askedBefore + 1);                     // only the new row was asked for

    // The data source forgot to add the row: no crash, the table shows what the model has.
    table.insertRowsAtIndexPaths({{0, 0}});
    EXPECT_EQ(table.numberOfRowsInSection(0), 6);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(textAt(table, {0, r}), model.rows[0][size_t(r)]);

    // Inserting at the end of a long list and scrolling to it.
    Model longModel = Model::ofCount(100);
    TableView longTable;
    show(longTable, longModel);
    longModel.rows[0].push_back("last");
    longTable.insertRowsAtIndexPaths({{0, 100}});
    // Bottom puts row 100's lower edge at the bottom of the viewport: 101 rows of 44 make 4444,
    // minus the 667 viewport gives 3777.
    longTable.scrollToRowAtIndexPath({0, 100}, TableView::ScrollPosition::Bottom, false);
    EXPECT_EQ(textAt(longTable, {0, 100}), "last");
    EXPECT_EQ(longTable.contentOffset().y(), 101 * 44 - 667);
}

TEST_F(TableViewTest, DeleteAndReloadRows) {
    Model model = Model::ofCount(6);
    TableView table;
    show(table, model);
    // Row 4 is selected; after two rows above it go, the selection should move to row 2.
    table.selectRowAtIndexPath(IndexPath{0, 4}, false);
    model.rows[0].erase(model.rows[0].begin() + 1);
    model.rows[0].erase(model.rows[0].begin() + 1);
    // The paths are given in descending order and name rows as they stood before the delete. "row
    // 1" and "row 2" leave, which keeps "row 0", "row 3", "row 4" and "row 5".
    table.deleteRowsAtIndexPaths({{0, 2}, {0, 1}});
    EXPECT_EQ(table.numberOfRowsInSection(0), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(textAt(table, {0, r}), model.rows[0][size_t(r)]);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 4}), nullptr);
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 2}));

    const int askedBefore = model.asked;
    model.rows[0][1] = "changed";
    model.heights[{0, 1}] = 80;
    // Reloading one row asks for exactly one cell and picks up its new 80-point height, so row 2
    // then starts at 44 + 80 = 124.
    table.reloadRowsAtIndexPaths({{0, 1}});
    EXPECT_EQ(model.asked, askedBefore + 1);
    EXPECT_EQ(textAt(table, {0, 1}), "changed");
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 2}).top(), 44 + 80);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->y(), 44 + 80);

    model.rows[0] = {"x"};
    // Reloading the section with only one row left clears the selection, which pointed at row 2.
    table.reloadSections({0});
    EXPECT_EQ(table.visibleCells().size(), 1u);
    EXPECT_EQ(textAt(table, {0, 0}), "x");
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
}

TEST_F(TableViewTest, TapSelectsUnlessHighlightIsRefused) {
    Model model = Model::ofCount(5);
    TableView table;
    show(table, model);
    // y 98 lies in row 2, which spans 88 to 132.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 44 * 2 + 10));
    ASSERT_EQ(model.selectedRows.size(), 1u);
    EXPECT_EQ(model.selectedRows[0], (IndexPath{0, 2}));
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 2})->isSelected());
    // Tapping row 0 moves the single selection there and deselects row 2.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 0}));

    model.highlight = false;
    // With highlighting refused, the tap on row 3 reaches no didSelect, so the count stays at 2.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 44 * 3 + 10));
    EXPECT_EQ(model.selectedRows.size(), 2u);
    // Below the last row: nothing.
    model.highlight = true;
    // The 5 rows end at 220, so y 600 hits no row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 600));
    EXPECT_EQ(model.selectedRows.size(), 2u);
}

TEST_F(TableViewTest, SwipeShowsDeleteOnlyOnEditableRowsAndCommits) {
    Model model = Model::ofCount(5);
    model.editable = {{0, 1}};
    TableView table;
    show(table, model);
    // Row 3 is not editable, so a level drag on it opens nothing, and the content does not scroll
    // either.
    drag(table, {300, 44 * 3 + 20}, {150, 44 * 3 + 20});
    EXPECT_FALSE(table.swipedRow().has_value());
    EXPECT_EQ(table.contentOffset().y(), 0);

    drag(table, {300, 44 + 20}, {150, 44 + 20});
    ASSERT_EQ(table.swipedRow(), (IndexPath{0, 1}));
    ASSERT_NE(table.deleteButton(), nullptr);
    EXPECT_TRUE(table.deleteButton()->isVisible());
    // The swiped cell slides 80 points left to make room for the delete button.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->x(), -80);
    // A tap elsewhere only closes it.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_FALSE(table.swipedRow().has_value());
    EXPECT_TRUE(model.selectedRows.empty());

    // The button is opened in code and then clicked. This hands the row to commitEditingStyle and
    // closes the swipe.
    table.showDeleteButtonForRow({0, 1});
    table.deleteButton()->click();
    ASSERT_EQ(model.committed.size(), 1u);
    EXPECT_EQ(model.committed[0], (IndexPath{0, 1}));
    EXPECT_FALSE(table.swipedRow().has_value());
}

TEST_F(TableViewTest, PullToRefreshRunsOnceAndGivesTheRoomBack) {
    Model model = Model::ofCount(30);
    TableView table;
    show(table, model);
    int refreshes = 0;
    table.addPullToRefresh([&] { ++refreshes; });
    // A 40-point pull stays below the trigger distance.
    drag(table, {100, 100}, {100, 140});  // not far enough
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(table.contentOffset().y(), 0);

    // A 200-point pull triggers once and leaves the header loading. The top of the scroll range
    // moves up by the header's height, which keeps it in view.
    drag(table, {100, 100}, {100, 300});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(table.pullToRefreshView()->state(), ui::PullToRefreshView::State::Loading);
    EXPECT_EQ(table.minimumOffset().y(), -ui::PullToRefreshView::kHeight);
    drag(table, {100, 100}, {100, 300});  // while loading, no second run
    EXPECT_EQ(refreshes, 1);

    // Stopping gives the room back: the offset and the minimum both return to 0.
    table.pullToRefreshView()->stopAnimating();
    EXPECT_EQ(table.pullToRefreshView()->state(), ui::PullToRefreshView::State::Stopped);
    EXPECT_EQ(table.contentOffset().y(), 0);
    EXPECT_EQ(table.minimumOffset().y(), 0);

    table.triggerPullToRefresh();  // programmatic start: loading, no handler call
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(table.contentOffset().y(), -ui::PullToRefreshView::kHeight);
}

TEST_F(TableViewTest, InfiniteScrollingAtTheEndUntilSwitchedOff) {
    Model model = Model::ofCount(30);
    TableView table;
    show(table, model);
    int loads = 0;
    table.addInfiniteScrolling([&] { ++loads; });
    // 30 rows make 1320 points, so a 100-point drag leaves the end out of reach.
    drag(table, {100, 400}, {100, 300});
    EXPECT_EQ(loads, 0);
    // Twenty wheel notches downward, far more than the remaining range, so the end is reached.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120 * 20), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(table.viewport(), &wheel);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(table.infiniteScrollingView()->state(), ui::InfiniteScrollingView::State::Loading);
    // While loading, a second wheel at the end starts nothing.
    QApplication::sendEvent(table.viewport(), &wheel);
    EXPECT_EQ(loads, 1);

    for (int i = 0; i < 10; ++i) model.rows[0].push_back("more");
    table.reloadData();
    table.infiniteScrollingView()->stopAnimating();
    // After new rows are loaded and stopAnimating is called, switching the footer off hides it and
    // stops any further loads.
    table.setShowsInfiniteScrolling(false);
    QApplication::sendEvent(table.viewport(), &wheel);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(table.infiniteScrollingView()->isVisible());
}

TEST_F(TableViewTest, AFlickCarriesOnAfterReleaseAndStopsAtTheEnd) {
    ui::ScrollView::setAnimationsEnabled(true);
    Model model = Model::ofCount(1000);
    TableView table;
    show(table, model);
    QWidget* vp = table.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 500));
    // Ten 30-point moves, 8 ms apart, make a fast upward drag, which the release turns into
    // deceleration.
    for (int y = 470; y >= 200; y -= 30) QTest::mouseMove(vp, QPoint(100, y), 8);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 200));
    const qreal atRelease = table.contentOffset().y();
    EXPECT_TRUE(table.isDecelerating());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !table.isDecelerating(); }));
    // The flick carries the content more than 100 points past the release point and keeps it
    // within range.
    EXPECT_GT(table.contentOffset().y(), atRelease + 100);
    EXPECT_LE(table.contentOffset().y(), table.maximumOffset().y());
    // A press stops a flick without selecting a row.
    table.setContentOffset(QPointF(0, 44 * 500), true);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(model.selectedRows.empty());
    ui::ScrollView::setAnimationsEnabled(false);
}

TEST_F(TableViewTest, ContentInsetExtendsTheScrollRange) {
    Model model = Model::ofCount(30);
    TableView table;
    show(table, model);
    const qreal before = table.maximumOffset().y();
    // A 216-point bottom inset adds exactly 216 to the largest offset.
    table.setContentInset(QMargins(0, 0, 0, 216));
    EXPECT_EQ(table.maximumOffset().y(), before + 216);
    table.setContentOffset(table.maximumOffset());
    table.setContentInset(QMargins());
    EXPECT_EQ(table.contentOffset().y(), before);  // clamped back when the keyboard leaves
}

TEST_F(TableViewTest, CellsAndListAreAccessible) {
    TableView table;
    Model model;
    model.rows = {{"Alpha"}};
    show(table, model);
    // A standalone cell, outside any table, checks the cell's own accessibility: its role, a name
    // joined from both labels with ", ", and a checkmark read as checked.
    TableViewCell cell(TableViewCell::Style::Value1);
    cell.textLabel()->setText("Name");
    cell.detailTextLabel()->setText("Value");
    cell.setAccessoryType(TableViewCell::Accessory::Checkmark);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&cell);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ListItem);
    EXPECT_EQ(iface->text(QAccessible::Name), "Name, Value");
    EXPECT_TRUE(iface->state().checked);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // A row in the table that sets only a title is named by that title alone.
    auto* rowIface = QAccessible::queryAccessibleInterface(table.cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(rowIface->text(QAccessible::Name), "Alpha");
}

}  // namespace

namespace {

// A form whose rows are cells it built once and keeps (no reuse identifier).
struct Form : ui::TableViewDataSource {
    // A QPointer slot turns null when its cell is deleted elsewhere, so that row gets a new cell
    // on its next request.
    std::vector<QPointer<TableViewCell>> cells;
    int rows = 30;
    TableViewCell* cellForRowAtIndexPath(TableView&, IndexPath p) override {
        // Cells are made lazily per row and handed back on every later request with no identifier,
        // so the table gets the same object for a row each time.
        auto& cell = cells[size_t(p.row)];
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Value1);
            cell->textLabel()->setText(QStringLiteral("field %1").arg(p.row));
        }
        return cell;
    }
    int numberOfRowsInSection(TableView&, int) override { return rows; }
};

TEST_F(TableViewTest, KeptCellsComeBackAfterReloadAndScrollAndMayBeDeleted) {
    Form form;
    // One slot per row, matching rows = 30.
    form.cells.resize(30);
    TableView table;
    table.resize(375, 667);
    table.setDataSource(&form);
    table.show();
    TableViewCell* first = form.cells[0];
    ASSERT_NE(first, nullptr);
    // Text typed into a kept cell has to survive reloads and scrolling, because the same object
    // comes back.
    first->detailTextLabel()->setText("typed");
    table.reloadData();
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), first);
    // Scrolling to the end takes row 0 off screen; its kept cell is hidden rather than queued for
    // reuse.
    table.setContentOffset(table.maximumOffset());
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(table.dequeueReusableCell(QString()), nullptr);  // kept cells are never handed to other rows
    table.setContentOffset(QPointF(0, 0));
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), first);
    EXPECT_EQ(first->detailTextLabel()->text(), "typed");

    // The screen drops one of its cells: the table forgets it and asks again.
    delete form.cells[1].data();
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1}), nullptr);
    table.reloadRowsAtIndexPaths({{0, 1}});
    ASSERT_NE(table.cellForRowAtIndexPath({0, 1}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->textLabel()->text(), "field 1");
}

TEST_F(TableViewTest, PullToRefreshHostsACustomViewPerState) {
    Model model = Model::ofCount(30);
    TableView table;
    show(table, model);
    table.addPullToRefresh([] {});
    auto* spinner = new QLabel("spinner");
    auto* arrow = new QLabel("arrow");
    ui::PullToRefreshView* header = table.pullToRefreshView();
    std::vector<ui::PullToRefreshView::State> states;
    header->setStateChangedHandler([&](ui::PullToRefreshView::State s) { states.push_back(s); });
    // One label serves two states, and only the label for the current state is shown.
    header->setCustomView(arrow, ui::PullToRefreshView::State::Stopped);
    header->setCustomView(arrow, ui::PullToRefreshView::State::Triggered);
    header->setCustomView(spinner, ui::PullToRefreshView::State::Loading);
    EXPECT_TRUE(arrow->isVisibleTo(header));
    EXPECT_FALSE(spinner->isVisibleTo(header));
    drag(table, {100, 100}, {100, 300});
    // The handler is set before the drag, so it records exactly that drag's Triggered and then
    // Loading.
    EXPECT_EQ(states, (std::vector{ui::PullToRefreshView::State::Triggered, ui::PullToRefreshView::State::Loading}));
    EXPECT_TRUE(spinner->isVisibleTo(header));
    EXPECT_FALSE(arrow->isVisibleTo(header));
    // The header sits just above the first row, in view while loading.
    EXPECT_EQ(header->geometry().bottom() + 1, table.cellForRowAtIndexPath({0, 0})->y());
    EXPECT_GE(header->y(), 0);
    header->stopAnimating();
    EXPECT_TRUE(arrow->isVisibleTo(header));
    // After stopping, the header scrolls back above the top edge.
    EXPECT_LT(header->geometry().bottom(), 0);  // scrolled away
}

}  // namespace

namespace {

// Sections with header views of their own.
struct Headed : Model {
    int made = 0;
    // made counts the header views built, which shows whether a header in view is reused.
    std::unique_ptr<QWidget> viewForHeaderInSection(TableView&, int s) override {
        ++made;
        auto label = std::make_unique<QLabel>(QStringLiteral("Header %1").arg(s));
        label->setObjectName(QStringLiteral("header%1").arg(s));
        return label;
    }
};

TEST_F(TableViewTest, PlainHeadersStickToTheTopWithinTheirSection) {
    Headed model;
    model.rows = {std::vector<QString>(20, "a"), std::vector<QString>(20, "b")};
    model.headerHeights = {{0, 30}, {1, 30}};
    TableView table;
    show(table, model);
    // Section 0 has 20 rows of 44, so section 1's header starts at 910 and is off screen at offset
    // 0.
    QWidget* header0 = table.headerViewForSection(0);
    ASSERT_NE(header0, nullptr);
    EXPECT_EQ(header0->geometry(), QRect(0, 0, 375, 30));
    EXPECT_EQ(table.headerViewForSection(1), nullptr);  // not in view yet: not made

    struct Case {
        int offset;
        int header0Y;  // in the viewport; 1 << 20: gone
        int header1Y;
    };
    // 30 for section 0's header plus 880 for its 20 rows gives 910.
    const int section1Top = 30 + 20 * 44;
    // At offset 900, section 1's header sits at 10 in the viewport and pushes header 0 up to 10 −
    // 30 = −20. At 1110, section 0 is gone and header 1 is pinned at 0.
    const Case cases[] = {
        {100, 0, 1 << 20},                               // pinned while its rows scroll under it
        {section1Top - 10, -20, 10},                      // pushed up by the next header, edge to edge
        {section1Top + 200, 1 << 20, 0},                  // the next one is pinned now
    };
    for (const Case& c : cases) {
        table.setContentOffset(QPointF(0, c.offset));
        QWidget* h0 = table.headerViewForSection(0);
        QWidget* h1 = table.headerViewForSection(1);
        EXPECT_EQ(h0 ? h0->y() : 1 << 20, c.header0Y) << c.offset;
        EXPECT_EQ(h1 ? h1->y() : 1 << 20, c.header1Y) << c.offset;
    }
    const int made = model.made;
    // Moving 100 points further keeps header 1 pinned and reuses it.
    table.setContentOffset(QPointF(0, section1Top + 300));
    EXPECT_EQ(model.made, made);  // a header in view is kept, not remade
}

TEST_F(TableViewTest, SeparatorsCanBeSwitchedOff) {
    Model model = Model::ofCount(3);
    TableView table;
    show(table, model);
    // Samples the cell's bottom pixel row, y 43 of a 44-point cell, where the separator line is
    // drawn.
    auto bottomLine = [&] {
        return table.cellForRowAtIndexPath({0, 0})->grab().toImage().pixelColor(200, 43);
    };
    EXPECT_EQ(bottomLine(), QColor(200, 199, 204));
    table.setSeparatorStyle(TableView::SeparatorStyle::None);
    EXPECT_EQ(bottomLine(), QColor(Qt::white));
}

TEST_F(TableViewTest, InsertedRowsFadeIn) {
    ui::ScrollView::setAnimationsEnabled(true);
    Model model = Model::ofCount(3);
    TableView table;
    show(table, model);
    model.rows[0].insert(model.rows[0].begin(), "new");
    // Only the inserted row gets a graphics effect for the fade. The effect is removed when the
    // fade ends, which waitUntil polls for.
    table.insertRowsAtIndexPaths({{0, 0}}, TableView::RowAnimation::Fade);
    TableViewCell* fresh = table.cellForRowAtIndexPath({0, 0});
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->graphicsEffect(), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->graphicsEffect(), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fresh->graphicsEffect() == nullptr; }));
    ui::ScrollView::setAnimationsEnabled(false);
}

}  // namespace

namespace {

// Rows of wrapped text whose heights the cells decide.
struct Notes : ui::TableViewDataSource {
    std::vector<QString> texts;
    int numberOfRowsInSection(TableView&, int) override { return int(texts.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        TableViewCell* cell = table.dequeueReusableCell("note");
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, "note");
            // Word wrap lets the label's height grow with its text at a fixed width.
            cell->textLabel()->setWordWrap(true);
        }
        cell->textLabel()->setText(texts[size_t(p.row)]);
        return cell;
    }
};

TEST_F(TableViewTest, AutomaticRowHeightsComeFromTheCells) {
    Notes notes;
    // Row i gets 1 + (i % 7) × 12 words: one word in row 0 and 73 in row 6, repeating every seven
    // rows.
    for (int i = 0; i < 200; ++i) notes.texts.push_back(QString("word ").repeated(1 + (i % 7) * 12));
    TableView table;
    // Heights come from each cell's heightForWidth, and rows not yet measured count as the
    // 50-point estimate.
    table.setRowHeight(TableView::kAutomaticDimension);
    table.setEstimatedRowHeight(50);
    table.resize(375, 667);
    table.show();
    table.setDataSource(&notes);

    // For each visible row, the table's rect has to match the cell's heightForWidth at the full
    // 375 width. The cell has to sit at that rect moved into viewport coordinates.
    auto checkVisible = [&] {
        std::vector<IndexPath> visible = table.indexPathsForVisibleRows();
        ASSERT_FALSE(visible.empty());
        for (const IndexPath& p : visible) {
            TableViewCell* cell = table.cellForRowAtIndexPath(p);
            const QRect r = table.rectForRowAtIndexPath(p);
            EXPECT_EQ(r.height(), cell->heightForWidth(375)) << p.row;
            EXPECT_EQ(cell->geometry(), r.translated(0, -int(table.contentOffset().y()))) << p.row;
        }
    };
    checkVisible();
    EXPECT_GT(table.rectForRowAtIndexPath({0, 6}).height(), table.rectForRowAtIndexPath({0, 0}).height());
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 150}).height(), 50);  // not seen yet: the estimate
    // Measured and estimated rows alike leave no gap or overlap between neighbours.
    for (int r = 0; r + 1 < 200; ++r)
        EXPECT_EQ(table.rectForRowAtIndexPath({0, r}).bottom() + 1, table.rectForRowAtIndexPath({0, r + 1}).top());

    // A jump to the end, then scrolling back up: rows measured above the
    // screen as they come in do not move what is in view.
    table.setContentOffset(table.maximumOffset());
    checkVisible();
    for (int step = 0; step < 10; ++step) {
        // Takes the lowest visible row. After scrolling up 250 points its cell, if still shown,
        // has to sit exactly 250 lower, so measuring rows that come in above did not shift it.
        const IndexPath first = table.indexPathsForVisibleRows().back();
        const int yBefore = table.cellForRowAtIndexPath(first)->y();
        table.setContentOffset(table.contentOffset() - QPointF(0, 250));
        if (TableViewCell* cell = table.cellForRowAtIndexPath(first)) {
            EXPECT_EQ(cell->y(), yBefore + 250);
        }
        checkVisible();
    }
    // The content height ends exactly at the bottom of the last row.
    EXPECT_EQ(table.contentSize().height(), table.rectForRowAtIndexPath({0, 199}).bottom() + 1);
}

}  // namespace
