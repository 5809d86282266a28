#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "ui/BackgroundTasks.h"
#include "ui/Timer.h"

// A repeating or one-shot timer on the main loop that calls a target's slot
// (or invokable method) without arguments at each interval, and holds a
// background task while it runs so that a countdown goes on for a while after
// the application leaves the foreground. Each screen owns its own.
class VARQBackgroundTimer {
public:
    VARQBackgroundTimer();
    ~VARQBackgroundTimer();
    VARQBackgroundTimer(const VARQBackgroundTimer&) = delete;
    VARQBackgroundTimer& operator=(const VARQBackgroundTimer&) = delete;

    // Stops a running timer first. `selector` names a method of `target`
    // taking no arguments, as `"tick"` or `"tick()"`. With `fireImmediately`
    // the first call comes at once; a one-shot timer fired so does not fire
    // again.
    void startTimerWithTimeInterval(double seconds, QObject* target, const char* selector,
                                    bool repeat, bool fireImmediately);
    void stopTimer();
    void onTimerFired();

    bool isRunning() const { return timer_ != nullptr; }
    bool repeat() const { return repeat_; }
    QObject* target() const { return target_; }
    QByteArray selector() const { return selector_; }
    ui::BackgroundTasks::TaskId backgroundTaskIdentifier() const { return backgroundTask_; }

private:
    void clearData();
    void startBackgroundTask();
    void endBackgroundTask();
    bool targetAnswers() const;

    bool repeat_ = false;
    std::unique_ptr<ui::Timer> timer_;
    // A QObject cannot be kept alive from outside: a target that goes away
    // while the timer runs is simply no longer called.
    QPointer<QObject> target_;
    QByteArray selector_;
    ui::BackgroundTasks::TaskId backgroundTask_ = ui::BackgroundTasks::kInvalidTask;
    // Lets the expiry handler notice that this timer has gone.
    quint64 run_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
