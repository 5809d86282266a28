/*
 * Tests three pieces of the application shell: delegate callbacks for state changes, pushes,
 * tokens and links; the channel a second launch uses to hand its links to the running instance;
 * and FirstFrame, which defers work until a window first paints or a fallback timer fires.
 * Recorder is an ApplicationDelegate that appends one short string per call, so a test compares
 * its whole call sequence with an expected list. The channel tests call forward on a std::async
 * thread because it blocks on its socket, and wait on the test thread, where the listening channel
 * lives. PaintCounter windows show whether deferred work ran before or after the first paint.
 */
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "ui/FirstFrame.h"
#include "ui/InstanceChannel.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

// The Application takes ownership of the Recorder, so tests keep a raw pointer to read calls
// afterwards.
struct Recorder : ui::ApplicationDelegate {
    QStringList calls;
    ui::Window* own = nullptr;
    void willResignActive(ui::Application&) override { calls << "resign"; }
    void didEnterBackground(ui::Application&) override { calls << "background"; }
    void willEnterForeground(ui::Application&) override { calls << "foreground"; }
    void didBecomeActive(ui::Application&) override { calls << "active"; }
    // Records the link and the state number at delivery, so a test can tell which state a push
    // arrived in.
    void didReceiveRemoteNotification(ui::Application& app, const QVariantMap& payload) override {
        calls << QString("push:%1:%2").arg(payload.value("href").toString()).arg(int(app.applicationState()));
    }
    void didRegisterForRemoteNotifications(ui::Application&, const QByteArray& token) override {
        // Bytes 0x01 0xab give "token:01ab".
        calls << "token:" + QString::fromLatin1(token.toHex());
    }
    bool openURL(ui::Application&, const QUrl& url) override {
        calls << "open:" + url.toString();
        return url.scheme() == "mirvale";
    }
    // Null until a test sets own; once set, mainWindow returns this window rather than the key
    // window.
    ui::Window* window() const override { return own; }
};

TEST(Application, StateStepsReachTheDelegateAndTheDeliveriesCarryTheState) {
    auto owned = std::make_unique<Recorder>();
    Recorder* d = owned.get();
    ui::Application app(std::move(owned));
    using S = ui::ApplicationState;
    // Expected trace: the first Active gives "active"; Active to Background gives "resign" then
    // "background"; back to Active gives "foreground" then "active"; the repeated Active adds
    // nothing.
    app.setApplicationState(S::Active);
    app.setApplicationState(S::Background);
    // Delivered while in Background, so the recorded state number is Background's.
    app.didReceiveRemoteNotification({{"href", "http://h/a.html"}});
    app.setApplicationState(S::Active);
    app.setApplicationState(S::Active);
    app.didReceiveRemoteNotification({{"href", "b"}});
    // The explicit length 2 keeps the 0x01 and 0xab bytes exact.
    app.didRegisterForRemoteNotifications(QByteArray("\x01\xab", 2));
    EXPECT_EQ(d->calls, (QStringList{"active", "resign", "background",
                                     QString("push:http://h/a.html:%1").arg(int(S::Background)),
                                     "foreground", "active", QString("push:b:%1").arg(int(S::Active)),
                                     "token:01ab"}));
}

TEST(Application, LinksFromTheCommandLineAndMainWindow) {
    auto owned = std::make_unique<Recorder>();
    Recorder* d = owned.get();
    ui::Application app(std::move(owned));
    // Of the four arguments only the two link arguments are kept, in their order; the flag and the
    // plain word are dropped.
    EXPECT_EQ(ui::Application::linksIn({"--flag", "mirvale://previous", "plain", "mirvaley://webView?a&b"}),
              (QStringList{"mirvale://previous", "mirvaley://webView?a&b"}));
    // Returns how many links were handed on: "x" is not a link, so one.
    EXPECT_EQ(app.openURLsFromArguments({"x", "mirvale://previous"}), 1);
    EXPECT_EQ(d->calls, QStringList{"open:mirvale://previous"});
    EXPECT_FALSE(app.openURL(QUrl("other://x")));

    ui::Window key;
    key.makeKeyAndVisible();
    // With the delegate's window still null, the key window is the main window.
    EXPECT_EQ(ui::Application::mainWindow(), &key);
    ui::Window own;
    d->own = &own;
    EXPECT_EQ(ui::Application::mainWindow(), &own);
}

TEST(Application, StateFollowsTheKeyWindow) {
    auto owned = std::make_unique<Recorder>();
    Recorder* d = owned.get();
    ui::Application app(std::move(owned));
    ui::Window window;
    window.makeKeyAndVisible();
    // Drops the calls made while the window became key, so the list starts at the activation
    // below.
    d->calls.clear();
    QEvent activate(QEvent::WindowActivate);
    // Activation gives Active, deactivation Inactive, hiding Background, and showing plus
    // activating goes back through foreground to active.
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window, &deactivate);
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Inactive);
    window.hide();
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Background);
    window.show();
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_EQ(d->calls, (QStringList{"active", "resign", "background", "foreground", "active"}));
}

// Gives each test its own temporary device and data folders, so server names do not clash between
// tests.
class InstanceChannelTest : public testsupport::TempDataFolder {};

