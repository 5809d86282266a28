// Two launches on one device folder: the second hands its link to the first
// and leaves with status 0; a launch on another folder runs on its own.
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "ui/InstanceChannel.h"

namespace {

class SingleInstance : public testsupport::TempDataFolder {
protected:
    QString app() const { return QStringLiteral(MIRVALE_BINARY_DIR) + "/app/mirvale"; }
    void start(QProcess& p, const QString& device, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(app(), QStringList{"--data", dataDir(), "--device", device} + extra);
        ASSERT_TRUE(p.waitForStarted(testsupport::kProcessBoundMs));
    }
    // Whether the instance on `device` answers on its socket: it does once it
    // has taken it, which a busy machine may take a while to do.
    static bool answers(QProcess& p, const QString& device) {
        const QString name = ui::InstanceChannel::serverNameFor(device);
        bool listening = false;
        testsupport::waitUntil([&] {
            QLocalSocket probe;
            probe.connectToServer(name);
            listening = probe.waitForConnected(200);
            return listening || p.state() != QProcess::Running;
        });
        return listening;
    }
    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(testsupport::kProcessBoundMs)) {
            p.kill();
            EXPECT_TRUE(p.waitForFinished(testsupport::kProcessBoundMs)) << "the app outlived SIGKILL";
        }
    }
};

TEST_F(SingleInstance, SecondLaunchForwardsAndExits) {
    QProcess first;
    start(first, deviceDir());
    ASSERT_TRUE(answers(first, deviceDir()));
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    start(second, deviceDir(), {"mirvale://previous"});
    EXPECT_TRUE(second.waitForFinished(testsupport::kProcessBoundMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Keeps running, a window of its own: it answers on its own socket.
    const QString otherDevice = rootDir() + "/other-device";
    ASSERT_TRUE(QDir().mkpath(otherDevice));
    QProcess other;
    start(other, otherDevice);
    EXPECT_TRUE(answers(other, otherDevice));
    EXPECT_EQ(other.state(), QProcess::Running);
    stop(other);
    stop(first);
}

}  // namespace
