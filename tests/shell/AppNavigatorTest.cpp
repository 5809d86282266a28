#include <QLabel>

#include <gtest/gtest.h>

#include "account/RCheckStatusController.h"
#include "chat/RConversationListController.h"
#include "patients/RPatientListController.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "support/ProcessReset.h"
#include "ui/Image.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::VARQAppNavigator;
using mirvale::VARQNavigationController;
using State = VARQAppNavigator::State;

namespace {

struct NavigatorFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    VARQAppNavigator navigator{[this] { return &window; }};

    NavigatorFixture() {
        testsupport::resetProcessState();
        time.setAnimationsInstant(true);
        window.show();
        navigator.openMainViewController();
    }
    ~NavigatorFixture() override { testsupport::resetProcessState(); }

    ui::ViewController* tab(int index) { return navigator.tabBarController()->viewControllers().value(index); }
    ui::ViewController* tabRoot(int index) {
        auto* stack = qobject_cast<ui::NavigationController*>(tab(index));
        return stack ? stack->viewControllers().value(0) : nullptr;
    }
    QString itemTitle(int index) { return tab(index)->tabBarItem()->title(); }
    // Both images of a tab item are the named asset.
    bool itemImageIs(int index, const char* name) {
        const QImage expected = ui::Image::named(name);
        auto* item = tab(index)->tabBarItem();
        return item->image() == expected && item->selectedImage() == expected;
    }
    static bool shows(ui::ViewController* screen, const QString& text) {
        // The approval-status screen shows texts chosen by the status it holds.
        if (auto* checkStatus = qobject_cast<mirvale::RCheckStatusController*>(screen))
            return checkStatus->status() == text;
        for (auto* label : screen->view()->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    }
};

}  // namespace

TEST_F(NavigatorFixture, CreationMakesTheRootStackTheWindowsRoot) {
    EXPECT_EQ(window.rootViewController(), navigator.mainNav());
    EXPECT_EQ(navigator.mainNav()->viewControllers(),
              QList<ui::ViewController*>{navigator.tabBarController()});
    EXPECT_TRUE(navigator.mainNav()->isNavigationBarHidden());
    EXPECT_EQ(itemTitle(0), "会诊");
    EXPECT_EQ(itemTitle(1), "患者");
    EXPECT_TRUE(itemImageIs(0, "会诊.png"));
    EXPECT_TRUE(itemImageIs(1, "患者.png"));
    EXPECT_TRUE(qobject_cast<mirvale::RPatientListController*>(tabRoot(1)));
    EXPECT_EQ(navigator.tabBarController()->tabBar()->tintColor(), QColor(76, 155, 255));
    EXPECT_EQ(navigator.state(), State::None);
}

TEST_F(NavigatorFixture, StateTable) {
    struct Step {
        const char* name;
        std::function<void()> enter;
        State state;
        int rootCount;
        bool rootBarHidden;
        bool freshTab0, freshTab1;
        QString title0, title1;
    };
    // The introduction leaves the root bar alone; its screen, a base screen,
    // shows it when it loads.
    const Step steps[] = {
        {"introduction", [&] { navigator.openStartupViewController(); }, State::Introduction, 2, false, true, false, "会诊", "患者"},
        {"sign-in", [&] { navigator.openLoginViewController(); }, State::Login, 2, false, true, false, "会诊", "患者"},
        {"main", [&] { navigator.openConversationListViewController(); }, State::Main, 1, true, true, true, "会诊", "患者"},
        {"main again", [&] { navigator.openConversationListViewController(); }, State::Main, 1, true, true, true, "会诊", "患者"},
        {"refused", [&] { navigator.openCheckStatusController("审核未通过"); }, State::CheckStatus, 1, true, true, true, "会诊", "患者"},
        {"sign-in after status", [&] { navigator.openLoginViewController(); }, State::Login, 2, false, true, false, "会诊", "患者"},
    };
    // The doctor's chosen tab stays chosen through every state change.
    navigator.tabBarController()->setSelectedIndex(1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QPointer<ui::ViewController> old0 = tab(0), old1 = tab(1);
        auto* tabs = navigator.tabBarController();
        step.enter();
        EXPECT_EQ(navigator.tabBarController(), tabs);  // only the tabs change
        EXPECT_EQ(navigator.state(), step.state);
        EXPECT_EQ(navigator.mainNav()->count(), step.rootCount);
        EXPECT_EQ(navigator.mainNav()->viewControllers().first(), tabs);
        EXPECT_EQ(navigator.mainNav()->isNavigationBarHidden(), step.rootBarHidden);
        EXPECT_EQ(tab(0) != old0.data(), step.freshTab0);
        EXPECT_EQ(tab(1) != old1.data(), step.freshTab1);
        EXPECT_EQ(itemTitle(0), step.title0);
        EXPECT_EQ(itemTitle(1), step.title1);
        EXPECT_EQ(navigator.tabBarController()->selectedIndex(), 1);
        EXPECT_EQ(navigator.tabBarController()->selectedViewController(), tab(1));
    }
}