TEST_F(InstanceChannelTest, SecondLaunchHandsItsLinksToTheRunningInstance) {
    // The name comes from the folder path: "/./" on the end gives the same name, and another
    // folder a different one.
    const QString name = ui::InstanceChannel::serverNameFor(deviceDir());
    EXPECT_EQ(name, ui::InstanceChannel::serverNameFor(deviceDir() + "/./"));
    EXPECT_NE(name, ui::InstanceChannel::serverNameFor(dataDir()));

    // Nobody listens yet: the launch goes ahead.
    EXPECT_FALSE(ui::InstanceChannel::forward(name, {"mirvale://previous"}, 200));

    ui::InstanceChannel running;
    ASSERT_TRUE(running.listen(name));
    QList<QStringList> received;
    QObject::connect(&running, &ui::InstanceChannel::linksReceived,
                     [&](const QStringList& links) { received << links; });

    // The second process blocks on its socket, so it runs off this thread here.
    // The test program's bound, not the app's 3 s: a busy machine is slow to answer.
    auto second = std::async(std::launch::async, [name] {
        return ui::InstanceChannel::forward(name, {"mirvale://webView?x&y", "mirvale://previous"},
                                            testsupport::kProcessBoundMs);
    });
    // Polls the future without blocking, and fails if the bound passes first.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(second.get());
    // Both links arrive in one signal, in the order sent.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], (QStringList{"mirvale://webView?x&y", "mirvale://previous"}));
}

TEST_F(InstanceChannelTest, ALaterListenLeavesALiveInstanceItsSocketAndReplacesADeadOnes) {
    const QString name = ui::InstanceChannel::serverNameFor(deviceDir());
    {
        ui::InstanceChannel running;
        ASSERT_TRUE(running.listen(name));
        QStringList received;
        QObject::connect(&running, &ui::InstanceChannel::linksReceived,
                         [&](const QStringList& links) { received += links; });
        ui::InstanceChannel late;
        // A second listen on a live name fails, and the forward below still reaches the first
        // channel.
        EXPECT_FALSE(late.listen(name));
        auto second = std::async(std::launch::async, [name] {
            return ui::InstanceChannel::forward(name, {"mirvale://previous"}, testsupport::kProcessBoundMs);
        });
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(second.get());
        EXPECT_EQ(received, QStringList{"mirvale://previous"});
    }
    // What an instance that died leaves behind: a file nobody answers on.
    QFile left(name);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    // No one answers on the file, so forward fails; listen then takes the name over.
    EXPECT_FALSE(ui::InstanceChannel::forward(name, {}, 200));
    ui::InstanceChannel next;
    EXPECT_TRUE(next.listen(name));
}

// A window that counts its paints; `duringPaint` runs inside each paint.
class PaintCounter : public QWidget {
public:
    // Counts paintEvent calls, raised before duringPaint runs, so the hook sees the current
    // paint's number.
    int paints = 0;
    std::function<void()> duringPaint;

protected:
    // Fills white so each paint draws something before the hook runs.
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
        if (duringPaint) duringPaint();
    }
};

TEST(FirstFrame, WorkWaitsForTheFirstPaintOrTheFallbackAndDiesWithItsContext) {
    {
        PaintCounter window;
        window.resize(100, 100);
        int paintsBeforeWork = -1;
        QStringList order;
        // What the frame started (a timer due at once) comes before the work.
        window.duringPaint = [&] {
            // Only during the first paint, queues a zero-delay timer on the window; it must come
            // before the work in order.
            if (window.paints == 1) QTimer::singleShot(0, &window, [&] { order << "timer of the frame"; });
        };
        // The 60000 ms fallback cannot fire during the test, so only a paint can start the work
        // here.
        ui::FirstFrame::after(&window, [&] {
            paintsBeforeWork = window.paints;
            order << "work";
        }, 60000);
        // Before show, no paint has happened, so pending events do not run the work.
        QCoreApplication::processEvents();
        EXPECT_EQ(paintsBeforeWork, -1);  // nothing painted yet
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return paintsBeforeWork != -1; }));
        // The work ran after exactly one paint.
        EXPECT_EQ(paintsBeforeWork, 1);
        EXPECT_EQ(order, (QStringList{"timer of the frame", "work"}));
    }
    {
        // No window paints: the fallback runs the work, once.
        QObject context;
        int runs = 0;
        // The context is a plain QObject that never paints, so the 10 ms fallback runs the work
        // once; a later paint of another window does not run it again.
        ui::FirstFrame::after(&context, [&] { ++runs; }, 10);
        ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }));
        PaintCounter window;
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.paints > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
    }
    {
        int runs = 0;
        auto* context = new QObject;
        ui::FirstFrame::after(context, [&] { ++runs; }, 60000);
        // Deleting the context before any paint means the work never runs, even once a window
        // paints.
        delete context;
        PaintCounter window;
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.paints > 0; }));
        QCoreApplication::processEvents();  // where the work would have been queued
        EXPECT_EQ(runs, 0);
    }
}

// soon runs work on the next event-loop turn unless a launch frame is pending, in which case it
// waits for that first paint; once the frame is past, soon returns to the next turn.
TEST(FirstFrame, SoonWaitsForTheLaunchFrameOnlyWhileItIsStillToCome) {
    QObject context;
    int runs = 0;
    // Requires that no earlier test left a launch frame pending.
    ASSERT_FALSE(ui::FirstFrame::isLaunchFramePending());
    ui::FirstFrame::soon(&context, [&] { ++runs; });  // no launch: the next turn
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }));

    ui::FirstFrame::awaitLaunchFrame();
    EXPECT_TRUE(ui::FirstFrame::isLaunchFramePending());
    int paintsBeforeWork = -1;
    PaintCounter window;
    window.resize(100, 100);
    ui::FirstFrame::soon(&context, [&] { paintsBeforeWork = window.paints; });
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsBeforeWork, -1);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return paintsBeforeWork != -1; }));
    EXPECT_EQ(paintsBeforeWork, 1);
    // Polled, because the pending flag may clear only after the work has run.
    ASSERT_TRUE(testsupport::waitUntil([] { return !ui::FirstFrame::isLaunchFramePending(); }));

    ui::FirstFrame::soon(&context, [&] { ++runs; });  // the launch frame is past
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 2; }));
}

}  // namespace
