#pragma once

namespace ui {
class TabBarController;
}

namespace mirvale {

// Slides a tab bar out below the screen and back, the screens above it
// taking the room, over 0.3 s.
class TabBarControllerHideTabBar {
public:
    // The bar lies at or below the bottom edge of the controller's view.
    static bool isTabBarHidden(ui::TabBarController* tabs);
    static void setTabBarHidden(ui::TabBarController* tabs, bool hidden);
    // Animated whatever `animated` says; nothing when already so.
    static void setTabBarHidden(ui::TabBarController* tabs, bool hidden, bool animated);
};

}  // namespace mirvale
