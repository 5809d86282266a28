#include "shell/VARQAppNavigator.h"

#include <memory>

#include "shell/ScreenFactories.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace mirvale {

std::unique_ptr<VARQAppNavigator>& VARQAppNavigator::sharedSlot() {
    static std::unique_ptr<VARQAppNavigator> instance;
    return instance;
}

VARQAppNavigator::VARQAppNavigator(WindowProvider window, QObject* parent)
    : QObject(parent), window_(std::move(window)) {
    if (!window_) window_ = [] { return ui::Application::mainWindow(); };
}

VARQAppNavigator::~VARQAppNavigator() = default;

VARQAppNavigator& VARQAppNavigator::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<VARQAppNavigator>();
        // Its first use enters a state, which gives the tabs their screens.
        slot->buildRoot(false, false);
    }
    return *slot;
}

bool VARQAppNavigator::hasSharedInstance() { return sharedSlot() != nullptr; }

void VARQAppNavigator::openMainViewController() { buildRoot(true, true); }

void VARQAppNavigator::buildRoot(bool withMainTabs, bool replaceAnyScreen) {
    QPointer<VARQNavigationController> previous = mainNav_;
    auto* tabs = new VARQTabbarController;
    if (withMainTabs) tabs->setMainTabs();
    auto* root = new VARQNavigationController(tabs);
    root->setNavigationBarHidden(true);
    tabBarController_ = tabs;
    mainNav_ = root;
    // A page pushed above the tab bar shows the root bar; back at the tab bar
    // of the main or approval-status state it hides again.
    connect(root, &ui::NavigationController::stackChanged, this, [this] {
        if (mainNav_ && mainNav_->count() == 1 && (state_ == State::Main || state_ == State::CheckStatus))
            mainNav_->setNavigationBarHidden(true);
    });
    // A root stack no window shows goes with the one that replaces it (a
    // window deletes the one it showed itself).
    if (previous && !previous->window()) previous->deleteLater();
    ui::Window* window = window_();
    if (!window) return;
    if (replaceAnyScreen || !window->rootViewController() || window->rootViewController() == previous) {
        // The window owns the root stack from here on.
        window->setRootViewController(root);
    } else {
        // A screen something else put in the window (the screens launcher's)
        // stays on show: a sign-in presented over it, and the state that
        // sign-in enters underneath, must not take it away. The root stack
        // waits beside it and goes with the window.
        root->setParent(window);
    }
}

void VARQAppNavigator::ensureBuilt() {
    if (!mainNav_ || !tabBarController_) {
        buildRoot(false, false);
        return;
    }
    // Built before the window existed: it goes in as soon as there is one,
    // unless the window shows a screen of its own (see buildRoot).
    ui::Window* window = window_();
    if (window && !window->rootViewController() && !mainNav_->window()) window->setRootViewController(mainNav_);
}

void VARQAppNavigator::enter(State state) {
    state_ = state;
    emit stateChanged(state);
}

void VARQAppNavigator::openStartupViewController() {
    ensureBuilt();
    tabBarController_->renewConsultTab();
    mainNav_->setViewControllers({tabBarController_, makeIntroduceController().release()});
    enter(State::Introduction);
}

void VARQAppNavigator::openConversationListViewController() {
    ensureBuilt();
    tabBarController_->setMainTabs();
    mainNav_->setNavigationBarHidden(true);
    mainNav_->popToRootViewController(false);
    enter(State::Main);
}

void VARQAppNavigator::openCheckStatusController(const QString& status) {
    ensureBuilt();
    tabBarController_->setTabRoots([&status](VARQTabbarController::Tab tab) {
        return makeCheckStatusController(status, VARQTabbarController::titleOf(tab)).release();
    });
    mainNav_->setNavigationBarHidden(true);
    mainNav_->popToRootViewController(false);
    enter(State::CheckStatus);
}

void VARQAppNavigator::openLoginViewController(const QString& notice) {
    ensureBuilt();
    tabBarController_->renewConsultTab();
    auto login = makeLoginViewController(notice);
    if (auto* base = qobject_cast<VARQBaseViewController*>(login.get())) base->setCanNotGoBack(true);
    mainNav_->setViewControllers({tabBarController_, login.release()});
    mainNav_->setNavigationBarHidden(false);
    enter(State::Login);
}

void VARQAppNavigator::presentLoginViewControllerWithCurrentNavigationController(
    ui::NavigationController* navigationController) {
    if (!navigationController) return;
    auto* stack = new VARQNavigationController(makeLoginViewController().release());
    navigationController->presentViewController(stack, true);
}

}  // namespace mirvale
