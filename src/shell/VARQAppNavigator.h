#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace ui {
class NavigationController;
class Window;
}  // namespace ui

namespace mirvale {

class VARQNavigationController;
class VARQTabbarController;

// Owns the app's screen structure: one root stack whose first screen is the
// two-tab bar, and the four states between which the app switches
// (introduction, sign-in, approval status, main). Only the navigator
// replaces the tab stacks and the root stack's screens.
class VARQAppNavigator : public QObject {
    Q_OBJECT
public:
    enum class State { None, Introduction, Login, CheckStatus, Main };

    // The window the root stack goes into (called whenever the structure is
    // built); defaults to the application's main window.
    using WindowProvider = std::function<ui::Window*()>;
    explicit VARQAppNavigator(WindowProvider window = {}, QObject* parent = nullptr);
    ~VARQAppNavigator() override;

    // The one navigator; its first use builds the root stack with a tab bar
    // that has no tabs yet (the state entered next gives them) and makes the
    // root stack the window's root screen, unless the window already shows a
    // screen the navigator did not put there (the screens launcher's): that
    // one stays, and the root stack waits outside the window.
    static VARQAppNavigator& sharedInstance();
    // Whether the shared navigator exists yet.
    static bool hasSharedInstance();

    // Builds a new tab bar with the main tabs and a new root stack holding it
    // (bar hidden) and makes that stack the window's root screen.
    void openMainViewController();
    // Introduction: a fresh conversation tab, the patients tab kept; the
    // introduction screen above the tab bar.
    void openStartupViewController();
    // Main: both tabs fresh; the root stack back at the tab bar.
    void openConversationListViewController();
    // Approval status ("审核未通过" or "待审核") in both tabs.
    void openCheckStatusController(const QString& status);
    // Sign-in: a fresh conversation tab, the patients tab kept; the sign-in
    // screen, which cannot be left, above the tab bar, the bar shown. A
    // `notice` is a line the screen shows to say why it is there.
    void openLoginViewController(const QString& notice = QString());
    // Presents a new stack with a sign-in screen over `navigationController`;
    // nothing for null.
    void presentLoginViewControllerWithCurrentNavigationController(
        ui::NavigationController* navigationController);

    VARQNavigationController* mainNav() const { return mainNav_; }
    VARQTabbarController* tabBarController() const { return tabBarController_; }
    // The last state entered (None right after creation).
    State state() const { return state_; }

signals:
    void stateChanged(VARQAppNavigator::State state);

private:
    static std::unique_ptr<VARQAppNavigator>& sharedSlot();

    // A new root stack holding a new tab bar, with the main tabs or without
    // tabs, made the window's root screen: always when `replaceAnyScreen`,
    // else only in place of nothing or of the navigator's own root stack.
    void buildRoot(bool withMainTabs, bool replaceAnyScreen);
    // Builds the root without tabs when there is none (the state being
    // entered sets them), else puts it into the window if it was built
    // before the window existed.
    void ensureBuilt();
    void enter(State state);

    WindowProvider window_;
    QPointer<VARQNavigationController> mainNav_;
    QPointer<VARQTabbarController> tabBarController_;
    State state_ = State::None;
};

}  // namespace mirvale
