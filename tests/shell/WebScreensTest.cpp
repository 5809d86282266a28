/*
 * Drives the web screens inside a shown window whose tab controller holds two navigation stacks. A
 * fake web view factory records what each page loads, and a manual clock makes animations instant.
 * Each test pushes a screen without animation and checks its title, the tab bar and the web view's
 * geometry. It then feeds load events to the fake view and reads the loading overlays' captions.
 */
#include <gtest/gtest.h>

#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "shell/VARQWebViewController.h"
#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "ui/FakeWebView.h"
#include "ui/TabBar.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::VARQApplyForMemberViewController;
using mirvale::VARQWebViewController;

namespace {

struct WebFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    mirvale::VARQNavigationController* stack =
        new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    mirvale::VARQNavigationController* other =
        new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    ui::TabBarController* tabs = new ui::TabBarController;

    WebFixture() {
        testsupport::resetProcessState();
        // Instant animations let pushes and pops settle before the next line checks them.
        time.setAnimationsInstant(true);
        // Screens create their web views through this factory, so FakeWebView::last is the one
        // just made.
        ui::WebView::setFactory(ui::FakeWebView::factory());
        tabs->setViewControllers({stack, other});
        window.setRootViewController(tabs);
        window.show();
    }
    ~WebFixture() override { testsupport::resetProcessState(); }

    static QStringList captions(ui::ViewController* screen) {
        QStringList out;
        // Collects each overlay's details text, so an empty list means no overlay is showing.
        for (auto* hud : ui::ProgressHud::allHudsForView(screen->view())) out << hud->detailsLabelText();
        return out;
    }
};

}  // namespace

TEST_F(WebFixture, PageWithItsOwnTitleHidesTheTabBarAndShowsLoading) {
    auto* screen = new VARQWebViewController;
    screen->setNavigationTitle("咨询规则");
    screen->setUrl("http://localhost/consultingrules.html");
    stack->pushViewController(screen, false);
    EXPECT_TRUE(tabs->isTabBarHidden());
    EXPECT_EQ(screen->title(), "咨询规则");
    auto* web = ui::FakeWebView::last();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loads(), QList<QUrl>{QUrl("http://localhost/consultingrules.html")});
    // The page fills the 375 width and the 667 height less 64 at the top, because the tab bar is
    // hidden.
    EXPECT_EQ(web->geometry(), QRect(0, 0, 375, 667 - 64));
    EXPECT_TRUE(web->scalesPageToFit());

    // Each start replaces the overlay; a finish or failure hides all.
    web->startLoad();
    web->startLoad();
    EXPECT_EQ(captions(screen), QStringList{"正在加载"});
    testsupport::saveScreenshot(&window, "web_screen_loading");
    web->finishLoad();
    EXPECT_TRUE(captions(screen).isEmpty());
    web->startLoad();
    web->failLoad("offline");
    EXPECT_TRUE(captions(screen).isEmpty());
}

TEST_F(WebFixture, MembershipPageIsAlwaysTitledAndKeepsTheTabBar) {
    auto* screen = new VARQApplyForMemberViewController("https://example.org/apply.html?id=1");
    screen->setTitle("活动通知");
    stack->pushViewController(screen, false);
    EXPECT_FALSE(tabs->isTabBarHidden());
    // The screen's fixed title replaces the one set before the push.
    EXPECT_EQ(screen->title(), "申请会员");
    auto* web = ui::FakeWebView::last();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loads(), QList<QUrl>{QUrl("https://example.org/apply.html?id=1")});
    // The page spans the phone's width, not a default width taken before layout.
    EXPECT_EQ(web->width(), 375);
    EXPECT_EQ(web->geometry(), screen->view()->rect());
    // With the tab bar kept, its height also comes off the page.
    EXPECT_EQ(web->height(), 667 - 64 - tabs->tabBar()->height());
    web->startLoad();
    EXPECT_EQ(captions(screen), QStringList{"正在加载"});
    web->failLoad("offline");
    EXPECT_TRUE(captions(screen).isEmpty());
}

TEST_F(WebFixture, MembershipPageWithoutAValidAddressLoadsNothing) {
    for (auto* screen : {new VARQApplyForMemberViewController, new VARQApplyForMemberViewController("http://exa mple.org/%zz")}) {
        // A missing address and one that does not parse both leave requestUrl empty. Pushing still
        // makes exactly one load, with an empty URL.
        EXPECT_TRUE(screen->requestUrl().isEmpty());
        stack->pushViewController(screen, false);
        auto* web = ui::FakeWebView::last();
        ASSERT_NE(web, nullptr);
        ASSERT_EQ(web->loads().size(), 1);
        EXPECT_TRUE(web->loads().first().isEmpty());
        // Popping without animation returns the stack to its root before the next screen is
        // pushed.
        stack->popViewController(false);
    }
}
