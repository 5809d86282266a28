#include <QAction>

#include <gtest/gtest.h>

#include "shell/VARQBackgroundTimer.h"
#include "ui/BackgroundTasks.h"
#include "ui/TimeSource.h"

// A target that counts its calls (its slot "trigger" announces each one) and
// can act on the timer from inside one.
struct BackgroundTimerTarget : QAction {
    VARQBackgroundTimer* timer = nullptr;
    int calls = 0;
    int stopOnCall = 0;

    BackgroundTimerTarget() {
        QObject::connect(this, &QAction::triggered, [this] {
            ++calls;
            if (timer && calls == stopOnCall) timer->stopTimer();
        });
    }
};

struct BackgroundTimerFixture : ::testing::Test {
    ui::ManualTimeSource clock;
    BackgroundTimerTarget target;
    VARQBackgroundTimer timer;
    int tasksBefore = ui::BackgroundTasks::shared().runningCount();

    int heldTasks() const { return ui::BackgroundTasks::shared().runningCount() - tasksBefore; }
};

TEST_F(BackgroundTimerFixture, RepeatingWithFireNowCallsAtOnceThenEachIntervalUntilStopped) {
    timer.startTimerWithTimeInterval(1.0, &target, "trigger", true, true);
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(heldTasks(), 1);
    EXPECT_NE(timer.backgroundTaskIdentifier(), ui::BackgroundTasks::kInvalidTask);
    clock.advanceSeconds(0.99);
    EXPECT_EQ(target.calls, 1);
    clock.advanceSeconds(0.01);
    EXPECT_EQ(target.calls, 2);
    clock.advanceSeconds(3);
    EXPECT_EQ(target.calls, 5);

    timer.stopTimer();
    clock.advanceSeconds(5);
    EXPECT_EQ(target.calls, 5);
    EXPECT_EQ(heldTasks(), 0);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.target(), nullptr);
    EXPECT_TRUE(timer.selector().isEmpty());
    EXPECT_EQ(timer.backgroundTaskIdentifier(), ui::BackgroundTasks::kInvalidTask);
}

TEST_F(BackgroundTimerFixture, OneShotFiresOnceAndReturnsToIdle) {
    struct Case {
        bool fireNow;
        double waitBeforeCheck;
    };
    for (const Case c : {Case{false, 1.0}, Case{true, 0.0}}) {
        SCOPED_TRACE(c.fireNow);
        target.calls = 0;
        timer.startTimerWithTimeInterval(1.0, &target, "trigger()", false, c.fireNow);
        clock.advanceSeconds(c.waitBeforeCheck);
        EXPECT_EQ(target.calls, 1);
        EXPECT_FALSE(timer.isRunning());
        EXPECT_FALSE(timer.repeat());
        EXPECT_EQ(heldTasks(), 0);
        clock.advanceSeconds(5);
        EXPECT_EQ(target.calls, 1);
    }
}

TEST_F(BackgroundTimerFixture, TargetStoppingTheTimerInItsOwnCallEndsIt) {
    target.timer = &timer;
    target.stopOnCall = 3;
    timer.startTimerWithTimeInterval(1.0, &target, "trigger", true, false);
    clock.advanceSeconds(10);
    EXPECT_EQ(target.calls, 3);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(heldTasks(), 0);
}

TEST_F(BackgroundTimerFixture, TargetWithoutTheMethodIsNotCalledAndTimerKeepsRunning) {
    timer.startTimerWithTimeInterval(1.0, &target, "noSuchMethod", true, true);
    clock.advanceSeconds(3);
    EXPECT_EQ(target.calls, 0);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(heldTasks(), 1);
}

TEST_F(BackgroundTimerFixture, StartingAgainReplacesTheTimerAndHoldsOneTask) {
    timer.stopTimer();  // idle: nothing to end
    EXPECT_EQ(heldTasks(), 0);

    BackgroundTimerTarget second;
    timer.startTimerWithTimeInterval(1.0, &target, "trigger", true, false);
    timer.startTimerWithTimeInterval(2.0, &second, "trigger", true, false);
    EXPECT_EQ(heldTasks(), 1);
    clock.advanceSeconds(4);
    EXPECT_EQ(target.calls, 0);
    EXPECT_EQ(second.calls, 2);
}

TEST_F(BackgroundTimerFixture, ExpiredTaskIsForgottenButTheTimerGoesOn) {
    timer.startTimerWithTimeInterval(1.0, &target, "trigger", true, false);
    ui::BackgroundTasks::shared().expireAll();
    EXPECT_EQ(timer.backgroundTaskIdentifier(), ui::BackgroundTasks::kInvalidTask);
    EXPECT_EQ(heldTasks(), 0);
    clock.advanceSeconds(2);
    EXPECT_EQ(target.calls, 2);
    timer.stopTimer();  // ends no task of someone else
    EXPECT_EQ(heldTasks(), 0);
}

TEST_F(BackgroundTimerFixture, TimerGoingAwayWhileRunningEndsItsTaskAndNeverFires) {
    {
        VARQBackgroundTimer local;
        local.startTimerWithTimeInterval(1.0, &target, "trigger", true, false);
        EXPECT_EQ(heldTasks(), 1);
    }
    EXPECT_EQ(heldTasks(), 0);
    clock.advanceSeconds(3);
    EXPECT_EQ(target.calls, 0);
}

