// The banner's slots, turning and pausing, run on the manual clock with
// scrolling animations off, so each turn is arithmetic on offsets.
#include <QTest>

#include <gtest/gtest.h>

#include "shell/AutoSlideScrollView.h"
#include "shell/MyPageControl.h"
#include "support/ProcessReset.h"
#include "ui/BackgroundTasks.h"
#include "ui/ContainerView.h"
#include "ui/ImageView.h"
#include "ui/TimeSource.h"

using mirvale::AutoSlideScrollView;
using mirvale::MyPageControl;

class AutoSlideFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 150;

    void SetUp() override {
        testsupport::resetProcessState();
        ui::ScrollView::setAnimationsEnabled(false);
        tasksBefore = ui::BackgroundTasks::shared().runningCount();
    }
    void TearDown() override {
        banner.reset();
        testsupport::resetProcessState();
    }

    // A banner of `count` pages, each its own view, named by its index.
    AutoSlideScrollView* make(int count, double interval = 5, bool sameViewForPage = true) {
        banner = std::make_unique<AutoSlideScrollView>(QRect(0, 0, kWidth, kHeight), interval);
        for (int i = 0; i < count; ++i) {
            auto* page = new ui::ContainerView;
            page->resize(kWidth, kHeight);
            page->setObjectName(QString::number(i));
            pages.push_back(page);
        }
        banner->setTotalPagesCount([count] { return count; });
        banner->setFetchContentViewAtIndex([this, sameViewForPage](int index) -> QWidget* {
            ++fetches;
            if (sameViewForPage) return pages.at(index);
            auto* fresh = new ui::ContainerView;
            fresh->resize(kWidth, kHeight);
            fresh->setObjectName(QString::number(index));
            return fresh;
        });
        banner->setTapActionBlock([this](int index) { taps.push_back(index); });
        banner->show();
        return banner.get();
    }

    // The pages in the slots, left to right, as "2 0 1".
    QString slotNames() const {
        QStringList names;
        for (QWidget* view : banner->contentViews()) names << (view ? view->objectName() : QStringLiteral("-"));
        return names.join(' ');
    }
    double offset() const { return banner->scrollView()->contentOffset().x(); }
    int heldTasks() const { return ui::BackgroundTasks::shared().runningCount() - tasksBefore; }

    QWidget* viewport() const { return banner->scrollView()->viewport(); }
    void press(QPoint at) { QTest::mousePress(viewport(), Qt::LeftButton, {}, at); }
    void release(QPoint at) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at); }
    // A finger drag across the banner from x `from` to x `to`, mid-height.
    void drag(int from, int to, bool letGo = true) {
        press(QPoint(from, 75));
        const int step = from < to ? 20 : -20;
        for (int x = from; (step > 0 ? x <= to : x >= to); x += step) QTest::mouseMove(viewport(), QPoint(x, 75));
        QTest::mouseMove(viewport(), QPoint(to, 75));
        if (letGo) release(QPoint(to, 75));
    }

    ui::ManualTimeSource clock;
    std::unique_ptr<AutoSlideScrollView> banner;
    std::vector<QWidget*> pages;
    std::vector<int> taps;
    int fetches = 0;
    int tasksBefore = 0;
};

TEST_F(AutoSlideFixture, NeighboursWrapAtBothEnds) {
    make(3);
    const struct {
        int index, expected;
    } cases[] = {{-1, 2}, {3, 0}, {0, 0}, {1, 1}, {2, 2}, {-2, -2}, {4, 4}};
    for (const auto& c : cases) EXPECT_EQ(banner->getValidNextPageIndexWithPageIndex(c.index), c.expected) << c.index;
    EXPECT_FALSE(banner->isValidArrayIndex(-1));
    EXPECT_FALSE(banner->isValidArrayIndex(3));
    EXPECT_TRUE(banner->isValidArrayIndex(2));
}

TEST_F(AutoSlideFixture, ThreePagesTurnOncePerIntervalInACircle) {
    make(3);
    EXPECT_EQ(slotNames(), QStringLiteral("2 0 1"));
    EXPECT_EQ(offset(), kWidth);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(banner->contentViews()[i]->x(), i * kWidth);
    clock.advanceSeconds(4.99);
    EXPECT_EQ(banner->currentPageIndex(), 0);
    clock.advanceSeconds(0.01);
    EXPECT_EQ(banner->currentPageIndex(), 1);
    EXPECT_EQ(slotNames(), QStringLiteral("0 1 2"));
    EXPECT_EQ(offset(), kWidth);
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    clock.advanceSeconds(10);
    EXPECT_EQ(banner->currentPageIndex(), 0);
    EXPECT_EQ(slotNames(), QStringLiteral("2 0 1"));
}

