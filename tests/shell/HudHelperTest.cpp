/*
 * Checks the shared HUD helper that puts progress overlays on a view or on a registered window.
 * The helper is a singleton, so the fixture resets process state on both ends and hands the helper
 * a shown window holding a child view; the manual clock then drives auto-hide and delayed hides.
 * Each test reads the overlays back through ProgressHud::allHudsForView and watches them with
 * QPointer, since a hidden overlay may be deleted.
 */
#include <QPointer>

#include <gtest/gtest.h>

#include "shell/HudHelper.h"
#include "support/ProcessReset.h"
#include "ui/Image.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::HudHelper;
using ui::ProgressHud;

namespace {

struct HudHelperFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    QWidget* screen = new QWidget(&window);
    HudHelper& hud = HudHelper::getInstance();

    HudHelperFixture() {
        testsupport::resetProcessState();
        // The child view sits 64 points down the window, so screen overlays and window overlays
        // have different hosts.
        screen->setGeometry(0, 64, 375, 554);
        window.show();
        hud.setWindow(&window);
    }
    ~HudHelperFixture() override { testsupport::resetProcessState(); }
};

}  // namespace

// An image always gives a custom-view overlay, whatever the spinner flag; without an image, the
// flag chooses between a spinner and text only.
TEST_F(HudHelperFixture, KindFollowsImageAndSpinnerFlag) {
    const QImage image = ui::Image::named("icon_182");
    struct Case {
        const char* name;
        QImage image;
        bool spinner;
        ProgressHud::Mode mode;
    } cases[] = {
        {"spinner", QImage(), true, ProgressHud::Mode::Indeterminate},
        {"text only", QImage(), false, ProgressHud::Mode::Text},
        {"image beats spinner", image, true, ProgressHud::Mode::CustomView},
        {"image without spinner", image, false, ProgressHud::Mode::CustomView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* shown = hud.showHudOnView(screen, "登录成功", c.image, c.spinner, 0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->mode(), c.mode);
        // The caption is the details text; the main label stays empty.
        EXPECT_EQ(shown->detailsLabelText(), "登录成功");
        EXPECT_TRUE(shown->labelText().isEmpty());
        EXPECT_EQ(shown->isSpinning(), c.mode == ProgressHud::Mode::Indeterminate);
    }
    // Each call replaced the previous overlay, so four shows leave just one.
    EXPECT_EQ(ProgressHud::allHudsForView(screen).size(), 1);
}

TEST_F(HudHelperFixture, NewOverlayReplacesTheOldOneAtOnceAndRunsItsBlock) {
    int blockRuns = 0;
    QPointer<ProgressHud> first =
        hud.showHudOnView(screen, QString(), QImage(), true, [&] { ++blockRuns; }, 5);
    ASSERT_TRUE(first);
    auto* second = hud.showHudOnView(screen, "手机号码格式不正确", 1);
    // Showing the second overlay hides the first at once rather than waiting out its 5 seconds.
    EXPECT_EQ(blockRuns, 1);  // the replaced overlay hid, so its block ran
    EXPECT_TRUE(!first || first->isHiding());
    EXPECT_EQ(ProgressHud::allHudsForView(screen), QList<ProgressHud*>{second});
    EXPECT_EQ(second->mode(), ProgressHud::Mode::Text);
    // Ten seconds is past both timers, and the first block still counts one run.
    time.advanceSeconds(10);
    EXPECT_EQ(blockRuns, 1);  // never twice
}

TEST_F(HudHelperFixture, AutoHideTimesAndZeroMeansStay) {
    // This overlay auto-hides after 0.5 s on the window; the 0 given for the screen overlay means
    // no auto-hide.
    QPointer<ProgressHud> timed = hud.showHudOnWindow("获取信息失败", QImage(), true, 0.5);
    QPointer<ProgressHud> staying = hud.showHudOnView(screen, QString(), QImage(), true, 0);
    // The hide must fall between 0.49 and 0.51 seconds.
    time.advanceSeconds(0.49);
    EXPECT_TRUE(timed && !timed->isHiding());
    time.advanceSeconds(0.02);
    EXPECT_TRUE(!timed || timed->isHiding());
    time.advanceSeconds(60);
    ASSERT_TRUE(staying);
    EXPECT_FALSE(staying->isHiding());
    // An overlay with no timer goes away only when it is hidden explicitly.
    hud.hideHudInView(screen);
    EXPECT_TRUE(!staying || staying->isHiding());
}

TEST_F(HudHelperFixture, WindowAndScreenOverlaysAreIndependent) {
    hud.showHudOnView(screen, "正在加载", QImage(), true, 0);
    hud.showHudOnWindow(QString(), QImage(), true, 0);
    EXPECT_EQ(ProgressHud::allHudsForView(screen).size(), 1);
    EXPECT_EQ(ProgressHud::allHudsForView(&window).size(), 1);
    // Hiding in the window leaves the screen's overlay in place.
    hud.hideHudInWindow();
    EXPECT_TRUE(ProgressHud::allHudsForView(&window).isEmpty());
    EXPECT_EQ(ProgressHud::allHudsForView(screen).size(), 1);
}

TEST_F(HudHelperFixture, DelayedHideAndAutoTimeDefaults) {
    // showAutoTimeHudOnView gives a text overlay that hides after kAutoHideSeconds.
    QPointer<ProgressHud> shown = hud.showAutoTimeHudOnView(screen, "已保存");
    EXPECT_EQ(shown->mode(), ProgressHud::Mode::Text);
    time.advanceSeconds(HudHelper::kAutoHideSeconds - 0.01);
    EXPECT_FALSE(shown->isHiding());
    time.advanceSeconds(0.02);
    EXPECT_TRUE(!shown || shown->isHiding());

    QPointer<ProgressHud> later = hud.showHudOnView(screen, QString(), QImage(), true, 0);
    // With a delayed hide of 2 seconds, the overlay is still showing at 1.9 and hiding by 2.1.
    hud.hideHudInView(screen, 2.0);
    time.advanceSeconds(1.9);
    EXPECT_TRUE(later && !later->isHiding());
    time.advanceSeconds(0.2);
    EXPECT_TRUE(!later || later->isHiding());
}

TEST_F(HudHelperFixture, NothingHappensWithoutAView) {
    // A null view yields no overlay.
    EXPECT_EQ(hud.showHudOnView(nullptr, "x", QImage(), true, 0), nullptr);
    hud.setWindow(nullptr);
    // No application window in this test program.
    EXPECT_EQ(hud.showHudOnWindow("x", 1), nullptr);
    hud.hideHudInWindow();
}
