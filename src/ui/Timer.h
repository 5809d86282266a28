#pragma once

#include <functional>
#include <memory>

#include "ui/TimeSource.h"

namespace ui {

// A repeating or one-shot timer on the main loop, driven by the current
// TimeSource. The callback may stop, restart or destroy the timer.
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts (or restarts) the timer. With `fireNow` the callback runs once
    // right away; a one-shot timer fired that way does not fire again.
    void start(Duration interval, bool repeats, std::function<void()> callback,
               bool fireNow = false);
    // Stops the timer for good; the callback is dropped.
    void stop();
    // Runs the callback now. A repeating timer keeps its schedule; a one-shot
    // timer is spent.
    void fire();
    // Holds the next firing until resume.
    void pause();
    // Fires at once (on the next turn of time), then keeps the interval.
    void resume();
    // Fires after `delay`, then keeps the interval.
    void resumeAfter(Duration delay);

    bool isValid() const { return valid_; }
    bool isPaused() const { return paused_; }
    bool repeats() const { return repeats_; }
    Duration interval() const { return interval_; }

private:
    void scheduleIn(Duration delay);
    void unschedule();
    void onDue();

    Duration interval_{0};
    bool repeats_ = false;
    bool valid_ = false;
    bool paused_ = false;
    std::function<void()> callback_;
    TimeSource::TimerId pending_ = 0;
    TimeSource* source_ = nullptr;
    // Lets a scheduled call notice that the timer has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
