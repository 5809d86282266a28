#include "ui/TimeSource.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace ui {
namespace {
TimeSource* gInstalled = nullptr;
}

TimeSource& TimeSource::current() {
    if (gInstalled) return *gInstalled;
    static SystemTimeSource system;
    return system;
}

void TimeSource::setCurrent(TimeSource* source) { gInstalled = source; }

struct SystemTimeSource::Private {
    QElapsedTimer clock;
    TimerId nextId = 1;
    std::unordered_map<TimerId, std::unique_ptr<QTimer>> timers;
};

SystemTimeSource::SystemTimeSource() : d_(std::make_unique<Private>()) { d_->clock.start(); }
SystemTimeSource::~SystemTimeSource() = default;

Duration SystemTimeSource::now() const { return Duration(d_->clock.nsecsElapsed() / 1000); }

TimeSource::TimerId SystemTimeSource::schedule(Duration delay, std::function<void()> callback) {
    const TimerId id = d_->nextId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, cb = std::move(callback)] {
        auto found = d_->timers.find(id);
        if (found == d_->timers.end()) return;
        // The timer object goes once this slot has returned.
        found->second.release()->deleteLater();
        d_->timers.erase(found);
        cb();
    });
    const long long ms = std::max<long long>(0, (delay.count() + 999) / 1000);
    timer->start(static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max())));
    d_->timers.emplace(id, std::move(timer));
    return id;
}

void SystemTimeSource::cancel(TimerId id) {
    auto found = d_->timers.find(id);
    if (found == d_->timers.end()) return;
    found->second->stop();
    found->second.release()->deleteLater();
    d_->timers.erase(found);
}

ManualTimeSource::ManualTimeSource() : previous_(gInstalled) { TimeSource::setCurrent(this); }

ManualTimeSource::~ManualTimeSource() {
    if (gInstalled == this) TimeSource::setCurrent(previous_);
}

TimeSource::TimerId ManualTimeSource::schedule(Duration delay, std::function<void()> callback) {
    // Unique across sources, so a cancel meant for an earlier source never
    // hits a call of this one.
    static TimerId nextId = 1;
    const TimerId id = nextId++;
    const Duration due = now_ + std::max(delay, Duration(0));
    queue_.emplace(std::make_pair(due, id), std::move(callback));
    dueOf_.emplace(id, due);
    return id;
}

void ManualTimeSource::cancel(TimerId id) {
    auto found = dueOf_.find(id);
    if (found == dueOf_.end()) return;
    queue_.erase(std::make_pair(found->second, id));
    dueOf_.erase(found);
}

void ManualTimeSource::advance(Duration step) {
    const Duration target = now_ + std::max(step, Duration(0));
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        auto first = queue_.begin();
        now_ = first->first.first;
        auto callback = std::move(first->second);
        dueOf_.erase(first->first.second);
        queue_.erase(first);
        callback();
    }
    now_ = target;
}

}  // namespace ui
