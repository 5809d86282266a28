/*
 * Calls a named no-argument method on a target at each interval and holds a background task while
 * the timer lives. Starting first stops any earlier run, then records the target and method name,
 * opens the task and starts the timer. Each firing checks that the target still has the method
 * before calling it, and a one-shot run clears itself afterwards. Stopping, a finished one-shot
 * run and the destructor each drop the timer, end the task and forget the target.
 */
#include "shell/VARQBackgroundTimer.h"

#include <QMetaMethod>

VARQBackgroundTimer::VARQBackgroundTimer() = default;

// Marked dead first, so an expiry handler still registered with the background tasks returns
// without touching this object.
VARQBackgroundTimer::~VARQBackgroundTimer() {
    *alive_ = false;
    stopTimer();
}

void VARQBackgroundTimer::startTimerWithTimeInterval(double seconds, QObject* target,
                                                     const char* selector, bool repeat,
                                                     bool fireImmediately) {
    stopTimer();
    // Each start gets a new number. A target that restarts from its own callback moves run_ from,
    // say, 1 to 2, so the firing that called it sees the change and leaves the new run alone.
    ++run_;
    target_ = target;
    selector_ = QByteArray(selector ? selector : "");
    // Only the name is kept: "tick()" becomes "tick".
    if (const int paren = selector_.indexOf('('); paren >= 0)
        selector_.truncate(paren);
    repeat_ = repeat;
    startBackgroundTask();
    timer_ = std::make_unique<ui::Timer>();
    timer_->start(ui::seconds(seconds), repeat, [this] { onTimerFired(); });
    if (fireImmediately)
        timer_->fire();
}

void VARQBackgroundTimer::stopTimer() {
    // Safe from inside a firing: the timer touches nothing of its own after
    // its callback returns.
    timer_.reset();
    endBackgroundTask();
    clearData();
}

void VARQBackgroundTimer::onTimerFired() {
    const quint64 run = run_;
    if (targetAnswers())
        QMetaObject::invokeMethod(target_.data(), selector_.constData(), Qt::DirectConnection);
    // The target may have stopped or restarted the timer meanwhile.
    if (run == run_ && timer_ && !repeat_) {
        timer_.reset();
        endBackgroundTask();
        clearData();
    }
}

bool VARQBackgroundTimer::targetAnswers() const {
    if (!target_ || selector_.isEmpty())
        return false;
    const QMetaObject* meta = target_->metaObject();
    // Looked up as a no-argument signature, so a method of that name that takes arguments does not
    // match and is never called.
    return meta->indexOfMethod(QMetaObject::normalizedSignature(selector_ + "()")) >= 0;
}

void VARQBackgroundTimer::clearData() {
    target_.clear();
    selector_.clear();
    repeat_ = false;
}

void VARQBackgroundTimer::startBackgroundTask() {
    std::weak_ptr<bool> alive = alive_;
    backgroundTask_ = ui::BackgroundTasks::shared().begin(
        QStringLiteral("VARQBackgroundTimer"), [this, alive] {
            // When the system ends the task's time first, the task is ended here and marked
            // invalid, so a later endBackgroundTask does nothing.
            if (alive.expired() || !*alive.lock())
                return;
            ui::BackgroundTasks::shared().end(backgroundTask_);
            backgroundTask_ = ui::BackgroundTasks::kInvalidTask;
        });
}

void VARQBackgroundTimer::endBackgroundTask() {
    if (backgroundTask_ == ui::BackgroundTasks::kInvalidTask)
        return;
    ui::BackgroundTasks::shared().end(backgroundTask_);
    backgroundTask_ = ui::BackgroundTasks::kInvalidTask;
}
