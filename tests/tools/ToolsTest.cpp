// The command-line tools as a person runs them.
#include <QProcess>

#include <gtest/gtest.h>

#include "support/TempDataFolder.h"

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun runTool(const QString& relativePath, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/" + relativePath, arguments);
    EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class ToolsTest : public testsupport::TempDataFolder {};

TEST_F(ToolsTest, ScreensLauncherSaysWhatItKnows) {
    const ToolRun list = runTool("tools/screens/mirvale-screens", {"--list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_FALSE(list.out.trimmed().isEmpty());

    const ToolRun unknown = runTool("tools/screens/mirvale-screens",
                                {"--screen", "NoSuchScreen", "--data", dataDir()});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("no screen named 'NoSuchScreen'")) << unknown.err.toStdString();

    const ToolRun bare = runTool("tools/screens/mirvale-screens", {});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.err.contains("usage:"));
}

TEST_F(ToolsTest, AdminRejectsUnknownCommands) {
    const ToolRun bad = runTool("tools/admin/mirvale-admin", {"--data", dataDir(), "frobnicate"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("unknown command 'frobnicate'"));

    const ToolRun paths = runTool("tools/admin/mirvale-admin", {"--data", dataDir(), "paths"});
    EXPECT_EQ(paths.exitCode, 0);
    EXPECT_TRUE(paths.out.contains(dataDir()));
}
