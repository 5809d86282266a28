#include "backend/SerialWorker.h"

#include <pthread.h>

#include <future>

#include "background/BackgroundPriority.h"

namespace backend {

SerialWorker::SerialWorker() : thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialWorker::runAndWait(const std::function<void()>& task) {
    if (isWorkerThread()) {
        task();
        return;
    }
    std::promise<void> done;
    post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

int SerialWorker::unfinished() {
    std::lock_guard lock(mutex_);
    return int(tasks_.size()) + (running_ ? 1 : 0);
}

void SerialWorker::loop() {
    // Named, so a look at the process's threads tells its wake-ups from Qt's.
    pthread_setname_np(pthread_self(), "backend-worker");
    // Its queries and writes give way to the GUI thread that waits for their answers.
    background::applyBackgroundPriority();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            running_ = false;
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            running_ = true;
        }
        task();
    }
}

}  // namespace backend
