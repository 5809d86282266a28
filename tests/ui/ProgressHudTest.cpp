#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "support/Screenshot.h"
#include "ui/Image.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

struct HudFixture {
    ui::ManualTimeSource time;
    ui::Window window;
    QWidget* view = new QWidget(&window);
    HudFixture() {
        view->setGeometry(0, 64, 375, 554);
        window.show();
    }
};

TEST(ProgressHud, ReplacingKeepsOneOverlayAndStillRunsTheOldCompletion) {
    HudFixture f;
    QStringList done;
    auto* first = ui::ProgressHud::showHudAddedTo(f.view, true);
    first->setCompletion([&] { done << "first"; });
    auto* second = ui::ProgressHud::showHudAddedTo(f.view, true, /*replaceExisting=*/true);
    second->setMode(ui::ProgressHud::Mode::Text);
    second->setDetailsLabelText("Saved");
    // The replaced overlay goes at once, without waiting for a fade.
    EXPECT_EQ(done, QStringList{"first"});
    EXPECT_EQ(ui::ProgressHud::allHudsForView(f.view), QList<ui::ProgressHud*>{second});

    // Without replacing, overlays pile up.
    auto* third = ui::ProgressHud::showHudAddedTo(f.view, false);
    EXPECT_EQ(ui::ProgressHud::allHudsForView(f.view).size(), 2);
    EXPECT_EQ(ui::ProgressHud::hudForView(f.view), third);
    EXPECT_EQ(ui::ProgressHud::hideAllHudsForView(f.view, false), 2);
    EXPECT_TRUE(ui::ProgressHud::allHudsForView(f.view).isEmpty());
    EXPECT_EQ(done, QStringList{"first"});  // completions run once
}

TEST(ProgressHud, AutoHideWaitsItsTimeThenFadesAndCompletes) {
    HudFixture f;
    int completions = 0;
    QPointer<ui::ProgressHud> hud = ui::ProgressHud::showHudAddedTo(f.view, true);
    hud->setCompletion([&] { ++completions; });
    hud->hide(true, 60.0);
    f.time.advanceSeconds(59.9);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_FALSE(hud->isHiding());
    f.time.advanceSeconds(0.1);
    EXPECT_TRUE(hud->isHiding());
    EXPECT_EQ(completions, 0);  // still fading
    f.time.advanceSeconds(ui::ProgressHud::kFadeSeconds);
    EXPECT_EQ(completions, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hud.isNull());
    f.time.advanceSeconds(10);
    EXPECT_EQ(completions, 1);
}

TEST(ProgressHud, HidingEarlyCancelsTheAutoHide) {
    HudFixture f;
    int completions = 0;
    auto* hud = ui::ProgressHud::showHudAddedTo(f.view, false);
    hud->setCompletion([&] { ++completions; });
    hud->hide(true, 2.0);
    EXPECT_TRUE(ui::ProgressHud::hideHudForView(f.view, false));
    EXPECT_EQ(completions, 1);
    f.time.advanceSeconds(5);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ui::ProgressHud::hideHudForView(f.view, false));
}

TEST(ProgressHud, CoversItsViewAndTakesItsTouches) {
    HudFixture f;
    auto* button = new QPushButton("Under", f.view);
    button->setGeometry(0, 0, 375, 554);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* hud = ui::ProgressHud::showHudAddedTo(f.view, false);
    EXPECT_EQ(hud->geometry(), f.view->rect());
    EXPECT_EQ(f.view->childAt(10, 10), hud);
    QTest::mouseClick(f.view->childAt(100, 100), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks, 0);
    f.view->resize(300, 300);
    EXPECT_EQ(hud->geometry(), f.view->rect());
    EXPECT_TRUE(hud->rect().contains(hud->boxRect()));
    // A window overlay does not touch the view's own.
    ui::ProgressHud::showHudAddedTo(&f.window, false);
    EXPECT_EQ(ui::ProgressHud::hideAllHudsForView(&f.window, false), 1);
    EXPECT_EQ(ui::ProgressHud::allHudsForView(f.view).size(), 1);
    ui::ProgressHud::hideAllHudsForView(f.view, false);
    QTest::mouseClick(f.view->childAt(100, 100), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks, 1);
}

// Once it starts to hide, the overlay takes no press: one during its fade
// reaches what it covers, as the window routes it.
TEST(ProgressHud, AFadingOverlayLetsPressesThrough) {
    HudFixture f;
    auto* button = new QPushButton("Under", f.view);
    button->setGeometry(f.view->rect());
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPoint onButton = button->mapTo(&f.window, button->rect().center());
    const auto press = [&] { QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, onButton); };
    ASSERT_NE(f.window.windowHandle(), nullptr);

    QPointer<ui::ProgressHud> hud = ui::ProgressHud::showHudAddedTo(f.view, true);
    f.time.advanceSeconds(ui::ProgressHud::kFadeSeconds / 2);
    press();
    EXPECT_EQ(clicks, 0) << "fading in, it blocks";
    f.time.advanceSeconds(ui::ProgressHud::kFadeSeconds);
    hud->hide(true, 1.0);
    press();
    EXPECT_EQ(clicks, 0) << "shown, with a hide still to come, it blocks";

    f.time.advanceSeconds(1.0 + ui::ProgressHud::kFadeSeconds / 2);
    ASSERT_TRUE(hud && hud->isHiding() && hud->isVisible()) << "mid-fade";
    press();
    EXPECT_EQ(clicks, 1);

    // The same for an overlay that starts its fade at once.
    hud = ui::ProgressHud::showHudAddedTo(f.view, false);
    hud->hide(true);
    ASSERT_TRUE(hud->isVisible());
    press();
    EXPECT_EQ(clicks, 2);
    f.time.advanceSeconds(ui::ProgressHud::kFadeSeconds);
    press();
    EXPECT_EQ(clicks, 3);
}

