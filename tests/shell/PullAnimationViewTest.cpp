// The list header's turning image, on the manual clock.
#include <gtest/gtest.h>

#include <numbers>

#include "shell/PullAnimationView.h"
#include "support/ProcessReset.h"
#include "ui/PullToRefreshView.h"
#include "ui/TableView.h"
#include "ui/TimeSource.h"

using mirvale::PullAnimationView;

class PullAnimationFixture : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetProcessState(); }
    void TearDown() override { testsupport::resetProcessState(); }
    ui::ManualTimeSource clock;
};

TEST_F(PullAnimationFixture, TurnsClockwiseOnceEachFourTenthsWithoutEnd) {
    PullAnimationView view;
    EXPECT_EQ(view.size(), QSize(30, 30));  // the "loading" image's size
    EXPECT_EQ(view.imageView()->geometry(), QRect(0, 0, 30, 30));
    view.stopAnimation();  // never started: nothing happens
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.rotation(), 0);

    view.startAnimation();
    const double turn = 2 * std::numbers::pi;
    const struct {
        double at, expected;
    } samples[] = {{0.1, 0.25}, {0.2, 0.5}, {0.3, 0.75}, {0.5, 0.25}, {100.1, 0.25}};
    double now = 0;
    for (const auto& s : samples) {
        clock.advanceSeconds(s.at - now);
        now = s.at;
        // Drawn at frame times: at most one frame (1/60 s) behind.
        EXPECT_LE(view.rotation(), s.expected * turn + 1e-6) << s.at;
        EXPECT_GE(view.rotation(), s.expected * turn - turn / 24 - 1e-6) << s.at;
    }
    EXPECT_TRUE(view.isAnimating());

    view.startAnimation();  // again: from the top
    EXPECT_EQ(view.rotation(), 0);
    view.stopAnimation();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.rotation(), 0);
    clock.advanceSeconds(1);
    EXPECT_EQ(view.rotation(), 0);
}

TEST_F(PullAnimationFixture, AListHeaderTurnsItWhileLoadingOnly) {
    ui::TableView table;
    table.resize(320, 400);
    table.addPullToRefresh([] {});
    ui::PullToRefreshView* header = table.pullToRefreshView();
    PullAnimationView* spinner = PullAnimationView::addToPullToRefresh(header);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(header->customView(ui::PullToRefreshView::State::Loading), spinner);
    EXPECT_FALSE(spinner->isAnimating());
    header->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    header->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->rotation(), 0);
}
