#include "shell/TabBarControllerHideTabBar.h"

#include <QWidget>

#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace mirvale {

bool TabBarControllerHideTabBar::isTabBarHidden(ui::TabBarController* tabs) {
    return tabs->tabBar()->geometry().y() >= tabs->view()->height();
}

void TabBarControllerHideTabBar::setTabBarHidden(ui::TabBarController* tabs, bool hidden) {
    setTabBarHidden(tabs, hidden, false);
}

void TabBarControllerHideTabBar::setTabBarHidden(ui::TabBarController* tabs, bool hidden, bool) {
    if (!tabs || isTabBarHidden(tabs) == hidden) return;
    // The controller moves the bar and sizes its content itself (so a later
    // layout keeps them), always animated.
    tabs->setTabBarHidden(hidden, true);
}

}  // namespace mirvale
