#pragma once

#include <QString>

#include <functional>
#include <map>

#include "ui/TimeSource.h"

namespace ui {

// Bookkeeping of work that asks to go on while the application is in the
// background. A desktop process is never suspended, so nothing is held: the
// tasks are counted, and when the application has stayed in the background
// for the grace time their expiry handlers run, as a phone would do.
class BackgroundTasks {
public:
    using TaskId = quint64;
    static constexpr TaskId kInvalidTask = 0;
    static constexpr Duration kGraceTime{180'000'000};

    static BackgroundTasks& shared();

    // Never returns kInvalidTask.
    TaskId begin(const QString& name, std::function<void()> expiryHandler = {});
    // Unknown or ended ids are ignored.
    void end(TaskId id);
    bool isRunning(TaskId id) const { return tasks_.count(id) != 0; }
    int runningCount() const { return static_cast<int>(tasks_.size()); }
    QString nameOf(TaskId id) const;

    // Driven by the application's state.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    // Runs every expiry handler now (each task's once); a handler is expected
    // to end its task, and a task left running is ended afterwards.
    void expireAll();
    Duration backgroundTimeRemaining() const;

private:
    struct Task {
        QString name;
        std::function<void()> expiry;
    };
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
    TimeSource::TimerId expiryTimer_ = 0;
    TimeSource* timerSource_ = nullptr;
    Duration backgroundSince_{-1};
};

}  // namespace ui
