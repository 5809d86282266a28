// What a screen reader finds on the toolkit's own widgets: their visible text
// as the name and a fitting role.
#include <QAccessible>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "ui/MessageBar.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHud.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

struct Seen {
    QAccessible::Role role;
    QString name;
};

Seen look(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) return {QAccessible::NoRole, {}};
    return {iface->role(), iface->text(QAccessible::Name)};
}

TEST(ToolkitAccessibility, BarsTabsAndOverlaysNameWhatTheyShow) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    QStringList log;
    ui::Window window;
    auto* tabs = new ui::TabBarController;
    auto* nav = new ui::NavigationController(new uitest::RecordingScreen("Home", &log));
    nav->tabBarItem()->setTitle("Consult");
    tabs->setViewControllers({nav});
    window.setRootViewController(tabs);
    window.show();
    nav->pushViewController(new uitest::RecordingScreen("Detail", &log), false);

    auto* hud = ui::ProgressHud::showHudAddedTo(nav->topViewController()->view(), false);
    hud->setMode(ui::ProgressHud::Mode::Text);
    hud->setDetailsLabelText("Saved");

    const struct {
        const char* what;
        QWidget* widget;
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {"tab button", tabs->tabBar()->buttonAt(0), QAccessible::PageTab, "Consult"},
        {"tab bar", tabs->tabBar(), QAccessible::PageTabList, "Tab bar"},
        {"navigation bar", nav->navigationBar(), QAccessible::ToolBar, "Navigation bar"},
        {"bar title", nav->navigationBar()->titleLabel(), QAccessible::StaticText, "Detail"},
        {"back button", nav->navigationBar()->backButton(), QAccessible::Button, "Home"},
        {"overlay", hud, QAccessible::AlertMessage, "Saved"},
    };
    for (const auto& c : cases) {
        const Seen seen = look(c.widget);
        EXPECT_EQ(seen.role, c.role) << c.what;
        EXPECT_EQ(seen.name, c.name) << c.what;
    }

    // The tab's press action selects it, as a tap would.
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(tabs->tabBar()->buttonAt(0));
    ASSERT_NE(tab->actionInterface(), nullptr);
    EXPECT_TRUE(tab->state().selected);
}

}  // namespace
