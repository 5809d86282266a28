#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace backend {

// One background thread running tasks one after another, in the order they
// were queued. Keeps a client's requests ordered without any locking in the
// service code, which only this thread touches.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();  // runs what is queued, then stops
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);
    // Runs the task and waits for it (never call from the worker itself).
    void runAndWait(const std::function<void()>& task);
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Tasks queued or running.
    int unfinished();

private:
    void loop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace backend
