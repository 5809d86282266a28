// The launcher opens the toolkit's sample (a table in a navigation stack
// inside the tab bar) and saves its screenshot.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/Screenshot.h"
#include "support/TempDataFolder.h"

namespace {

class ToolkitSampleScreen : public testsupport::TempDataFolder {};

TEST_F(ToolkitSampleScreen, OpensAndSavesItsScreenshot) {
    const QString shot = testsupport::screenshotDir() + "/screens_toolkit_sample.png";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/screens/mirvale-screens",
                  {"--screen", "ToolkitSample", "--data", dataDir(), "--device", deviceDir(), "--shot", shot});
    ASSERT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(375, 667));
    EXPECT_EQ(image.pixelColor(5, 30), QColor(76, 155, 255));          // the bar
    EXPECT_EQ(image.pixelColor(5, image.height() - 3), QColor(Qt::white));  // the tab bar
    EXPECT_EQ(image.pixelColor(200, 64 + 2), QColor(Qt::white));        // the first row
}

}  // namespace
