// The app quits cleanly while the requests of its start are still queued:
// the signed-in doctor's start sends its record refresh and opens chat, and
// the probe ends the event loop at the first painted frame, before they finish.
// Asked to end by a signal, it quits as it does when its window is closed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <csignal>

#include "backend/Client.h"
#include "records/RecordAccessRules.h"
#include "setup/AppSettings.h"
#include "shell/VARQAPPContext.h"
#include "support/DemoService.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace {

class AppExit : public testsupport::TempDataFolder {
protected:
    static QString binary(const char* path) { return QStringLiteral(MIRVALE_BINARY_DIR) + "/" + path; }

    bool seedAndSignIn() {
        if (const QString failure = testsupport::copyDemoService(dataDir()); !failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return false;
        }
        mirvale::AppSettings settings = mirvale::AppSettings::forFolders(dataDir(), deviceDir());
        mirvale::AppSettings::setCurrent(settings);
        mirvale::RecordAccessRules::install();
        if (const auto e = backend::Client::setApplicationId(settings.applicationId, settings.clientKey, dataDir(),
                                                             deviceDir())) {
            ADD_FAILURE() << e.localizedDescription.toStdString();
            return false;
        }
        bool stored = false, done = false;
        backend::Client::defaultClient()->logInWithUsername(
            "13800000001", "demo1234", [&](const backend::ObjectPtr& user, const backend::Error& e) {
                if (!user) {
                    ADD_FAILURE() << "sign-in: " << e.localizedDescription.toStdString();
                    done = true;
                    return;
                }
                auto& context = mirvale::VARQAPPContext::sharedAppContext();
                context.currentUser();  // takes the signed-in user from the client
                context.syncUserInformationFromNetwork([&](bool ok) {
                    stored = ok;
                    done = true;
                });
            });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        backend::Client::defaultClient()->waitForIdle();
        backend::Client::setDefaultClient(nullptr);
        return stored;
    }
};

TEST_F(AppExit, QuitsWhileStartRequestsAreQueued) {
    ASSERT_TRUE(seedAndSignIn());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MIRVALE_PROBE_FIRST_PAINT", "1");
    // A few launches: how far the start got when the loop ends varies.
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(binary("app/mirvale"), {"--data", dataDir(), "--device", deviceDir()});
        ASSERT_TRUE(app.waitForStarted(testsupport::kProcessBoundMs));
        const bool finished = app.waitForFinished(testsupport::kProcessBoundMs);
        if (!finished) {
            app.kill();
            EXPECT_TRUE(app.waitForFinished(testsupport::kProcessBoundMs)) << "the app outlived SIGKILL";
        }
        ASSERT_TRUE(finished) << "the app did not exit";
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(out.contains("first-paint-ns")) << out.toStdString();
        // The main state's first frame needs neither the web engine, the camera nor the network.
        EXPECT_TRUE(out.contains("deferred-libraries-mapped none")) << out.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << err.toStdString();
        // Timers and threads are stopped by their own thread while the application exists.
        EXPECT_FALSE(err.contains("Timers cannot be stopped from another thread")) << err.toStdString();
        EXPECT_FALSE(err.contains("QThread: Destroyed while thread")) << err.toStdString();
    }
}

// SIGTERM and SIGINT end the app the way closing its window does: it exits
// with 0, having done what quitting does, such as stopping its realtime
// clients (their sessions are closed in the service, not left open by a
// process that is gone).
TEST_F(AppExit, TermAndInterruptQuitAsClosingTheWindowDoes) {
    ASSERT_TRUE(seedAndSignIn());
    const auto openSessionsOf = [&](qint64 pid) {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(testsupport::kProcessBoundMs);
        SQLite::Statement count(db, "SELECT COUNT(*) FROM rt_sessions WHERE pid = ? AND state = 'open'");
        count.bind(1, static_cast<int64_t>(pid));
        return count.executeStep() ? count.getColumn(0).getInt() : -1;
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const int which : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(which);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(binary("app/mirvale"), {"--data", dataDir(), "--device", deviceDir()});
        ASSERT_TRUE(app.waitForStarted(testsupport::kProcessBoundMs));
        const qint64 pid = app.processId();
        // Signed in to chat: a session of this process is open.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app.state() == QProcess::NotRunning || openSessionsOf(pid) > 0; }, 60000));
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(pid), which), 0);
        const bool finished = app.waitForFinished(testsupport::kProcessBoundMs);
        if (!finished) {
            app.kill();
            EXPECT_TRUE(app.waitForFinished(testsupport::kProcessBoundMs)) << "the app outlived SIGKILL";
        }
        ASSERT_TRUE(finished) << "the app did not exit";
        const std::string err = app.readAllStandardError().toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(app.exitCode(), 0) << err;
        EXPECT_EQ(openSessionsOf(pid), 0);
    }
}

}  // namespace
