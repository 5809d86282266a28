/*
 * Drives ui::Timer, ui::BackgroundTasks and ui::Animation against a ui::ManualTimeSource, so time
 * moves only when a test calls advance or advanceSeconds and every firing can be counted exactly.
 * Each test makes its own time source before the objects it checks. The timer rules are a table of
 * TimerCase entries: each runs its action on a fresh source, timer and counter, then the firing
 * count and the timer's validity are checked. Further tests cover a timer freed by its own
 * callback, background-task expiry after the grace time, frame, opacity, scale and rotation
 * animations seen through grabs, and the spring curve.
 */
#include <QGraphicsEffect>
#include <QWidget>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "ui/Animation.h"
#include "ui/BackgroundTasks.h"
#include "ui/Timer.h"
#include "ui/TimeSource.h"

namespace {

// Advancing 0.999 s leaves nothing shown, and the further 0.001 s completes exactly one interval,
// giving "59s". Advancing 120 s could give 120 firings, but the 60th firing brings remaining to 0
// and stops the timer, so shown holds 60 entries ending in "again" and nothing is left pending.
TEST(Timer, SixtySecondCountdownRunsOnTestTime) {
    ui::ManualTimeSource time;
    ui::Timer timer;
    int remaining = 60;
    QStringList shown;
    timer.start(ui::seconds(1), true, [&] {
        --remaining;
        shown << (remaining > 0 ? QString("%1s").arg(remaining) : QString("again"));
        if (remaining == 0) timer.stop();  // stopping from inside returns normally
    });
    time.advanceSeconds(0.999);
    EXPECT_TRUE(shown.isEmpty());
    time.advanceSeconds(0.001);
    EXPECT_EQ(shown, QStringList{"59s"});
    time.advanceSeconds(120);
    EXPECT_EQ(shown.size(), 60);
    EXPECT_EQ(shown.last(), "again");
    EXPECT_FALSE(timer.isValid());
    EXPECT_EQ(time.pendingCount(), 0);
}

// The name labels failure messages and, through caseName, the generated test name. The action gets
// the time source, the timer and a firing counter, and the two expectations are checked after it
// returns.
struct TimerCase {
    const char* name;
    std::function<void(ui::ManualTimeSource&, ui::Timer&, int&)> act;
    int expectedFirings;
    bool validAfter;
};

class TimerRules : public ::testing::TestWithParam<TimerCase> {};

// Each case gets its own time source, timer and counter, so no schedule carries over from one case
// to the next.
TEST_P(TimerRules, Firings) {
    ui::ManualTimeSource time;
    ui::Timer timer;
    int firings = 0;
    GetParam().act(time, timer, firings);
    EXPECT_EQ(firings, GetParam().expectedFirings) << GetParam().name;
    EXPECT_EQ(timer.isValid(), GetParam().validAfter) << GetParam().name;
}

const TimerCase kTimerCases[] = {
    {"fire now on a repeating timer: at once, then every interval",
     [](auto& time, auto& timer, int& n) {
         // The last argument asks for a firing inside start, so n is already 1 before time moves;
         // 3 s then adds three interval firings for 4.
         timer.start(ui::seconds(1), true, [&n] { ++n; }, true);
         EXPECT_EQ(n, 1);
         time.advanceSeconds(3);
     },
     4, true},
    {"fire now on a one-shot timer: once only",
     [](auto& time, auto& timer, int& n) {
         // The immediate firing uses up the one-shot timer, so 5 s adds nothing and the timer ends
         // invalid.
         timer.start(ui::seconds(1), false, [&n] { ++n; }, true);
         time.advanceSeconds(5);
     },
     1, false},
    {"one-shot fires once and is spent",
     [](auto& time, auto& timer, int& n) {
         // With a 2 s interval the timer fires at 2 s only; the other 8 s add nothing.
         timer.start(ui::seconds(2), false, [&n] { ++n; });
         time.advanceSeconds(10);
     },
     1, false},
    {"a second start replaces the first",
     [](auto& time, auto& timer, int& n) {
         // Were the first callback still live, each tick would add 100; the expected 2 means only
         // the second callback ran, at 1 s and 2 s.
         timer.start(ui::seconds(1), true, [&n] { n += 100; });
         timer.start(ui::seconds(1), true, [&n] { ++n; });
         time.advanceSeconds(2);
     },
     2, true},
    {"pause holds, resume fires at once then keeps the interval",
     [](auto& time, auto& timer, int& n) {
         timer.start(ui::seconds(1), true, [&n] { ++n; });
         timer.pause();
         time.advanceSeconds(10);
         EXPECT_EQ(n, 0);
         timer.resume();
         // The firing that resume schedules runs on the next advance, even one of zero seconds.
         time.advanceSeconds(0);
         EXPECT_EQ(n, 1);
         time.advanceSeconds(1);
     },
     2, true},
    {"resume after a delay",
     [](auto& time, auto& timer, int& n) {
         // The interval is 5 s, so the firing at 2 s can only come from resumeAfter's shorter
         // delay.
         timer.start(ui::seconds(5), true, [&n] { ++n; });
         timer.pause();
         timer.resumeAfter(ui::seconds(2));
         time.advanceSeconds(2);
     },
     1, true},
    {"stop on an idle timer does nothing",
     [](auto& time, auto& timer, int&) {
         // Stopping before any start gives 0 firings and leaves the timer invalid.
         timer.stop();
         time.advanceSeconds(1);
     },
     0, false},
    {"fire by hand keeps a repeating schedule",
     [](auto& time, auto& timer, int& n) {
         // The hand firing at 0.5 s does not push the schedule back: the tick at 1 s still comes,
         // for 2 in all.
         timer.start(ui::seconds(1), true, [&n] { ++n; });
         time.advanceSeconds(0.5);
         timer.fire();
         time.advanceSeconds(0.5);
     },
     2, true},
};

INSTANTIATE_TEST_SUITE_P(Timer, TimerRules, ::testing::ValuesIn(kTimerCases),
                         [](const auto& info) { return uitest::caseName(info.param.name); });

// The callback resets the owning unique_ptr, destroying the timer from inside its own firing; n
// stays 1 over the remaining four seconds because no timer is left to fire.
TEST(Timer, DestroyedByItsOwnCallbackIsSafe) {
    ui::ManualTimeSource time;
    auto timer = std::make_unique<ui::Timer>();
    int n = 0;
    timer->start(ui::seconds(1), true, [&] {
        ++n;
        timer.reset();
    });
    time.advanceSeconds(5);
    EXPECT_EQ(n, 1);
}

TEST(BackgroundTasks, ExpiryRunsAfterTheGraceTimeInTheBackground) {
    ui::ManualTimeSource time;
    auto& tasks = ui::BackgroundTasks::shared();
    int expired = 0;
    ui::BackgroundTasks::TaskId id = 0;
    // The id is declared before begin so the expiry lambda, which captures it by reference, can
    // end its own task.
    id = tasks.begin("countdown", [&] {
        ++expired;
        tasks.end(id);
    });
    EXPECT_NE(id, ui::BackgroundTasks::kInvalidTask);
    EXPECT_TRUE(tasks.isRunning(id));
    tasks.applicationDidEnterBackground();
    // One second short of the grace time leaves exactly one second, as the next check shows.
    time.advance(ui::BackgroundTasks::kGraceTime - ui::seconds(1));
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(tasks.backgroundTimeRemaining(), ui::seconds(1));
    // Returning to the foreground stops the countdown, so ten more seconds expire nothing.
    tasks.applicationWillEnterForeground();
    time.advanceSeconds(10);
    EXPECT_EQ(expired, 0);
    tasks.applicationDidEnterBackground();
    time.advance(ui::BackgroundTasks::kGraceTime);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(tasks.isRunning(id));
    tasks.end(id);  // ending twice is harmless
    // The shared instance is process-wide, so the test leaves it in the foreground.
    tasks.applicationWillEnterForeground();
}

TEST(Animation, AdvancesWithTestTimeAndCanBeInstant) {
    ui::ManualTimeSource time;
    QWidget view;
    view.setGeometry(0, 0, 100, 100);
    bool done = false;
    ui::Animation::animateFrame(&view, QRect(200, 0, 100, 100), ui::seconds(0.3), ui::AnimationCurve::Linear,
                                [&](bool finished) { done = finished; });
    // Linear over 0.3 s from x 0 to x 200: halfway, at 0.15 s, x should be near 100, within 12.
    time.advanceSeconds(0.15);
    EXPECT_NEAR(view.x(), 100, 12);
    EXPECT_FALSE(done);
    time.advanceSeconds(0.15);
    EXPECT_EQ(view.x(), 200);
    EXPECT_TRUE(done);

    // A new animation of the same value stops the running one.
    bool firstFinished = true;
    ui::Animation::animateOpacity(&view, 0.0, ui::seconds(1), ui::AnimationCurve::EaseInOut,
                                  [&](bool finished) { firstFinished = finished; });
    // The second opacity animation replaces the first, whose completion is called with false at
    // once.
    ui::Animation::animateOpacity(&view, 0.5, ui::seconds(1));
    EXPECT_FALSE(firstFinished);
    time.advanceSeconds(1);
    EXPECT_DOUBLE_EQ(ui::Animation::opacity(&view), 0.5);

    time.setAnimationsInstant(true);
    // In instant mode the scale applies straight away: the 100 by 100 frame at (200, 0) has its
    // centre at (250, 50), so halving about that centre gives a 50 by 50 frame at (225, 25).
    ui::Animation::animateScale(&view, {1, 1}, {0.5, 0.5}, ui::seconds(1));
    EXPECT_EQ(view.geometry(), QRect(225, 25, 50, 50));
}

TEST(Animation, ATurnedWidgetIsDrawnTurnedWithWhatItHolds) {
    QWidget screen;
    screen.resize(200, 200);
    screen.setAutoFillBackground(true);
    QPalette white = screen.palette();
    white.setColor(QPalette::Window, Qt::white);
    screen.setPalette(white);
    // A bar lying across the middle, its colour from a child.
    QWidget bar(&screen);
    bar.setGeometry(50, 90, 100, 20);
    QWidget fill(&bar);
    fill.setGeometry(0, 0, 100, 20);
    fill.setAutoFillBackground(true);
    QPalette red = fill.palette();
    red.setColor(QPalette::Window, Qt::red);
    fill.setPalette(red);
    const auto colourAt = [&](int x, int y) { return screen.grab().toImage().pixelColor(x, y); };
    // The bar spans x 50 to 150 and y 90 to 110, so (60, 100) lies on it and (100, 60) does not;
    // turned a quarter about its centre (100, 100) it spans x 90 to 110 and y 50 to 150, which
    // swaps them.
    const QPoint above(100, 60), beside(60, 100);

    EXPECT_EQ(colourAt(above.x(), above.y()), QColor(Qt::white));
    EXPECT_EQ(colourAt(beside.x(), beside.y()), QColor(Qt::red));
    ui::Animation::setRotation(&bar, -90);  // stood up on its centre
    EXPECT_EQ(colourAt(above.x(), above.y()), QColor(Qt::red));
    EXPECT_EQ(colourAt(beside.x(), beside.y()), QColor(Qt::white));
    // The turn changes only how the bar is drawn; its geometry stays as set.
    EXPECT_EQ(bar.geometry(), QRect(50, 90, 100, 20));  // where it takes input

    // Opacity and turn live side by side; righted, only the opacity is left.
    ui::Animation::setOpacity(&bar, 0.5);
    ui::Animation::setRotation(&bar, 0);
    EXPECT_DOUBLE_EQ(ui::Animation::opacity(&bar), 0.5);
    EXPECT_DOUBLE_EQ(ui::Animation::rotation(&bar), 0.0);
    EXPECT_EQ(colourAt(above.x(), above.y()), QColor(Qt::white));
    // At half opacity the red bar over white is some blend of the two, so not pure red.
    EXPECT_NE(colourAt(beside.x(), beside.y()), QColor(Qt::red));  // half see-through
    ui::Animation::setOpacity(&bar, 1.0);
    // At full opacity the effect stays installed but disabled, and the bar draws pure red again.
    EXPECT_FALSE(bar.graphicsEffect()->isEnabled());
    EXPECT_EQ(colourAt(beside.x(), beside.y()), QColor(Qt::red));
}

TEST(Animation, SpringOvershootsThenSettles) {
    const ui::SpringParameters spring{6, 16};
    const ui::Duration settle = ui::Animation::springDuration(spring);
    EXPECT_GT(settle, ui::seconds(0.1));
    EXPECT_LT(settle, ui::seconds(1.0));
    double peak = 0;
    // Sampling every 5 ms across the first second finds the largest value, which must pass 1.0 to
    // show an overshoot.
    for (int ms = 0; ms < 1000; ms += 5) peak = std::max(peak, ui::Animation::springValue(spring, ui::seconds(ms / 1000.0)));
    EXPECT_GT(peak, 1.0);
    EXPECT_DOUBLE_EQ(ui::Animation::springValue(spring, settle), 1.0);
    EXPECT_DOUBLE_EQ(ui::Animation::springValue(spring, ui::Duration(0)), 0.0);
}

}  // namespace
