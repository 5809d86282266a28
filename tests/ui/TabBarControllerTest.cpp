/*
 * Drives a two-tab TabBarController inside a window. Each tab is a NavigationController over a
 * RecordingScreen that logs lifecycle events to a shared list, and a manual clock is advanced to
 * carry push and bar animations to their end. The tests cover which tab appears, switching tabs by
 * clicking a bar button, hiding the bar for pushed screens, replacing the tab list, badges, and
 * screenshots whose pixels are sampled at known points.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "support/Screenshot.h"
#include "ui/BarButtonItem.h"
#include "ui/ContainerView.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using uitest::RecordingScreen;

namespace {

const QColor kBrandBlue(76, 155, 255);
const QColor kScreenGrey(238, 238, 238);

// A template image of the test's own: the toolkit brings no images.
QImage glyph() {
    // The image is 50 by 50 pixels at a device pixel ratio of 2, so 25 by 25 logical points, and
    // the black circle fills its middle.
    QImage image(QSize(25, 25) * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(8, 8, 34, 34));
    p.end();
    image.setDevicePixelRatio(2);
    return image;
}

// The tab title doubles as the screen name, so log entries read "One.willAppear" and so on, and
// the title becomes the button's accessible name.
ui::NavigationController* tab(const QString& name, QStringList* log) {
    auto* screen = new RecordingScreen(name, log);
    auto* nav = new ui::NavigationController(screen);
    nav->tabBarItem()->setTitle(name);
    nav->tabBarItem()->setImage(glyph());
    nav->tabBarItem()->setSelectedImage(glyph());
    return nav;
}

// Members are built in the order written and destroyed in reverse, so the clock and the log are
// still there while the window is being destroyed.
struct TabsFixture {
    ui::ManualTimeSource time;
    QStringList log;
    ui::Window window;
    ui::TabBarController* tabs = new ui::TabBarController;

    TabsFixture() {
        // Both tabs exist before the window shows, so only the first, selected by default, logs
        // appear events.
        tabs->setViewControllers({tab("One", &log), tab("Two", &log)});
        tabs->tabBar()->setTintColor(kBrandBlue);
        tabs->tabBar()->setBackgroundImage(ui::Image::imageWithColor(Qt::white));
        window.setRootViewController(tabs);
        window.show();
    }
    // The cast holds because every tab here is made by tab() or is a stack taken from this
    // fixture.
    ui::NavigationController* stack(int i) {
        return static_cast<ui::NavigationController*>(tabs->viewControllers()[i]);
    }
};

TEST(TabBarController, OnlyTheSelectedTabAppearsAndTapsSwitch) {
    TabsFixture f;
    EXPECT_EQ(f.log, (QStringList{"One.willAppear", "One.didAppear"}));
    f.log.clear();
    QWidget* second = f.tabs->tabBar()->buttonAt(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->accessibleName(), "Two");
    static_cast<ui::TabBarButton*>(second)->click();
    EXPECT_EQ(f.tabs->selectedIndex(), 1);
    // The outgoing tab's willDisappear comes first, and each did-event follows both will-events.
    EXPECT_EQ(f.log, (QStringList{"One.willDisappear", "Two.willAppear", "One.didDisappear", "Two.didAppear"}));
    EXPECT_TRUE(f.stack(1)->view()->isVisible());
    EXPECT_FALSE(f.stack(0)->view()->isVisible());
}

TEST(TabBarController, BarHidesForPushedScreensThatAskAndComesBack) {
    TabsFixture f;
    ui::TabBar* bar = f.tabs->tabBar();
    const int shownY = bar->y();
    auto* plain = new RecordingScreen("Plain", &f.log);
    f.stack(0)->pushViewController(plain, true);
    // One second is enough for the push to finish, and after it the plain screen has not hidden
    // the bar.
    f.time.advanceSeconds(1);
    EXPECT_FALSE(f.tabs->isTabBarHidden());

    auto* asking = new RecordingScreen("Asking", &f.log);
    asking->setHidesBottomBarWhenPushed(true);
    f.stack(0)->pushViewController(asking, true);
    // Halfway through kBarSeconds the bar is partway off, lower than where it was shown.
    f.time.advanceSeconds(ui::TabBarController::kBarSeconds / 2);
    EXPECT_GT(bar->y(), shownY);  // sliding away
    f.time.advanceSeconds(1);
    EXPECT_TRUE(f.tabs->isTabBarHidden());
    EXPECT_FALSE(bar->isVisible());
    // With the bar gone, the pushed screen takes the controller's full height minus only the
    // navigation bar.
    EXPECT_EQ(asking->view()->height(), f.tabs->view()->height() - ui::NavigationBar::kHeight);

    // Popping back to a screen that did not ask brings the bar back to its first y.
    f.stack(0)->popViewController(true);
    f.time.advanceSeconds(1);
    EXPECT_FALSE(f.tabs->isTabBarHidden());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->y(), shownY);
}

TEST(TabBarController, ReplacingTabsDropsTheOldStacksAndKeepsTheIndex) {
    TabsFixture f;
    f.tabs->setSelectedIndex(1);
    QPointer<ui::ViewController> oldFirst = f.stack(0);
    // A screen is pushed onto the stack about to be replaced, so its whole stack goes with it.
    // Clearing the log afterwards limits the emptiness check below to the replacement itself.
    f.stack(0)->pushViewController(new RecordingScreen("Deep", &f.log), false);
    f.log.clear();
    f.tabs->setViewControllers({tab("New", &f.log), f.stack(1)});
    EXPECT_EQ(f.tabs->selectedIndex(), 1);
    EXPECT_TRUE(f.log.isEmpty());  // the shown tab did not change
    // Old stacks are released with deleteLater, so the posted deferred deletes are run before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldFirst.isNull());
}

TEST(TabBarController, BadgeIsDrawnAndAnnounced) {
    TabsFixture f;
    f.stack(1)->tabBarItem()->setBadgeValue("3");
    QWidget* button = f.tabs->tabBar()->buttonAt(1);
    // The badge value is announced as the button's accessible description.
    EXPECT_EQ(button->accessibleDescription(), "3");
    const QImage shot = button->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(255, 59, 48)) ++red;
    EXPECT_GT(red, 20);
    // An empty value removes both the badge and its description.
    f.stack(1)->tabBarItem()->setBadgeValue({});
    EXPECT_TRUE(button->accessibleDescription().isEmpty());
}

TEST(TabBarController, SampleStackInsideTheTabBarScreenshot) {
    TabsFixture f;
    // The look the app gives its stacks: brand-blue bar, white title, grey screens.
    for (int i = 0; i < 2; ++i) {
        ui::NavigationBar* bar = f.stack(i)->navigationBar();
        bar->setBarTintColor(kBrandBlue);
        bar->setBackgroundImage(ui::Image::imageWithColor(kBrandBlue));
        bar->setTintColor(Qt::white);
        bar->setTitleTextColor(Qt::white);
    }
    auto* screen = f.stack(0)->topViewController();
    static_cast<ui::ContainerView*>(screen->view())->setBackgroundColor(kScreenGrey);
    screen->navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(glyph(), [] {}));
    f.stack(1)->tabBarItem()->setBadgeValue("5");
    const QString path = testsupport::saveScreenshot(&f.window, "ui_tabbar_navigation");
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    // (5, 30) lies in the navigation bar, (5, 200) in the screen's grey content, and five pixels
    // above the bottom edge lies the white tab bar.
    EXPECT_EQ(shot.pixelColor(5, 30), kBrandBlue);
    EXPECT_EQ(shot.pixelColor(5, 200), kScreenGrey);
    EXPECT_EQ(shot.pixelColor(5, shot.height() - 5), QColor(Qt::white));

    // A pushed screen that asks for the whole height, with the default back button.
    auto* detail = new RecordingScreen("Detail", &f.log);
    detail->setHidesBottomBarWhenPushed(true);
    f.stack(0)->pushViewController(detail, true);
    f.time.advanceSeconds(1);
    static_cast<ui::ContainerView*>(detail->view())->setBackgroundColor(kScreenGrey);
    const QString pushedPath = testsupport::saveScreenshot(&f.window, "ui_navigation_pushed");
    ASSERT_FALSE(pushedPath.isEmpty());
    const QImage pushed(pushedPath);
    // With the tab bar hidden, the grey screen reaches the bottom edge.
    EXPECT_EQ(pushed.pixelColor(5, pushed.height() - 5), kScreenGrey);
    EXPECT_EQ(pushed.pixelColor(5, 30), kBrandBlue);
    // The back button is drawn in the bar's tint.
    const QRect back = f.stack(0)->navigationBar()->backButton()->geometry();
    int white = 0;
    for (int y = back.top(); y <= back.bottom(); ++y)
        for (int x = back.left(); x <= back.right(); ++x) white += pushed.pixelColor(x, y).lightness() > 240;
    EXPECT_GT(white, 20);
}

}  // namespace
