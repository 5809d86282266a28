#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "background/BackgroundPriority.h"
#include "realtime/Client.h"
#include "realtime/Store.h"
#include "support/Screenshot.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

// Each wait of the code under test gives up only far past anything a test
// waits for: from the program's start (no fixture has run before this first
// test) and again after a test that set a bound of its own.
TEST(ProcessBounds, EveryWaitOfTheCodeUnderTestIsGenerousFromTheStartAndAfterEachTest) {
    const auto bounds = [] {
        return std::vector<std::pair<const char*, qint64>>{
            {"a backend client's read", backend::Client::Configuration{}.readBoundMs},
            {"a backend write's wait for another", backend::ServiceEngine::Options{}.busyTimeoutMs},
            {"a realtime write's wait for another", realtime::Store::busyTimeoutMs()},
            {"a realtime command's answer", qint64(realtime::Client::timeoutIntervalInSeconds() * 1000)},
        };
    };
    for (const auto& [what, ms] : bounds()) EXPECT_EQ(ms, testsupport::kProcessBoundMs) << what << ", at the start";
    // Nor do its background threads run below the test's own priority.
    EXPECT_EQ(background::niceOffset(), 0) << "at the start";
    background::setNiceOffset(background::kNiceOffset);
    backend::Client::setDefaultReadBoundMs(100);
    backend::ServiceEngine::setDefaultBusyTimeoutMs(100);
    realtime::Store::setBusyTimeoutMs(100);
    realtime::Client::setTimeoutIntervalInSeconds(0.1);
    testsupport::resetProcessState();
    for (const auto& [what, ms] : bounds()) EXPECT_EQ(ms, testsupport::kProcessBoundMs) << what << ", after a test";
    EXPECT_EQ(background::niceOffset(), 0) << "after a test";
}

// A pool thread lowered under the app's offset in one test runs at the test
// program's own priority in the next: each task applies the offset in force.
TEST(ProcessBounds, APoolThreadLoweredUnderTheAppsOffsetComesBackAfterTheReset) {
    const int gui = background::currentThreadNice();
    if (gui >= 19) GTEST_SKIP() << "the test already runs at the lowest priority";
    rlimit limit{};
    const bool mayRaise = geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && 20 - int(limit.rlim_cur) <= gui);
    if (!mayRaise) GTEST_SKIP() << "this process may not raise a thread's priority again";
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    // Applies the background priority on the pool's thread as a task does;
    // which thread ran it, and at what priority.
    const auto applyOnPool = [&pool]() -> std::pair<QThread*, int> {
        std::atomic<QThread*> thread{nullptr};
        std::atomic_int nice{0};
        std::atomic_bool ran{false};
        pool.start([&] {
            thread = QThread::currentThread();
            background::applyBackgroundPriority();
            nice = background::currentThreadNice();
            ran = true;
        });
        // Not the pool's waitForDone, which ends its threads, unless the task
        // is late: it still writes to what is here.
        if (!testsupport::waitUntil([&] { return ran.load(); })) {
            ADD_FAILURE() << "the pool's task did not run in time";
            pool.waitForDone();
        }
        return {thread.load(), nice.load()};
    };
    background::setNiceOffset(background::kNiceOffset);
    const auto [first, lowered] = applyOnPool();
    ASSERT_FALSE(HasFailure());
    testsupport::resetProcessState();
    const auto [second, after] = applyOnPool();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(first, second) << "the pool kept its one thread";
    EXPECT_EQ(lowered, std::min(19, gui + background::kNiceOffset));
    EXPECT_EQ(after, gui);
}

TEST(Screenshot, WritesThePixelsOfTheWidget) {
    QWidget widget;
    widget.setFixedSize(40, 30);
    widget.setAutoFillBackground(true);
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, QColor(76, 155, 255));
    widget.setPalette(p);

    const QString path = testsupport::saveScreenshot(&widget, "harness-blue");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(testsupport::screenshotDir()));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(76, 155, 255));
}

TEST(Screenshot, RefusesNothing) {
    EXPECT_TRUE(testsupport::saveScreenshot(nullptr, "x").isEmpty());
}

class TempDataFolderTest : public testsupport::TempDataFolder {};

TEST_F(TempDataFolderTest, GivesSeparateExistingFolders) {
    EXPECT_TRUE(QFileInfo(dataDir()).isDir());
    EXPECT_TRUE(QFileInfo(deviceDir()).isDir());
    EXPECT_NE(dataDir(), deviceDir());
    EXPECT_TRUE(dataDir().startsWith(rootDir()));
}

// Only run by the test below, in a process of its own, as a hung test.
TEST(Watchdog, DISABLED_Hangs) {
    for (;;) QThread::sleep(1);
}

TEST(Watchdog, CutsAHungTestAndNamesIt) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MIRVALE_TEST_TIMEOUT", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Watchdog.DISABLED_Hangs", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(testsupport::kProcessBoundMs));
    const bool ended = child.waitForFinished(testsupport::kProcessBoundMs);
    if (!ended) {
        child.kill();
        EXPECT_TRUE(child.waitForFinished(testsupport::kProcessBoundMs)) << "the child outlived SIGKILL";
    }
    ASSERT_TRUE(ended) << "the hung test was not cut";
    EXPECT_FALSE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
    EXPECT_TRUE(child.readAll().contains("[ TIMEOUT  ] Watchdog.DISABLED_Hangs ran longer than 1 s"));
}