TEST_F(AutoSlideFixture, ATurnCaughtMidwayIsFinishedBeforeTheNext) {
    make(3);
    banner->scrollView()->setContentOffset(QPointF(kWidth * 1.5, 0));
    banner->animationTimerDidFired();
    // Half a page on to the next page, then one whole turn beyond it.
    EXPECT_EQ(banner->currentPageIndex(), 2);
    EXPECT_EQ(offset(), kWidth);
}

TEST_F(AutoSlideFixture, SwipesTurnEitherWayAndPauseTheTurning) {
    make(3);
    drag(300, 60);  // finger to the left: the next page
    EXPECT_EQ(banner->currentPageIndex(), 1);
    drag(60, 300);
    drag(60, 300);  // twice to the right: back past page 0 to the last
    EXPECT_EQ(banner->currentPageIndex(), 2);
    EXPECT_EQ(slotNames(), QStringLiteral("1 2 0"));
    EXPECT_EQ(offset(), kWidth);

    // While the finger is down nothing turns; after it lifts, one interval.
    drag(200, 180, false);
    EXPECT_EQ(banner->scrollViewStartContentOffsetX(), kWidth);
    clock.advanceSeconds(30);
    EXPECT_EQ(banner->currentPageIndex(), 2);
    release(QPoint(180, 75));  // a flick or not, by the real speed of the moves
    const int settled = banner->currentPageIndex();
    clock.advanceSeconds(4.9);
    EXPECT_EQ(banner->currentPageIndex(), settled);
    clock.advanceSeconds(0.1);
    EXPECT_EQ(banner->currentPageIndex(), banner->getValidNextPageIndexWithPageIndex(settled + 1));
}

TEST_F(AutoSlideFixture, ADragAcrossAWholePageKeepsItsPlaceAfterTheSlotsAreRebuilt) {
    make(4);
    // The slots recycle at the far edge while the finger is still down; the
    // rest of the drag goes on from there and settles one page further.
    drag(370, -100, false);
    EXPECT_EQ(banner->currentPageIndex(), 1);
    EXPECT_EQ(offset(), kWidth + 95);
    release(QPoint(-100, 75));
    EXPECT_EQ(banner->currentPageIndex(), 1);
    EXPECT_EQ(offset(), kWidth);
}

TEST_F(AutoSlideFixture, TwoPagesShowTheOtherPageOnTheSideDraggedTo) {
    make(2);
    EXPECT_EQ(slotNames(), QStringLiteral("1 0 1"));
    QWidget* other = pages[1];
    EXPECT_EQ(other->x(), 2 * kWidth);  // the later placement wins
    drag(100, 200, false);              // towards the left neighbour
    EXPECT_EQ(other->x(), 0);
    QTest::mouseMove(viewport(), QPoint(20, 75));  // and back past the start: right side
    EXPECT_EQ(other->x(), 2 * kWidth);
    release(QPoint(20, 75));
    clock.advanceSeconds(5);
    EXPECT_EQ(banner->currentPageIndex(), 0);  // the turn after the drag brought it back
}

TEST_F(AutoSlideFixture, OnePageOrNoneNeitherScrollsNorTurns) {
    make(1);
    EXPECT_EQ(slotNames(), QStringLiteral("0"));
    EXPECT_EQ(banner->contentViews()[0]->x(), 0);
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    EXPECT_EQ(banner->pageControl(), nullptr);
    clock.advanceSeconds(60);
    EXPECT_EQ(offset(), 0);
    EXPECT_TRUE(banner->animationTimer()->isPaused());

    banner.reset();
    pages.clear();
    fetches = 0;
    make(0);
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(banner->contentViews().empty());
    EXPECT_EQ(banner->pageControl(), nullptr);
    EXPECT_TRUE(banner->animationTimer()->isPaused());
}