TEST_F(NavigatorFixture, MainStateTabsAndItems) {
    navigator.openConversationListViewController();
    EXPECT_TRUE(itemImageIs(0, "会诊"));
    EXPECT_TRUE(itemImageIs(1, "患者.png"));
    EXPECT_EQ(tabRoot(0)->title(), "会诊");
    EXPECT_TRUE(qobject_cast<mirvale::RPatientListController*>(tabRoot(1)));
    EXPECT_EQ(tabRoot(1)->title(), "患者");
}

TEST_F(NavigatorFixture, ApprovalStatusInBothTabsWithTheirTitles) {
    for (const QString status : {"待审核", "审核未通过"}) {
        SCOPED_TRACE(status.toStdString());
        navigator.openCheckStatusController(status);
        EXPECT_EQ(tabRoot(0)->title(), "会诊");
        EXPECT_EQ(tabRoot(1)->title(), "患者");
        EXPECT_TRUE(shows(tabRoot(0), status));
        EXPECT_TRUE(shows(tabRoot(1), status));
        EXPECT_TRUE(itemImageIs(0, "会诊"));
        EXPECT_TRUE(itemImageIs(1, "患者"));
    }
}

TEST_F(NavigatorFixture, SignInScreenCannotBeLeftAndSignOutDropsTheDeepTab) {
    navigator.openConversationListViewController();
    auto* stack0 = qobject_cast<ui::NavigationController*>(tab(0));
    stack0->pushViewController(new mirvale::VARQBaseViewController, false);
    stack0->pushViewController(new mirvale::VARQBaseViewController, false);
    QPointer<ui::ViewController> deepTab = stack0;
    auto* tab1 = tab(1);

    navigator.openLoginViewController();
    EXPECT_TRUE(deepTab.isNull() || deepTab != tab(0));
    EXPECT_EQ(qobject_cast<ui::NavigationController*>(tab(0))->count(), 1);
    EXPECT_EQ(tab(1), tab1);
    auto* login = qobject_cast<mirvale::VARQBaseViewController*>(navigator.mainNav()->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->canNotGoBack());
    EXPECT_FALSE(navigator.mainNav()->canDragBack());
}

TEST_F(NavigatorFixture, APageAboveTheTabBarHidesTheBarAgainWhenLeft) {
    navigator.openConversationListViewController();
    navigator.mainNav()->pushViewController(new mirvale::VARQBaseViewController, false);
    EXPECT_FALSE(navigator.mainNav()->isNavigationBarHidden());
    navigator.mainNav()->popViewController(false);
    EXPECT_TRUE(navigator.mainNav()->isNavigationBarHidden());
    // Entering the main state removes a page left above the tab bar.
    navigator.mainNav()->pushViewController(new mirvale::VARQBaseViewController, false);
    navigator.openConversationListViewController();
    EXPECT_EQ(navigator.mainNav()->count(), 1);
}

