// A stack subclass can add a drag to go back with only the hooks the base
// offers: pointer events on the stack, the window's root view as an image, a
// view put below it, and frame animations.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "ui/Animation.h"
#include "ui/NavigationController.h"
#include "ui/SnapshotView.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

// A navigation stack that adds drag-to-go-back using only the base's hooks. It snapshots the
// window's root view on each push, and a rightward drag slides the root view aside while that
// snapshot shows underneath.
class DragBackStack : public ui::NavigationController {
public:
    using NavigationController::NavigationController;

    // Holds one image per push, taken before the push so it shows the screen about to be covered.
    // A pop drops the last one, so with two screens there is one image and after a pop none, as
    // the first test checks.
    QList<QImage> shots;
    // A guarded pointer, so it reads null once the snapshot view is deleted, which the short-drag
    // test checks.
    QPointer<ui::SnapshotView> below;
    // Counts the move events the stack claimed, so a test can tell that a drag was taken.
    int moves = 0;

    void pushViewController(ui::ViewController* controller, bool animated) override {
        // The image is captured before the base push, so it is the outgoing screen. A null capture
        // is not stored.
        const QImage shot = captureWindowRootView();
        if (!shot.isNull()) shots.append(shot);
        NavigationController::pushViewController(controller, animated);
    }
    ui::ViewController* popViewController(bool animated) override {
        if (!shots.isEmpty()) shots.removeLast();
        return NavigationController::popViewController(animated);
    }

protected:
    bool stackPointerEvent(const PointerEvent& event) override {
        // With fewer than two screens there is nothing to go back to, so every event passes on
        // unclaimed.
        if (count() < 2) return false;
        QWidget* root = windowRootView();
        switch (event.phase) {
        case PointerEvent::Phase::Pressed:
            // The press is only recorded, not claimed, so a tap still reaches the screen's
            // widgets.
            start_ = event.windowPos;
            moving_ = false;
            return false;
        case PointerEvent::Phase::Moved: {
            const double dx = event.windowPos.x() - start_.x();
            if (!moving_) {
                // A drag starts only on a move to the right of the press with the left button
                // held. A zero or leftward move stays unclaimed, which is why drag(0) and
                // drag(-40) still click.
                if (dx <= 0 || !(event.buttons & Qt::LeftButton)) return false;
                moving_ = true;
                // The snapshot takes the root view's frame and sits directly below it, so moving
                // the root uncovers the previous screen.
                below = new ui::SnapshotView;
                below->setImage(shots.last());
                below->setGeometry(root->geometry());
                insertBelowWindowRootView(below);
            }
            ++moves;
            // The offset is clamped to 0..320, and the scale grows from 0.95 at x 0 to 0.95 +
            // 320/6400 = 1.0 at x 320. For example, a press at 20 and a move to 50 give x 30.
            const int x = static_cast<int>(std::clamp(dx, 0.0, 320.0));
            root->move(x, root->y());
            below->setScale(0.95 + x / 6400.0);
            return true;
        }
        case PointerEvent::Phase::Released: {
            // A release without a drag is left unclaimed, so a tap completes as a click.
            if (!moving_) return false;
            moving_ = false;
            const double dx = event.windowPos.x() - start_.x();
            // The animation callbacks run later; through this guard they do nothing if the stack
            // is gone by then.
            QPointer<DragBackStack> self(this);
            // The resting frame sits at x 0 and keeps the root's y and size.
            const QRect rest(0, root->y(), root->width(), root->height());
            // Past 50 points, the root slides out to x 320, then the stack pops without animation
            // and puts the root back at rest. Otherwise the root slides back and the stack stays.
            // drag(120) pops; a 30-point drag does not.
            if (dx > 50) {
                ui::Animation::animateFrame(root, rest.translated(320, 0), ui::seconds(0.3),
                                            ui::AnimationCurve::EaseOut, [self, root, rest](bool) {
                                                if (!self) return;
                                                self->popViewController(false);
                                                root->setGeometry(rest);
                                                delete self->below.data();
                                            });
            } else {
                ui::Animation::animateFrame(root, rest, ui::seconds(0.3), ui::AnimationCurve::EaseOut,
                                            [self](bool) {
                                                if (self) delete self->below.data();
                                            });
            }
            // In the tests, claiming the release means a drag never ends as a click on the button.
            return true;
        }
        }
        return false;
    }

private:
    QPointF start_;
    bool moving_ = false;
};