TEST(ProgressHud, WindowOverlayStaysAboveScreensPresentedLater) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    QStringList log;
    ui::Window window;
    auto* root = new uitest::RecordingScreen("Root", &log);
    window.setRootViewController(root);
    window.show();
    auto* hud = ui::ProgressHud::showHudAddedTo(&window, false);
    root->presentViewController(new uitest::RecordingScreen("Modal", &log), true);
    EXPECT_EQ(window.childAt(window.rect().center()), hud);
    EXPECT_EQ(ui::ProgressHud::hideAllHudsForView(&window, false), 1);
    EXPECT_NE(window.childAt(window.rect().center()), hud);
}

TEST(ProgressHud, FadesInAndOutAsOneBox) {
    HudFixture f;
    auto* hud = ui::ProgressHud::showHudAddedTo(f.view, true);
    hud->setMode(ui::ProgressHud::Mode::Text);
    hud->setDetailsLabelText(QString::fromUtf8("正在加载"));
    const auto boxLightness = [&] {
        const QImage shot = f.window.grab().toImage();
        return shot.pixelColor(hud->mapTo(&f.window, hud->boxRect().topLeft() + QPoint(6, 6))).lightness();
    };
    const double fade = ui::ProgressHud::kFadeSeconds;
    const int start = boxLightness();
    f.time.advanceSeconds(fade / 2);
    const int fadingIn = boxLightness();
    f.time.advanceSeconds(fade);
    const int shown = boxLightness();
    hud->hide(true);
    f.time.advanceSeconds(fade / 2);
    const int fadingOut = boxLightness();
    EXPECT_GT(start, 200);  // nothing drawn yet
    EXPECT_LT(shown, 60);
    for (int midway : {fadingIn, fadingOut}) {
        EXPECT_LT(midway, start);
        EXPECT_GT(midway, shown);
    }
}

struct KindCase {
    const char* name;
    bool image;
    ui::ProgressHud::Mode mode;
    QString details;
    bool spinning;
};

class HudKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(HudKinds, ScreenshotShowsTheKind) {
    HudFixture f;
    const auto& c = GetParam();
    auto* hud = ui::ProgressHud::showHudAddedTo(f.view, false);
    hud->setMode(c.mode);
    if (c.image) hud->setCustomImage(ui::ProgressHud::bundleImage("success.png"));
    hud->setDetailsLabelText(c.details);
    EXPECT_EQ(hud->isSpinning(), c.spinning);
    EXPECT_EQ(hud->accessibleName(), c.details);
    const QString path = testsupport::saveScreenshot(&f.window, QString("ui_hud_") + c.name);
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    // The box is dark where it is drawn, the view around it untouched.
    const QPoint boxCorner = hud->mapTo(&f.window, hud->boxRect().topLeft() + QPoint(6, 6));
    EXPECT_LT(shot.pixelColor(boxCorner).lightness(), 60);
    EXPECT_GT(shot.pixelColor(5, 5).lightness(), 200);
}

INSTANTIATE_TEST_SUITE_P(
    ProgressHud, HudKinds,
    ::testing::Values(KindCase{"spinner", false, ui::ProgressHud::Mode::Indeterminate, "", true},
                      KindCase{"spinner_caption", false, ui::ProgressHud::Mode::Indeterminate,
                               QString::fromUtf8("正在加载"), true},
                      KindCase{"text", false, ui::ProgressHud::Mode::Text,
                               QString::fromUtf8("获取信息失败，请检查网络连接后再试一次"), false},
                      KindCase{"image", true, ui::ProgressHud::Mode::Indeterminate,
                               QString::fromUtf8("保存成功"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(ProgressHud, OffsetMovesTheBoxButKeepsItInsideTheView) {
    HudFixture f;
    auto* hud = ui::ProgressHud::showHudAddedTo(f.view, false);
    hud->setMode(ui::ProgressHud::Mode::Text);
    hud->setDetailsLabelText("Saved");
    const QRect centred = hud->boxRect();
    struct Case {
        QPoint offset;
        QPoint expectedTopLeft;
    } const cases[] = {
        {{0, 100}, centred.topLeft() + QPoint(0, 100)},
        {{-30, -40}, centred.topLeft() + QPoint(-30, -40)},
        {{0, 2000}, {centred.left(), 554 - centred.height()}},
        {{-2000, 0}, {0, centred.top()}},
        {{0, 0}, centred.topLeft()},
    };
    for (const auto& c : cases) {
        hud->setOffset(c.offset);
        EXPECT_EQ(hud->boxRect(), QRect(c.expectedTopLeft, centred.size()))
            << c.offset.x() << "," << c.offset.y();
    }
}

}  // namespace
