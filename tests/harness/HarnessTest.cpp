#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/Screenshot.h"
#include "support/TempDataFolder.h"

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
