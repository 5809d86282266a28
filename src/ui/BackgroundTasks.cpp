#include "ui/BackgroundTasks.h"

#include <vector>

namespace ui {

BackgroundTasks& BackgroundTasks::shared() {
    static BackgroundTasks tasks;
    return tasks;
}

BackgroundTasks::TaskId BackgroundTasks::begin(const QString& name, std::function<void()> expiryHandler) {
    const TaskId id = nextId_++;
    tasks_.emplace(id, Task{name, std::move(expiryHandler)});
    return id;
}

void BackgroundTasks::end(TaskId id) { tasks_.erase(id); }

QString BackgroundTasks::nameOf(TaskId id) const {
    auto found = tasks_.find(id);
    return found == tasks_.end() ? QString() : found->second.name;
}

void BackgroundTasks::applicationDidEnterBackground() {
    if (expiryTimer_) return;
    timerSource_ = &TimeSource::current();
    backgroundSince_ = timerSource_->now();
    expiryTimer_ = timerSource_->schedule(kGraceTime, [this] {
        expiryTimer_ = 0;
        expireAll();
    });
}

void BackgroundTasks::applicationWillEnterForeground() {
    if (expiryTimer_ && timerSource_ == &TimeSource::current()) timerSource_->cancel(expiryTimer_);
    expiryTimer_ = 0;
    backgroundSince_ = Duration(-1);
}

void BackgroundTasks::expireAll() {
    std::vector<TaskId> ids;
    for (const auto& [id, task] : tasks_) ids.push_back(id);
    for (TaskId id : ids) {
        auto found = tasks_.find(id);
        if (found == tasks_.end()) continue;
        auto handler = found->second.expiry;
        if (handler) handler();
        tasks_.erase(id);
    }
}

Duration BackgroundTasks::backgroundTimeRemaining() const {
    if (backgroundSince_ < Duration(0)) return Duration::max();
    const Duration spent = TimeSource::current().now() - backgroundSince_;
    return spent >= kGraceTime ? Duration(0) : kGraceTime - spent;
}

}  // namespace ui