TEST_F(NavigatorFixture, ModalSignInOnlyOverAStack) {
    navigator.presentLoginViewControllerWithCurrentNavigationController(nullptr);
    auto* stack0 = qobject_cast<ui::NavigationController*>(tab(0));
    EXPECT_EQ(stack0->presentedViewController(), nullptr);
    navigator.presentLoginViewControllerWithCurrentNavigationController(stack0);
    auto* presented = qobject_cast<VARQNavigationController*>(stack0->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto* login = qobject_cast<mirvale::VARQBaseViewController*>(presented->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->canNotGoBack());
}

// A state entered on a navigator that has not built its tab bar yet (the
// shared one's first use at launch) builds the tabs' screens once: the tab
// bar is not first filled with screens that the state then replaces.
TEST(AppNavigatorFirstState, BuildsEachTabScreenOnce) {
    using mirvale::RCheckStatusController;
    using mirvale::RConversationListController;
    using mirvale::RPatientListController;
    struct Case {
        const char* name;
        std::function<void(VARQAppNavigator&)> enter;
        qsizetype conversationLists, patientLists, statusScreens;
    } cases[] = {
        {"introduction", [](VARQAppNavigator& n) { n.openStartupViewController(); }, 1, 1, 0},
        {"sign-in", [](VARQAppNavigator& n) { n.openLoginViewController(); }, 1, 1, 0},
        {"main", [](VARQAppNavigator& n) { n.openConversationListViewController(); }, 1, 1, 0},
        {"approval status", [](VARQAppNavigator& n) { n.openCheckStatusController("待审核"); }, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetProcessState();
        ui::ManualTimeSource time;
        time.setAnimationsInstant(true);
        ui::Window window;
        window.show();
        VARQAppNavigator navigator{[&window] { return &window; }};
        c.enter(navigator);
        auto* tabs = navigator.tabBarController();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(window.rootViewController(), navigator.mainNav());
        // Replaced screens stay the tab bar's children until the event loop
        // deletes them, so these count every screen the state built.
        EXPECT_EQ(tabs->findChildren<RConversationListController*>().size(), c.conversationLists);
        EXPECT_EQ(tabs->findChildren<RPatientListController*>().size(), c.patientLists);
        EXPECT_EQ(tabs->findChildren<RCheckStatusController*>().size(), c.statusScreens);
        // What the state shows: both tabs, titled, with the screens counted above.
        ASSERT_EQ(tabs->viewControllers().size(), 2);
        auto root = [&](int index) {
            return qobject_cast<ui::NavigationController*>(tabs->viewControllers()[index])->viewControllers().value(0);
        };
        EXPECT_EQ(tabs->viewControllers()[0]->tabBarItem()->title(), "会诊");
        EXPECT_EQ(tabs->viewControllers()[1]->tabBarItem()->title(), "患者");
        if (c.statusScreens) {
            EXPECT_TRUE(qobject_cast<RCheckStatusController*>(root(0)));
            EXPECT_TRUE(qobject_cast<RCheckStatusController*>(root(1)));
        } else {
            EXPECT_TRUE(qobject_cast<RConversationListController*>(root(0)));
            EXPECT_TRUE(qobject_cast<RPatientListController*>(root(1)));
        }
    }
    testsupport::resetProcessState();
}

// A window that shows a screen the navigator did not put there (the screens
// launcher's) keeps it: the sign-in shows over it, and the state a sign-in
// enters underneath builds the root stack beside it. Only the first-run
// introduction's call replaces whatever shows.
TEST(AppNavigatorBesideAScreen, LeavesTheScreenOnShowUntilTheMainTabsAreAskedFor) {
    testsupport::resetProcessState();
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    ui::Window window;
    window.show();
    auto* screen = new VARQNavigationController(new mirvale::VARQBaseViewController);
    window.setRootViewController(screen);
    VARQAppNavigator navigator{[&window] { return &window; }};

    navigator.presentLoginViewControllerWithCurrentNavigationController(screen);
    navigator.openConversationListViewController();
    EXPECT_EQ(window.rootViewController(), screen);
    ASSERT_NE(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->presentedViewController()->window(), &window);
    ASSERT_NE(navigator.mainNav(), nullptr);
    EXPECT_EQ(navigator.mainNav()->window(), nullptr);
    EXPECT_EQ(navigator.state(), State::Main);

    navigator.openMainViewController();
    EXPECT_EQ(window.rootViewController(), navigator.mainNav());
    testsupport::resetProcessState();
}
