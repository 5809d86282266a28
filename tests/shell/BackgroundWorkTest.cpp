// Work handed to the thread pool hands its result back on the GUI thread.
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "shell/BackgroundWork.h"
#include "support/Wait.h"

namespace backgroundworktest {

// Many short works, so the pool ends some of them just as their
// continuation is attached: each result still reaches its continuation
// exactly once, on the GUI thread, never inside run(), with what the
// continuation holds still there.
TEST(BackgroundWork, EachResultReachesItsContinuationOnceOnTheGuiThread) {
    constexpr int kWorks = 100000;
    std::vector<int> deliveries(kWorks, 0);
    int delivered = 0, insideRun = 0, offGuiThread = 0, lostOrWrong = 0;
    bool running = false;
    QThread* const gui = QThread::currentThread();
    for (int i = 0; i < kWorks; ++i) {
        auto held = std::make_shared<int>(i);
        running = true;
        mirvale::BackgroundWork::run([i] { return i; }, [&, held](int result) {
            if (running) ++insideRun;
            if (QThread::currentThread() != gui) ++offGuiThread;
            if (!held || *held != result || result < 0 || result >= kWorks) {
                ++lostOrWrong;
                return;
            }
            ++deliveries[result];
            ++delivered;
        });
        running = false;
        if (i % 64 == 0) QCoreApplication::processEvents();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return delivered + lostOrWrong >= kWorks; }, 120000));
    // A continuation run twice would come after the others.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(lostOrWrong, 0);
    EXPECT_EQ(insideRun, 0);
    EXPECT_EQ(offGuiThread, 0);
    EXPECT_EQ(std::count(deliveries.begin(), deliveries.end(), 1), kWorks);
}

}  // namespace backgroundworktest
