// The launcher opens the chat component's screens on sample conversations and
// saves their screenshots: the list with badges, and a chat with text and
// image messages from two people.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/Screenshot.h"
#include "support/TempDataFolder.h"

namespace {

class ChatScreens : public testsupport::TempDataFolder {
protected:
    QImage shoot(const QString& screen) {
        const QString shot = testsupport::screenshotDir() + "/screens_" + screen + ".png";
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/screens/mirvale-screens",
                      {"--screen", screen, "--data", dataDir(), "--device", deviceDir(), "--shot", shot});
        EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(err.contains("chat sample")) << err.toStdString();
        return QImage(shot);
    }
    static int countColour(const QImage& image, QRect area, const std::function<bool(QColor)>& match) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (match(image.pixelColor(x, y))) ++n;
        return n;
    }
};

bool badgeRed(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

TEST_F(ChatScreens, TheListShowsThreeConversationsWithAvatarsAndBadges) {
    const QImage image = shoot("ConversationListController");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(375, 667));
    EXPECT_EQ(image.pixelColor(5, 30), QColor(76, 155, 255));  // the bar
    // Three rows of 68 points under the bar, each with a red badge by its avatar; none below.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_GT(countColour(image, QRect(40, 64 + row * 68, 30, 25), badgeRed), 20);
    }
    EXPECT_EQ(countColour(image, QRect(40, 64 + 3 * 68, 30, 25), badgeRed), 0);
    EXPECT_EQ(image.pixelColor(14, 64 + 14), QColor(240, 140, 60));  // the first peer's avatar
}

TEST_F(ChatScreens, TheConversationShowsBubblesOfBothPeopleAndAPicture) {
    const QImage image = shoot("ConversationViewController");
    ASSERT_FALSE(image.isNull());
    auto green = [](QColor c) { return c.green() > 200 && c.red() < 200 && c.blue() < 150; };
    auto white = [](QColor c) { return c == QColor(Qt::white); };
    // Own green bubbles on the right, the patient's white ones on the left.
    EXPECT_GT(countColour(image, QRect(200, 64, 120, 540), green), 2000);
    EXPECT_EQ(countColour(image, QRect(0, 64, 60, 540), green), 0);
    EXPECT_GT(countColour(image, QRect(60, 64, 100, 540), white), 2000);
    // The chart's red and blue lines, loaded into an image bubble.
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 120 && c.blue() < 120; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 120 && c.green() < 160; };
    EXPECT_GT(countColour(image, QRect(60, 64, 160, 540), red), 20);
    EXPECT_GT(countColour(image, QRect(60, 64, 160, 540), blue), 20);
}

}  // namespace
