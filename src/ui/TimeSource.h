#pragma once

#include <QtGlobal>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

class QTimer;

namespace ui {

using Duration = std::chrono::microseconds;

// Seconds as the toolkit's callers give them (0.5, 1.5, 60) to a duration.
inline Duration seconds(double value) {
    return Duration(static_cast<long long>(std::llround(value * 1e6)));
}
inline double toSeconds(Duration d) { return static_cast<double>(d.count()) / 1e6; }

// The clock behind every timer, delay and animation of the toolkit. The
// process runs on the system clock; a test installs a ManualTimeSource and
// moves time on by hand, so a minute-long countdown runs in microseconds.
class TimeSource {
public:
    using TimerId = quint64;

    virtual ~TimeSource() = default;

    // Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;
    // Calls `callback` once, on the GUI thread, `delay` from now. Never calls
    // it before this returns.
    virtual TimerId schedule(Duration delay, std::function<void()> callback) = 0;
    // Forgets a scheduled call; unknown or spent ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // When true, animations jump to their end at once.
    virtual bool animationsInstant() const { return false; }

    // The source in force: the one installed last, else the system clock.
    static TimeSource& current();
    // Installs `source` (nullptr: back to the system clock). The caller keeps
    // ownership and must uninstall it before destroying it.
    static void setCurrent(TimeSource* source);
};

// Real time on Qt timers.
class SystemTimeSource : public TimeSource {
public:
    SystemTimeSource();
    ~SystemTimeSource() override;

    Duration now() const override;
    TimerId schedule(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// Time that only moves when a test says so. Installs itself as the current
// source for its lifetime and puts the previous one back when destroyed.
class ManualTimeSource : public TimeSource {
public:
    ManualTimeSource();
    ~ManualTimeSource() override;
    ManualTimeSource(const ManualTimeSource&) = delete;
    ManualTimeSource& operator=(const ManualTimeSource&) = delete;

    Duration now() const override { return now_; }
    TimerId schedule(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool animationsInstant() const override { return instant_; }

    // Moves time on by `step`, running every call that falls due on the way,
    // in time order (calls scheduled meanwhile run too when they fall due).
    void advance(Duration step);
    void advanceSeconds(double value) { advance(seconds(value)); }
    // Number of calls still waiting.
    int pendingCount() const { return static_cast<int>(queue_.size()); }
    void setAnimationsInstant(bool instant) { instant_ = instant; }

private:
    struct Entry {
        TimerId id;
        std::function<void()> callback;
    };
    Duration now_{0};
    // Ordered by due time, then by scheduling order.
    std::multimap<std::pair<Duration, TimerId>, std::function<void()>> queue_;
    std::unordered_map<TimerId, Duration> dueOf_;
    bool instant_ = false;
    TimeSource* previous_ = nullptr;
};

}  // namespace ui
