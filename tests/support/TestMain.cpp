// The main of every test program: an offscreen Qt application around GoogleTest.
#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testmain {

// Ends the program when one test runs longer than MIRVALE_TEST_TIMEOUT
// seconds, naming that test. ctest runs a whole suite in one process, so its
// own limit covers the suite; this keeps a hung test cut after its own time.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
    explicit Watchdog(int seconds) : limit_(seconds), thread_([this] { watch(); }) {}

    ~Watchdog() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            std::lock_guard lock(mutex_);
            running_ = std::string(test.test_suite_name()) + "." + test.name();
            deadline_ = std::chrono::steady_clock::now() + limit_;
        }
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_.clear();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (running_.empty()) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                       !running_.empty() && std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "\n[ TIMEOUT  ] %s ran longer than %lld s\n", running_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace testmain

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleMock(&argc, argv);
    // The web engine, loaded later by web view tests, shares OpenGL contexts;
    // that can only be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvale-tests"));

    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    testmain::Watchdog* watchdog = nullptr;
    if (const int seconds = qEnvironmentVariableIntValue("MIRVALE_TEST_TIMEOUT"); seconds > 0) {
        watchdog = new testmain::Watchdog(seconds);
        listeners.Append(watchdog);
    }
    const int result = RUN_ALL_TESTS();
    if (watchdog) delete listeners.Release(watchdog);
    return result;
}
