/*
 * Drives a real navigation stack with synthetic pointer events to check the drag-back gesture end
 * to end. The fixture shows a window whose root is a two-screen stack. drag() presses, moves and
 * releases on the top screen's view, then advances the manual clock a second so any settle
 * animation finishes. The tests read the stack's screenshot list, its moving flag, the root view's
 * x and the background view to tell whether a drag popped the screen or left it in place.
 */
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::VARQBaseViewController;
using mirvale::VARQNavigationController;

namespace {

// A pointer event at `onWindow`, delivered to `target` as the grab would.
void send(QWidget* target, QEvent::Type type, QPoint onWindow) {
    // Qt's convention is followed: the held-buttons set is empty on release, and the triggering
    // button is empty on a move.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The point is given in window coordinates and mapped through global coordinates into the
    // target's own, so any target inside the window gets the right local position.
    const QPoint global = target->window()->mapToGlobal(onWindow);
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct DragFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    VARQNavigationController* stack = new VARQNavigationController(new VARQBaseViewController);
    VARQBaseViewController* top = new VARQBaseViewController;

    DragFixture() {
        window.setRootViewController(stack);
        window.show();
        QCoreApplication::processEvents();  // the stack's first screenshot, after its first frame
        // The push is not animated, so it completes before any test body runs and the stack holds
        // two screens.
        stack->pushViewController(top, false);
    }

    // Press at `from`, move by `delta` in four steps, release; `midway` runs
    // while the finger is still down.
    void drag(QPoint from, QPoint delta, const std::function<void()>& midway = {}) {
        // Events go straight to the current top screen's view, so a test that pushes another
        // screen must update `top` first.
        QWidget* target = top->view();
        send(target, QEvent::MouseButtonPress, from);
        // The move is split into four equal steps: with delta {160, 10} the finger passes x = 140,
        // 180, 220 and 260.
        for (int step = 1; step <= 4; ++step) send(target, QEvent::MouseMove, from + delta * step / 4);
        if (midway) midway();
        send(target, QEvent::MouseButtonRelease, from + delta);
        // This advance lets the stack finish any return or pop animation before the checks.
        time.advanceSeconds(1);
    }
};

}  // namespace

TEST_F(DragFixture, PushKeepsAScreenshotPerScreenAndPopDropsIt) {
    // One taken when the stack first appeared, one for the push.
    EXPECT_EQ(stack->screenShotsList().size(), 2);
    // The newest screenshot matches the window in device-independent size.
    EXPECT_EQ(stack->screenShotsList().last().deviceIndependentSize().toSize(), window.size());
    stack->pushViewController(new VARQBaseViewController, false);
    EXPECT_EQ(stack->screenShotsList().size(), 3);
    stack->popViewController(false);
    EXPECT_EQ(stack->screenShotsList().size(), 2);
}

TEST_F(DragFixture, FarEnoughRightPopsWithTheScreenBelowShowing) {
    QWidget* root = stack->windowRootView();
    // 160 points rightwards is past the 50-point pop threshold and only about 4° off horizontal.
    drag({100, 300}, {160, 10}, [&] {
        EXPECT_TRUE(stack->isMoving());
        EXPECT_GT(root->x(), 0);
        ASSERT_TRUE(stack->backgroundView());
        EXPECT_TRUE(stack->backgroundView()->isVisible());
        // The screenshot grows from 0.95 as the finger moves right.
        const double scale = double(stack->lastScreenShotView()->width()) / window.width();
        EXPECT_GT(scale, 0.95);
        EXPECT_LT(scale, 1.0);
    });
    // After the pop the root slides back to x 0, the background hides, and the popped screen's
    // screenshot is dropped.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_FALSE(stack->isMoving());
    EXPECT_EQ(root->x(), 0);
    EXPECT_FALSE(stack->backgroundView()->isVisible());
    EXPECT_EQ(stack->screenShotsList().size(), 1);
}

TEST_F(DragFixture, ShortSteepLeftwardOrBlockedDragsKeepTheScreen) {
    struct Case {
        const char* name;
        QPoint delta;
        bool blocked;
    } cases[] = {
        {"short", {40, 0}, false},
        {"steep", {60, 120}, false},
        {"leftward", {-120, 0}, false},
        {"drag-back off", {200, 0}, true},
    };
    // The cases run on one fixture in turn, so each must leave the stack at two screens, and the
    // drag flag is set again for every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stack->setCanDragBack(!c.blocked);
        drag({100, 300}, c.delta);
        EXPECT_EQ(stack->count(), 2);
        EXPECT_EQ(stack->windowRootView()->x(), 0);
        EXPECT_FALSE(stack->isMoving());
    }
}

// Marking the screen with setCanNotGoBack keeps a 200-point drag from popping it; `top` is
// reassigned so the drag lands on that screen.
TEST_F(DragFixture, NotToBeLeftScreenHasNoDrag) {
    auto* marked = new VARQBaseViewController;
    marked->setCanNotGoBack(true);
    stack->pushViewController(marked, false);
    top = marked;
    drag({100, 300}, {200, 0});
    EXPECT_EQ(stack->count(), 3);
}