TEST_F(AutoSlideFixture, HoldingAPageStopsTheTurningAndLettingGoTurnsAtOnce) {
    make(3);
    press(QPoint(150, 75));
    clock.advanceSeconds(AutoSlideScrollView::kLongPressSeconds);
    clock.advanceSeconds(30);
    EXPECT_EQ(banner->currentPageIndex(), 0);
    release(QPoint(150, 75));
    EXPECT_TRUE(taps.empty());  // a hold is no tap
    clock.advance(ui::Duration(0));
    EXPECT_EQ(banner->currentPageIndex(), 1);
}

TEST_F(AutoSlideFixture, ATapReportsTheMiddlePage) {
    make(3);
    clock.advanceSeconds(5);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_EQ(taps, std::vector<int>{1});
    banner->setTapActionBlock({});
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(AutoSlideFixture, AnIntervalOfZeroTurnsOnlyByHand) {
    make(3, 0);
    EXPECT_EQ(banner->animationTimer(), nullptr);
    EXPECT_EQ(heldTasks(), 0);
    clock.advanceSeconds(60);
    EXPECT_EQ(banner->currentPageIndex(), 0);
    drag(300, 60);
    EXPECT_EQ(banner->currentPageIndex(), 1);
}

TEST_F(AutoSlideFixture, GoingAwayStopsTheTimerAndEndsTheBackgroundTask) {
    const int pendingBefore = clock.pendingCount();
    make(3);
    EXPECT_EQ(heldTasks(), 1);
    EXPECT_TRUE(ui::BackgroundTasks::shared().isRunning(banner->backgroundTaskIdentifier()));
    banner.reset();
    EXPECT_EQ(heldTasks(), 0);
    EXPECT_EQ(clock.pendingCount(), pendingBefore);
    clock.advanceSeconds(60);  // nothing left to fire into a dead view
}

TEST_F(AutoSlideFixture, AReplacedPageViewIsDeletedAndAKeptOneSurvives) {
    make(3, 5, /*sameViewForPage=*/false);
    QPointer<QWidget> firstMiddle = banner->contentViews()[1];
    clock.advanceSeconds(15);  // a full circle: every index was fetched anew
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstMiddle.isNull());
    EXPECT_EQ(slotNames(), QStringLiteral("2 0 1"));
}

TEST_F(AutoSlideFixture, TheDotRowSitsCentredLowAndReportsTapsOnlyToADelegate) {
    make(3);
    MyPageControl* dots = banner->pageControl();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->geometry(), QRect(168, 135, 40, 8));  // x 167.5, rounded
    EXPECT_EQ(dots->pageNumbers(), 3);
    EXPECT_EQ(dots->dotWithTag(102)->geometry(), QRect(32, 0, 8, 8));
    EXPECT_EQ(dots->accessibleName(), QStringLiteral("第1页，共3页"));
    QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(36, 4));  // no delegate: nothing
    EXPECT_EQ(banner->currentPageIndex(), 0);

    struct Recorder : mirvale::MyPageControlDelegate {
        std::vector<int> stops;
        void pageControlDidStopAtIndex(int index) override { stops.push_back(index); }
    };
    {
        Recorder recorder;
        dots->setDelegate(&recorder);
        QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(36, 4));
        QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(4, 4));  // under the marker
        EXPECT_EQ(recorder.stops, (std::vector<int>{2, 0}));
    }
    EXPECT_EQ(dots->delegate(), nullptr);  // unset when the delegate went
    banner->setCurrentPageIndex(2);
    EXPECT_EQ(dots->highlightedDotImageView()->geometry(), QRect(32, 0, 8, 8));
}

TEST_F(AutoSlideFixture, AnUpOrDownDragOnTheBannerScrollsTheListAroundIt) {
    ui::ScrollView list;
    list.resize(kWidth, 400);
    list.setContentSize(QSize(kWidth, 1200));
    list.show();
    make(3);
    banner->setParent(list.contentView());
    banner->move(0, 0);
    banner->show();
    press(QPoint(100, 100));
    for (int y = 90; y >= 0; y -= 10) QTest::mouseMove(viewport(), QPoint(102, y));
    EXPECT_GT(list.contentOffset().y(), 50);  // the list followed the finger up
    release(QPoint(102, 0));
    EXPECT_EQ(banner->currentPageIndex(), 0);
    EXPECT_EQ(offset(), kWidth);
    EXPECT_TRUE(taps.empty());
    banner.reset();  // before the list that holds it
}
