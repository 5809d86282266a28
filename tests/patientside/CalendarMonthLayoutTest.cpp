// The month flow with pinned headers: a month's header stays at the top edge
// while the month is in view and is pushed up by the next month's header.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include "patientside/CalendarMonthCollectionViewLayout.h"
#include "support/ProcessReset.h"
#include "ui/CollectionView.h"
#include "ui/Window.h"

using mirvale::CalendarMonthCollectionViewLayout;

namespace {

// Months of 14 days (two rows of seven 40-point days under a 65-point
// header), one month without days, in a 280 × 200 grid. In content
// coordinates: month 0 from 0 (days 65 to 145), month 1 from 145 (days 210
// to 290), month 2's header 290 to 355, month 3 from 355 (days 420 to 500).
struct Months : ui::CollectionViewDataSource {
    std::vector<int> counts{14, 14, 0, 14};
    int headersMade = 0;

    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return int(counts.size()); }
    int numberOfItemsInSection(ui::CollectionView&, int s) override { return counts[size_t(s)]; }
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath) override {
        auto* cell = view.dequeueReusableCell(QStringLiteral("day"));
        return cell ? cell : new ui::CollectionViewCell(QStringLiteral("day"));
    }
    std::unique_ptr<QWidget> viewForSectionHeader(ui::CollectionView&, int s) override {
        ++headersMade;
        auto header = std::make_unique<QLabel>(QStringLiteral("Month %1").arg(s));
        header->setAutoFillBackground(true);
        return header;
    }
};

class CalendarMonthLayout : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetProcessState();
        ui::ScrollView::setAnimationsEnabled(false);
        auto layout = std::make_unique<CalendarMonthCollectionViewLayout>();
        layout->itemSize = QSize(40, 40);
        grid = std::make_unique<ui::CollectionView>(std::move(layout));
        grid->setShowsVerticalScrollIndicator(false);
        grid->resize(280, 200);
        grid->show();
        grid->setDataSource(&months);
    }
    void TearDown() override {
        grid.reset();
        testsupport::resetProcessState();
    }

    // Header tops in the viewport, by section, for the headers on show.
    std::map<int, int> headerTops() const {
        std::map<int, int> tops;
        for (int s = 0; s < grid->numberOfSections(); ++s)
            if (QWidget* header = grid->headerViewForSection(s)) tops[s] = header->geometry().top();
        return tops;
    }

    Months months;
    std::unique_ptr<ui::CollectionView> grid;
};

}  // namespace

TEST_F(CalendarMonthLayout, InitSetsTheHeaderSizeAndNoSpacing) {
    CalendarMonthCollectionViewLayout layout;
    EXPECT_EQ(layout.headerReferenceSize, QSize(ui::Screen::logicalSize().width(), 65));
    EXPECT_EQ(layout.minimumLineSpacing, 0);
    EXPECT_EQ(layout.minimumInteritemSpacing, 0);
    EXPECT_EQ(layout.sectionInset, QMargins());
    EXPECT_TRUE(layout.shouldInvalidateLayoutForBoundsChange(QRect(0, 123, 280, 200)));
}

TEST_F(CalendarMonthLayout, HeadersStayPinnedAndArePushedUpByTheNext) {
    struct Case {
        const char* name;
        int offset;
        std::map<int, int> tops;
    };
    const Case cases[] = {
        {"at rest every header is in its place", 0, {{0, 0}, {1, 145}}},
        {"scrolled into month 0 its header stays at the top", 30, {{0, 0}, {1, 115}}},
        // Month 0's last days end at 145: its header rides up on month 1's.
        {"at the boundary month 1 pushes month 0's header up", 100, {{0, -20}, {1, 45}, {2, 190}}},
        {"right on the boundary", 80, {{0, 0}, {1, 65}}},
        // Month 1's days are in view though its header's place is not; the
        // empty month's header keeps its own place, the next one comes below.
        {"month 1 pinned, the empty month in its place", 160, {{1, 0}, {2, 130}, {3, 195}}},
        {"at the end", 300, {{2, -10}, {3, 55}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setContentOffset(QPointF(0, c.offset));
        EXPECT_EQ(headerTops(), c.tops);
    }
    // Scrolling back brings every header to its place again, each made only
    // when it came into view.
    grid->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(headerTops(), (std::map<int, int>{{0, 0}, {1, 145}}));
}

TEST_F(CalendarMonthLayout, APinnedHeaderCoversTheDaysScrolledUnderIt) {
    grid->setContentOffset(QPointF(0, 30));
    QWidget* header = grid->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 280, 65));
    // Day 0 lies from 35 to 75 in the viewport, partly under the header.
    ASSERT_NE(grid->cellForItemAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 0})->geometry(), QRect(0, 35, 40, 40));
    EXPECT_EQ(grid->viewport()->childAt(QPoint(20, 50)), header);
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 0})->isAncestorOf(grid->viewport()->childAt(QPoint(20, 70))));
    // Scrolling within the month moves the header with the offset and makes it once.
    const int made = months.headersMade;
    for (int y = 31; y <= 80; ++y) grid->setContentOffset(QPointF(0, y));
    EXPECT_EQ(grid->headerViewForSection(0), header);
    EXPECT_EQ(header->geometry().top(), 0);
    EXPECT_EQ(months.headersMade, made);
}
