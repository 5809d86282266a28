// The launcher opens the shell's screens by class name, and the app itself
// starts on a folder nobody has set up.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/DemoService.h"
#include "support/Screenshot.h"
#include "support/TempDataFolder.h"

namespace {

class ShellScreens : public testsupport::TempDataFolder {
protected:
    int run(const QString& program, const QStringList& args, const QMap<QString, QString>& extra = {},
            QString* output = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIRVALE_BINARY_DIR) + program, args);
        EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs));
        if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        return process.exitCode();
    }

    // The launcher's shot of `screen` with the demo doctor signed in (null
    // when the launcher failed; run() says why).
    QImage signedInShot(const QString& screen) {
        const QString shot = testsupport::screenshotDir() + "/screens_" + screen + "_signed_in.png";
        if (run("/tools/screens/mirvale-screens",
                {"--screen", screen, "--data", dataDir(), "--device", deviceDir(), "--sign-in", "13800000001",
                 "--shot", shot},
                {{"MIRVALE_SIGN_IN_PASSWORD", "demo1234"}}) != 0)
            return {};
        return QImage(shot);
    }
};

TEST_F(ShellScreens, EachOpensByClassNameOnAFreshFolder) {
    const QColor blue(76, 155, 255);
    struct Case {
        const char* name;
        bool tabBar;
        QColor screen;
    } cases[] = {{"VARQBaseViewController", false, QColor(238, 238, 238)},
                 {"VARQNavigationController", false, QColor(238, 238, 238)},
                 // The first tab is the conversation list, empty before a chat sign-in.
                 {"VARQTabbarController", true, QColor(Qt::white)},
                 {"RPatientListController", false, QColor(238, 238, 238)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shot = testsupport::screenshotDir() + "/screens_" + c.name + ".png";
        ASSERT_EQ(run("/tools/screens/mirvale-screens",
                      {"--screen", c.name, "--data", dataDir(), "--device", deviceDir(), "--shot", shot}),
                  0);
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(5, 10), blue);                    // the brand bar
        EXPECT_EQ(image.pixelColor(187, 300), c.screen);  // the screen's background
        if (c.tabBar) {
            EXPECT_EQ(image.pixelColor(5, image.height() - 3), QColor(Qt::white));
        }
    }
}

// MIRVALE_SCREEN_SIZE is taken only when it is "WxH" and nothing else, line
// breaks included; any other value leaves the phone's own size.
TEST_F(ShellScreens, AScreenSizeIsTakenOnlyWhenItIsWholeAndNothingElse) {
    const struct {
        const char* value;
        QSize size;
    } cases[] = {{"320x568", {320, 568}}, {"320x568\n", {375, 667}}, {"\n320x568", {375, 667}}, {"320x568\n\n", {375, 667}}};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.value).replace('\n', "\\n").toStdString());
        const QString shot = rootDir() + QStringLiteral("/size_%1.png").arg(i++);
        ASSERT_EQ(run("/tools/screens/mirvale-screens",
                      {"--screen", "VARQBaseViewController", "--data", dataDir(), "--device", deviceDir(), "--shot", shot},
                      {{"MIRVALE_SCREEN_SIZE", QString::fromUtf8(c.value)}}),
                  0);
        EXPECT_EQ(QImage(shot).size(), c.size);
    }
}

TEST_F(ShellScreens, TheAppSetsUpAFreshServiceFolderOnItsFirstStart) {
    const QString data = rootDir() + "/never-initialised";
    QString output;
    ASSERT_EQ(run("/app/mirvale", {"--data", data, "--device", deviceDir()}, {{"MIRVALE_PROBE_FIRST_PAINT", "1"}},
                  &output),
              0);
    EXPECT_TRUE(output.contains("first-paint-ns"));
    EXPECT_TRUE(output.contains("webengine-loaded 0"));
    EXPECT_TRUE(QFile::exists(data + "/service.db"));
    for (const char* page : {"consultingrules.html", "appointmentrules.html", "apply.html"})
        EXPECT_TRUE(QFile::exists(data + "/web/" + page)) << page;
    // The operator tool sees an initialised service with its catalogues.
    ASSERT_EQ(run("/tools/admin/mirvale-admin", {"--data", data, "init"}, {}, &output), 0);
    EXPECT_TRUE(output.contains("already initialised"));
}

}  // namespace

namespace {

// The listed screens are shared out among a few tests, each launching every
// eighth one, so that each keeps well inside a test's time limit in a slow
// (sanitizer) build on a busy machine (a launch there costs a second of a
// core), and they can run side by side.
class EveryListedScreen : public ShellScreens, public ::testing::WithParamInterface<int> {
public:
    static constexpr int kShares = 8;
};

TEST_P(EveryListedScreen, OpensAndIsDrawn) {
    QString listing;
    ASSERT_EQ(run("/tools/screens/mirvale-screens", {"--list"}, {}, &listing), 0);
    QStringList names;
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 0, 0, QString::SectionSkipEmpty);
    ASSERT_GT(names.size(), GetParam());
    for (qsizetype i = GetParam(); i < names.size(); i += EveryListedScreen::kShares) {
        const QString& name = names[i];
        SCOPED_TRACE(name.toStdString());
        const QString shot = rootDir() + "/every_" + name + ".png";
        ASSERT_EQ(run("/tools/screens/mirvale-screens",
                      {"--screen", name, "--data", dataDir(), "--device", deviceDir(), "--shot", shot}),
                  0);
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(375, 667));
        // Something was drawn: the picture is not one flat colour.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied);
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, EveryListedScreen, ::testing::Range(0, EveryListedScreen::kShares));

}  // namespace

namespace {

// With a demo doctor signed in, the patients tab shows the demo group's
// patients, a red dot on the flagged one; a wrong password opens nothing.
TEST_F(ShellScreens, PatientsTabSignedInShowsTheDemoGroup) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    ASSERT_EQ(run("/tools/admin/mirvale-admin", {"--data", dataDir(), "flag-new", "13900000001"}), 0);
    const QImage image = signedInShot("RPatientListController");
    ASSERT_FALSE(image.isNull());
    // The first patient's header (64 to 134) is white with its red dot at the right.
    EXPECT_EQ(image.pixelColor(187, 70), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(351, 99), QColor(255, 0, 0));

    QProcess wrong;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MIRVALE_SIGN_IN_PASSWORD", "wrong-one");
    wrong.setProcessEnvironment(env);
    wrong.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/screens/mirvale-screens",
                {"--screen", "RPatientListController", "--data", dataDir(), "--device", rootDir() + "/other",
                 "--sign-in", "13800000001", "--shot", rootDir() + "/wrong.png"});
    ASSERT_TRUE(wrong.waitForFinished(testsupport::kProcessBoundMs));
    EXPECT_EQ(wrong.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(rootDir() + "/wrong.png"));
}


// A sign-in in the launcher opens the doctor's chat as the app's own sign-in
// does: the conversation list shows the demo doctor's conversations.
TEST_F(ShellScreens, ASignInOpensTheChatAsInTheApp) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    const QImage image = signedInShot("VARQTabbarController");
    ASSERT_FALSE(image.isNull());
    // Three rows of 68 points under the bar, each with its avatar's grey square; none below.
    for (int row = 0; row < 3; ++row) EXPECT_NE(image.pixelColor(30, 64 + 34 + row * 68), QColor(Qt::white)) << row;
    EXPECT_EQ(image.pixelColor(30, 64 + 34 + 3 * 68), QColor(Qt::white));
}

}  // namespace
