/*
 * Keeps at most one pending call on the current TimeSource. start and resumeAfter schedule the
 * call; stop and pause cancel it. Each call that comes due runs onDue, which re-arms a repeating
 * timer before the callback runs and stops a one-shot timer. The shared alive flag lets an already
 * queued call return without touching a destroyed timer.
 */
#include "ui/Timer.h"

namespace ui {
namespace {
// A repeating timer never spins on the same instant.
constexpr Duration kShortestRepeat{1000};
}

Timer::Timer() = default;

Timer::~Timer() {
    *alive_ = false;
    unschedule();
}

void Timer::start(Duration interval, bool repeats, std::function<void()> callback, bool fireNow) {
    stop();
    // For example, start(0, true, f) keeps 1000, while start(-5, false, f) keeps 0.
    interval_ = repeats ? std::max(interval, kShortestRepeat) : std::max(interval, Duration(0));
    repeats_ = repeats;
    callback_ = std::move(callback);
    valid_ = true;
    paused_ = false;
    scheduleIn(interval_);
    if (fireNow) fire();
}

void Timer::stop() {
    unschedule();
    valid_ = false;
    paused_ = false;
    repeats_ = false;
    callback_ = nullptr;
}

void Timer::fire() {
    if (!valid_) return;
    // Copied: the callback may stop, restart or destroy this timer.
    auto callback = callback_;
    if (!repeats_) stop();
    if (callback) callback();
}

void Timer::pause() {
    if (!valid_) return;
    unschedule();
    paused_ = true;
}

void Timer::resume() { resumeAfter(Duration(0)); }

void Timer::resumeAfter(Duration delay) {
    if (!valid_) return;
    unschedule();
    paused_ = false;
    scheduleIn(delay);
}

void Timer::scheduleIn(Duration delay) {
    source_ = &TimeSource::current();
    std::weak_ptr<bool> alive = alive_;
    pending_ = source_->schedule(delay, [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        // The id is spent, so it is cleared before onDue can schedule a new one.
        pending_ = 0;
        onDue();
    });
}

void Timer::unschedule() {
    if (pending_ && source_ == &TimeSource::current()) source_->cancel(pending_);
    pending_ = 0;
}

void Timer::onDue() {
    if (!valid_) return;
    auto callback = callback_;
    if (repeats_) {
        // The timer is re-armed before the callback runs, so a stop or restart made inside the
        // callback wins.
        scheduleIn(interval_);
    } else {
        stop();
    }
    if (callback) callback();
}

}  // namespace ui
