// Two launches on one device folder: the second hands its link to the first
// and leaves with status 0; a launch on another folder runs on its own.
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include "support/TempDataFolder.h"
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
        ASSERT_TRUE(p.waitForStarted(60000));
    }
    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

TEST_F(SingleInstance, SecondLaunchForwardsAndExits) {
    QProcess first;
    start(first, deviceDir());
    // The first instance answers on its socket once it has taken it; a busy machine may take a while.
    const QString name = ui::InstanceChannel::serverNameFor(deviceDir());
    QElapsedTimer clock;
    clock.start();
    bool listening = false;
    while (!listening && first.state() == QProcess::Running && clock.elapsed() < 60000) {
        QLocalSocket probe;
        probe.connectToServer(name);
        listening = probe.waitForConnected(200);
        if (!listening) QThread::msleep(50);
    }
    ASSERT_TRUE(listening);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    start(second, deviceDir(), {"mirvale://previous"});
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess other;
    start(other, rootDir() + "/other-device");
    EXPECT_FALSE(other.waitForFinished(1500));  // keeps running: a window of its own
    stop(other);
    stop(first);
}

}  // namespace
