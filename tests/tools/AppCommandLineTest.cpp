// The app asked for its usage, or given an option it does not take, answers
// and leaves before it starts: it makes none of its default folders.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"

namespace {

class AppCommandLine : public ::testing::Test {
protected:
    // The app run with `arguments`, its home and data folders in a folder of
    // the test's own, none of its settings in the environment.
    void run(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"MIRVALE_DATA", "MIRVALE_DEVICE", "MIRVALE_WEB_HOST", "MIRVALE_APP_ID",
                                 "MIRVALE_CLIENT_KEY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/app/mirvale", arguments);
        ASSERT_TRUE(process.waitForStarted(testsupport::kProcessBoundMs));
        // A launch that starts the app does not end by itself.
        if (!process.waitForFinished(testsupport::kProcessBoundMs)) {
            process.kill();
            EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << "the app outlived SIGKILL";
            ADD_FAILURE() << "the app kept running";
        }
    }
    QStringList madeInHome() const {
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QProcess process;
};

TEST_F(AppCommandLine, HelpPrintsTheUsageAndMakesNoFolder) {
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        run({word});
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith("usage: mirvale")) << out.toStdString();
        for (const char* name : {"--data", "--device", "--web-host", "--app-id", "--client-key", "MIRVALE_DATA",
                                 "MIRVALE_DEVICE"})
            EXPECT_TRUE(out.contains(name)) << name;
        // The default folders it names are under the home, and not there.
        EXPECT_TRUE(out.contains(home.path() + "/.local/share/mirvale/service")) << out.toStdString();
        EXPECT_EQ(madeInHome(), QStringList());
    }
}

TEST_F(AppCommandLine, AnUnknownOptionIsRefusedInOneLine) {
    for (const char* word : {"--version", "-x", "--device"}) {
        SCOPED_TRACE(word);
        run({word});
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith("mirvale: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(word))) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
        EXPECT_EQ(madeInHome(), QStringList());
    }
}

}  // namespace