// A pointer event at `onWindow` (window coordinates: where the finger is),
// delivered to `target` as the pointer grab would.
void send(QWidget* target, QEvent::Type type, QPoint onWindow) {
    // The left button is held during press and move and released after release; it is the changed
    // button for press and release, and no button changes on a move.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The window point goes through global coordinates into the target's own coordinates, so
    // callers give where the finger is on the window whatever the target's offset.
    const QPoint global = target->window()->mapToGlobal(onWindow);
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct DragFixture {
    // The tests advance this by one second, past the 0.3 s slide animations.
    ui::ManualTimeSource time;
    QStringList log;
    ui::Window window;
    DragBackStack* stack = new DragBackStack(new uitest::RecordingScreen("A", &log));
    QPushButton* button = nullptr;
    int clicks = 0;

    DragFixture() {
        window.setRootViewController(stack);
        window.show();
        auto* b = new uitest::RecordingScreen("B", &log);
        button = new QPushButton(QStringLiteral("Tap"), b->view());
        // The button covers 300x300 of screen B, so the points the tests use lie on it.
        button->setGeometry(0, 0, 300, 300);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // B is pushed after show, so the push captures a window-sized snapshot of A.
        stack->pushViewController(b, false);
    }
    // Press, move by `dx` in steps, release, over the button.
    void drag(int dx) {
        const QPoint from(100, 100);
        send(button, QEvent::MouseButtonPress, from);
        // There are four moves at quarter steps, each 2 below the press; for dx 120 they fall at
        // 30, 60, 90 and 120.
        for (int step = 1; step <= 4; ++step)
            send(button, QEvent::MouseMove, from + QPoint(dx * step / 4, 2));
        send(button, QEvent::MouseButtonRelease, from + QPoint(dx, 2));
        time.advanceSeconds(1);
    }
};

TEST(DragBackSubclass, FarEnoughPopsWithSnapshotBelowAndNoClick) {
    DragFixture f;
    ASSERT_EQ(f.stack->shots.size(), 1);
    EXPECT_EQ(f.stack->shots.first().size(), f.window.size());
    f.drag(120);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_EQ(f.stack->count(), 1);
    EXPECT_TRUE(f.stack->shots.isEmpty());
    // After the pop, the root view is back at its resting frame covering the window.
    EXPECT_EQ(f.stack->windowRootView()->geometry(), f.window.rect());
    EXPECT_GT(f.stack->moves, 0);
}

TEST(DragBackSubclass, ShortDragSlidesBackAndStays) {
    DragFixture f;
    send(f.button, QEvent::MouseButtonPress, {20, 100});
    send(f.button, QEvent::MouseMove, {50, 100});
    // While dragging the snapshot lies directly below the moved root view.
    ASSERT_TRUE(f.stack->below);
    QWidget* root = f.stack->windowRootView();
    const auto siblings = f.window.children();
    // The snapshot comes just before the root among the window's children, that is, directly below
    // it.
    EXPECT_EQ(siblings.indexOf(f.stack->below.data()) + 1, siblings.indexOf(root));
    // 50 - 20 = 30, inside the clamp.
    EXPECT_EQ(root->x(), 30);
    send(f.button, QEvent::MouseButtonRelease, {50, 100});
    f.time.advanceSeconds(1);
    EXPECT_EQ(f.clicks, 0);
    // 30 is not past 50, so no pop.
    EXPECT_EQ(f.stack->count(), 2);
    EXPECT_EQ(root->x(), 0);
    EXPECT_TRUE(f.stack->below.isNull());
}

TEST(DragBackSubclass, TapsAndLeftwardDragsStillReachTheScreen) {
    DragFixture f;
    f.drag(0);
    EXPECT_EQ(f.clicks, 1);
    f.drag(-40);
    EXPECT_EQ(f.clicks, 2);
    EXPECT_EQ(f.stack->count(), 2);
}

}  // namespace
