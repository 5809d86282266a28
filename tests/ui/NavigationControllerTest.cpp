/*
 * Tests the navigation stack and modal presentation through the order of appearance calls, the
 * slide animation, the bar's contents and layout. StackFixture builds a window whose root stack
 * holds screen A and clears the log, so each case sees only its own calls. Each LifecycleCase
 * pairs an action with the log it expects and the titles left on the stack. Time moves only when a
 * case advances the manual source, so animated transitions end only then; a "--" entry marks what
 * happened before the advance.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "LifecycleRecorder.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using uitest::RecordingScreen;

namespace {

// A window whose root is a stack holding screen A, shown, with the log
// cleared. Time only moves when a case says so.
struct StackFixture {
    // Declared first, so it is built before the window and controller and destroyed after them.
    ui::ManualTimeSource time;
    QStringList log;
    ui::Window window;
    ui::NavigationController* nav = nullptr;

    StackFixture() {
        nav = new ui::NavigationController(screen("A"));
        window.setRootViewController(nav);
        window.show();
        // Showing the window logs A's own appearance, which is dropped here.
        log.clear();
    }
    RecordingScreen* screen(const QString& name) { return new RecordingScreen(name, &log); }
    QStringList names() const {
        QStringList out;
        // Titles stand in for the screens, since RecordingScreen sets its title to its name.
        for (auto* c : nav->viewControllers()) out << c->title();
        return out;
    }
};

struct LifecycleCase {
    const char* name;
    std::function<void(StackFixture&)> act;
    QStringList expected;
    QStringList stackAfter;
};

class LifecycleOrder : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOrder, CallsComeInPairsInOrder) {
    StackFixture f;
    GetParam().act(f);
    EXPECT_EQ(f.log, GetParam().expected) << GetParam().name;
    EXPECT_EQ(f.names(), GetParam().stackAfter) << GetParam().name;
}

const LifecycleCase kCases[] = {
    {"push animated: the leaving screen first, the did-calls after the slide",
     [](StackFixture& f) {
         f.nav->pushViewController(f.screen("B"), true);
         // Separates the calls made at push time from those made when the slide ends.
         f.log << "--";
         f.time.advanceSeconds(ui::NavigationController::kPushSeconds);
     },
     {"A.willDisappear", "B.willAppear", "--", "A.didDisappear", "B.didAppear"},
     {"A", "B"}},
    {"push without animation completes at once",
     [](StackFixture& f) { f.nav->pushViewController(f.screen("B"), false); },
     {"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"},
     {"A", "B"}},
    {"pop animated",
     [](StackFixture& f) {
         f.nav->pushViewController(f.screen("B"), false);
         // Drops the unanimated push so only the pop's calls are compared.
         f.log.clear();
         f.nav->popViewController(true);
         f.log << "--";
         f.time.advanceSeconds(ui::NavigationController::kPushSeconds);
     },
     {"B.willDisappear", "A.willAppear", "--", "B.didDisappear", "A.didAppear"},
     {"A"}},
    {"pop to root skips the screens in between",
     [](StackFixture& f) {
         f.nav->pushViewController(f.screen("B"), false);
         f.nav->pushViewController(f.screen("C"), false);
         f.log.clear();
         // B lies between C and A but gets no calls.
         f.nav->popToRootViewController(false);
     },
     {"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"},
     {"A"}},
    {"set the whole list",
     [](StackFixture& f) {
         f.nav->pushViewController(f.screen("B"), false);
         f.log.clear();
         // Keeps A at the bottom and swaps B for D; the top changes, so only B and D get calls.
         f.nav->setViewControllers({f.nav->viewControllers().first(), f.screen("D")});
     },
     {"B.willDisappear", "D.willAppear", "B.didDisappear", "D.didAppear"},
     {"A", "D"}},
    {"set a list with the same top screen says nothing",
     [](StackFixture& f) { f.nav->setViewControllers({f.screen("Z"), f.nav->topViewController()}); },
     {},
     {"Z", "A"}},
    {"a push during a running push finishes the first at once",
     [](StackFixture& f) {
         f.nav->pushViewController(f.screen("B"), true);
         f.nav->pushViewController(f.screen("C"), true);
         // One advance covers both pushes: the second push ended the first at once, so A's and B's
         // did-calls come before B.willDisappear.
         f.time.advanceSeconds(1);
     },
     {"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "B.willDisappear",
      "C.willAppear", "B.didDisappear", "C.didAppear"},
     {"A", "B", "C"}},
    {"present full screen, then dismiss, with completions after the did-calls",
     [](StackFixture& f) {
         auto* modal = f.screen("M");
         // The completion is expected only after M.didAppear.
         f.nav->topViewController()->presentViewController(modal, true, [&f] { f.log << "presented"; });
         f.time.advanceSeconds(1);
         // The dismiss comes from the modal itself; A reappears before the dismissed completion
         // runs.
         modal->dismissViewController(true, [&f] { f.log << "dismissed"; });
         f.time.advanceSeconds(1);
     },
     {"A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear", "presented",
      "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear", "dismissed"},
     {"A"}},
    {"present over full screen leaves the screen below on show",
     [](StackFixture& f) {
         auto* modal = f.screen("M");
         // With OverFullScreen, A gets no calls when M comes or goes.
         modal->setModalPresentationStyle(ui::ViewController::ModalPresentationStyle::OverFullScreen);
         f.nav->presentViewController(modal, false);
         // Both steps are unanimated, so no time advance is needed.
         f.nav->dismissViewController(false);
     },
     {"M.willAppear", "M.didAppear", "M.willDisappear", "M.didDisappear"},
     {"A"}},
    {"a modal stack's own screens hear their stack",
     [](StackFixture& f) {
         // The modal stack's root R appears first; the push inside it swaps R for S, and
         // dismissing from the outer stack sends the leaving calls to S, not R.
         auto* modalStack = new ui::NavigationController(f.screen("R"));
         f.nav->presentViewController(modalStack, false);
         modalStack->pushViewController(f.screen("S"), false);
         f.nav->dismissViewController(false);
     },
     {"A.willDisappear", "R.willAppear", "A.didDisappear", "R.didAppear", "R.willDisappear",
      "S.willAppear", "R.didDisappear", "S.didAppear", "S.willDisappear", "A.willAppear",
      "S.didDisappear", "A.didAppear"},
     {"A"}},
    {"pop on the root screen does nothing",
     [](StackFixture& f) { EXPECT_EQ(f.nav->popViewController(true), nullptr); },
     {},
     {"A"}},
};

// caseName turns each case's sentence into a test name.
INSTANTIATE_TEST_SUITE_P(NavigationController, LifecycleOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return uitest::caseName(info.param.name); });

TEST(NavigationController, PushedScreenSlidesInAndPoppedScreenIsDeleted) {
    StackFixture f;
    auto* b = f.screen("B");
    f.nav->pushViewController(b, true);
    // Halfway through the slide, B's view lies between the left edge and the content area's width.
    f.time.advanceSeconds(ui::NavigationController::kPushSeconds / 2);
    const int midX = b->view()->x();
    EXPECT_GT(midX, 0);
    EXPECT_LT(midX, f.nav->contentArea()->width());
    f.time.advanceSeconds(1);
    EXPECT_EQ(b->view()->geometry(), f.nav->contentArea()->rect());
    EXPECT_EQ(b->navigationController(), f.nav);

    // The QPointer goes null once the popped controller is deleted; deletion is deferred, so
    // posted DeferredDelete events are delivered first.
    QPointer<ui::ViewController> popped = f.nav->popViewController(false);
    EXPECT_EQ(popped.data(), b);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popped.isNull());
}

TEST(NavigationController, BarShowsTopTitleItemsAndBackButtonThatPops) {
    StackFixture f;
    ui::NavigationBar* bar = f.nav->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), "A");
    EXPECT_FALSE(bar->backButton()->isVisible());
    auto* b = f.screen("B");
    f.nav->pushViewController(b, false);
    EXPECT_EQ(bar->titleLabel()->text(), "B");
    EXPECT_TRUE(bar->backButton()->isVisible());
    // The back button is named after the screen below the top.
    EXPECT_EQ(bar->backButton()->accessibleName(), "A");

    // A screen's own left item replaces the back button; the title follows
    // later changes of the screen.
    b->navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(QStringLiteral("Close"), [] {}));
    // The left item set above hides the back button.
    EXPECT_FALSE(bar->backButton()->isVisible());
    b->setTitle("B2");
    EXPECT_EQ(bar->titleLabel()->text(), "B2");
    // Removing the left item brings the back button back.
    b->navigationItem()->setLeftBarButtonItem(nullptr);
    ASSERT_TRUE(bar->backButton()->isVisible());
    // Advancing time lets any pop animation finish before the stack is checked.
    bar->backButton()->click();
    f.time.advanceSeconds(1);
    EXPECT_EQ(f.names(), QStringList{"A"});
}

TEST(NavigationController, HiddenBarGivesTheContentTheWholeHeight) {
    StackFixture f;
    const int full = f.nav->view()->height();
    // With the bar shown, the content area is the view's height minus the bar's height.
    EXPECT_EQ(f.nav->contentArea()->height(), full - ui::NavigationBar::kHeight);
    // Hidden with animation, so one second is advanced before the bar and content are checked.
    f.nav->setNavigationBarHidden(true, true);
    f.time.advanceSeconds(1);
    EXPECT_FALSE(f.nav->navigationBar()->isVisible());
    EXPECT_EQ(f.nav->contentArea()->geometry(), f.nav->view()->rect());
    // Showing the bar without animation moves the content back below the bar at once.
    f.nav->setNavigationBarHidden(false, false);
    EXPECT_EQ(f.nav->contentArea()->y(), ui::NavigationBar::kHeight);
}

TEST(NavigationController, ScreensLayOutBeforeAppearingAndWhenTheirSizeChanges) {
    struct Measuring : ui::ViewController {
        QList<QSize> sizes;
        // Records the view's size on each layout pass.
        void viewWillLayoutSubviews() override { sizes << view()->size(); }
    };
    StackFixture f;
    auto* screen = new Measuring;
    f.nav->pushViewController(screen, false);
    ASSERT_FALSE(screen->sizes.isEmpty());
    // The last layout before appearing used the content area's size.
    EXPECT_EQ(screen->sizes.last(), f.nav->contentArea()->size());
    f.nav->setNavigationBarHidden(true, false);
    // Hiding the bar without animation lays the screen out again at the full view size.
    EXPECT_EQ(screen->sizes.last(), f.nav->view()->size());
}

TEST(NavigationController, StackOffScreenDefersAppearanceUntilShown) {
    ui::ManualTimeSource time;
    QStringList log;
    auto* nav = new ui::NavigationController(new RecordingScreen("A", &log));
    // Off-window, neither the root nor the animated push logs anything.
    nav->pushViewController(new RecordingScreen("B", &log), true);
    EXPECT_TRUE(log.isEmpty());
    ui::Window window;
    window.setRootViewController(nav);
    window.show();
    // Once shown, only the top screen B gets its appearance pair; A gets none.
    EXPECT_EQ(log, (QStringList{"B.willAppear", "B.didAppear"}));
}

}  // namespace
