// Two launches on one device folder: the second hands its link to the first
// and leaves with status 0; a launch on another folder runs on its own.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include "support/TempDataFolder.h"

namespace {

class SingleInstance : public testsupport::TempDataFolder {
protected:
    QString app() const { return QStringLiteral(MIRVALE_BINARY_DIR) + "/app/mirvale"; }
    void start(QProcess& p, const QString& device, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(app(), QStringList{"--data", dataDir(), "--device", device} + extra);
        ASSERT_TRUE(p.waitForStarted(10000));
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
    // Give the first instance time to take its socket.
    for (int i = 0; i < 50 && first.state() == QProcess::Running; ++i) QThread::msleep(100);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    start(second, deviceDir(), {"mirvale://previous"});
    EXPECT_TRUE(second.waitForFinished(10000));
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
