/*
 * Gives each stack a drag back gesture built from stored screenshots. Every push stores a picture
 * of the window's root view and every pop drops the newest one, while a stack that appears with
 * none queues for a shared capture after the first frame. stackPointerEvent turns a press that
 * travels past the slop into beginDrag. beginDrag builds a layer under the root view holding the
 * last screenshot and a black mask, and moveViewWithX shifts the root view and rescales and
 * darkens that layer each frame. endDrag passes the release offset to finishAt, which animates to
 * rest or to the pop position.
 */
#include "shell/VARQNavigationController.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <utility>

#include "shell/DragBack.h"
#include "shell/Palette.h"
#include "ui/Animation.h"
#include "ui/FirstFrame.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQNavigationController::VARQNavigationController(ui::ViewController* root, QObject* parent)
    : ui::NavigationController(root, parent) {}

VARQNavigationController::~VARQNavigationController() {
    // The layer lives next to the window's root view, not inside this stack.
    if (backgroundView_) backgroundView_->deleteLater();
}

void VARQNavigationController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    // The drag is switched back on at every load, even if it was turned off before the view
    // loaded.
    setCanDragBack(true);
    // The bar shows by default; a stack whose owner hid it right after
    // creating it (the root stack) keeps it hidden.
    auto* bar = navigationBar();
    bar->setTintColor(Qt::white);
    bar->setTitleTextColor(Qt::white);
    bar->setBackgroundImage(ui::Image::imageWithColor(palette::kBrandBlue));
    bar->setBarTintColor(palette::kBrandBlue);
}

void VARQNavigationController::viewDidAppear(bool animated) {
    ui::NavigationController::viewDidAppear(animated);
    // Only a stack with no screenshot yet waits for one; after the first shot, or after any push,
    // later appearances queue nothing.
    if (!screenShotsList_.isEmpty()) return;
    // Taken once the frame that shows the stack is out (at launch, once the
    // first frame has been handled): rendering the whole window here would
    // delay that frame for a picture nobody sees yet.
    auto& waiting = waitingForFirstShot();
    // A stack that appears twice before the shot is queued twice; the second entry is skipped
    // because the first one already left a screenshot.
    waiting.append(this);
    // Only the stack that finds the queue empty schedules the callback; the stacks that join after
    // it are handled by that same call.
    if (waiting.size() == 1) ui::FirstFrame::soon(qApp, &VARQNavigationController::takeFirstShots);
}

QList<QPointer<VARQNavigationController>>& VARQNavigationController::waitingForFirstShot() {
    static QList<QPointer<VARQNavigationController>> waiting;
    return waiting;
}

void VARQNavigationController::takeFirstShots() {
    // The queue is swapped for an empty one first, so a stack that appears after this point
    // schedules a new round.
    const auto stacks = std::exchange(waitingForFirstShot(), {});
    // Every stack captures its window's root view: stacks that appeared
    // together share one rendering of it.
    QImage shot;
    const QWidget* shotOf = nullptr;
    for (const auto& stack : stacks) {
        // Skipped entries: destroyed stacks, stacks that gained a screenshot since queuing
        // (through a push), and stacks no longer shown.
        if (!stack || !stack->screenShotsList_.isEmpty() || !stack->isAppeared()) continue;
        const QWidget* root = stack->windowRootView();
        if (!root) continue;
        // Stacks A and B on one window share a single rendering, while a stack C on another window
        // renders its own root view.
        if (root != shotOf) {
            shot = stack->capture();
            shotOf = root;
        }
        // A null image from an empty-sized root view leaves the list empty, so the stack queues
        // again on its next appearance.
        if (!shot.isNull()) stack->screenShotsList_.append(shot);
    }
}

void VARQNavigationController::setCanDragBack(bool canDragBack) {
    // There is no platform edge swipe to switch the other way: the drag is
    // the only back gesture.
    canDragBack_ = canDragBack;
}

QImage VARQNavigationController::capture() const {
    QWidget* root = windowRootView();
    if (!root || root->size().isEmpty()) return {};
    return captureWindowRootView();
}

void VARQNavigationController::pushViewController(ui::ViewController* controller, bool animated) {
    // A null controller, or one already in the stack, goes to the base with no screenshot, so
    // pictures are kept only for new screens.
    if (!controller || viewControllers().contains(controller)) {
        ui::NavigationController::pushViewController(controller, animated);
        return;
    }
    // The capture is taken before the push, so it shows the screen about to be covered, which is
    // what the drag later reveals.
    const QImage shot = capture();
    if (!shot.isNull()) screenShotsList_.append(shot);
    ui::NavigationController::pushViewController(controller, animated);
}

ui::ViewController* VARQNavigationController::popViewController(bool animated) {
    if (!screenShotsList_.isEmpty()) screenShotsList_.removeLast();
    return ui::NavigationController::popViewController(animated);
}

bool VARQNavigationController::stackPointerEvent(const PointerEvent& event) {
    using Phase = PointerEvent::Phase;
    switch (event.phase) {
    case Phase::Pressed:
        // Tracking starts only when no drag is running and dragback allows one at this depth;
        // returning false lets the press reach the screens.
        tracking_ = !isMoving_ && dragback::shouldReceiveTouch(count(), canDragBack_);
        pressPoint_ = event.windowPos;
        return false;
    case Phase::Moved:
        if (isMoving_) {
            // A move with the left button up ends the drag as cancelled, for a release this stack
            // never received.
            if (!(event.buttons & Qt::LeftButton)) {
                endDrag(event.windowPos, true);
                return true;
            }
            // The offset counts from the point where the drag began, past the slop, so the content
            // starts at 0 instead of jumping.
            moveViewWithX(event.windowPos.x() - startTouch_.x());
            return true;
        }
        if (tracking_ && (event.buttons & Qt::LeftButton)) {
            const QPointF translation = event.windowPos - pressPoint_;
            // A move of (2, 1) has a length of 3, below kSlop 4, so it stays a tap; a move of (3,
            // 2) gives 5 and is decided here.
            if (translation.manhattanLength() < kSlop) return false;
            // Tracking ends at the first move past the slop either way, so a press that is not a
            // back drag never becomes one later.
            tracking_ = false;
            const double width = ui::Screen::logicalSize().width();
            if (dragback::shouldReceiveTouch(count(), canDragBack_) &&
                dragback::shouldBegin(canDragBack_, pressPoint_, width, translation)) {
                beginDrag(event.windowPos);
                return true;
            }
        }
        return false;
    case Phase::Released:
        tracking_ = false;
        if (isMoving_) {
            endDrag(event.windowPos, false);
            return true;
        }
        return false;
    }
    return false;
}

void VARQNavigationController::beginDrag(QPointF point) {
    QWidget* root = windowRootView();
    if (!root) return;
    isMoving_ = true;
    startTouch_ = point;
    // The layer and its mask are built on the first drag, sized to the root view at that moment
    // and placed below it; later drags reuse them.
    if (!backgroundView_) {
        backgroundView_ = new QWidget;
        backgroundView_->setGeometry(0, 0, root->width(), root->height());
        insertBelowWindowRootView(backgroundView_);
        blackMask_ = new QWidget(backgroundView_);
        blackMask_->setGeometry(backgroundView_->rect());
        // Auto-fill makes the mask paint its palette's window colour, which moveViewWithX sets to
        // a translucent black.
        blackMask_->setAutoFillBackground(true);
    }
    backgroundView_->show();
    // A fresh label is made on every drag so it shows the newest screenshot; with no screenshots
    // only the mask shows.
    delete lastScreenShotView_;
    lastScreenShotView_ = new QLabel(backgroundView_);
    lastScreenShotView_->setScaledContents(true);
    if (!screenShotsList_.isEmpty())
        lastScreenShotView_->setPixmap(QPixmap::fromImage(screenShotsList_.last()));
    lastScreenShotView_->show();
    lastScreenShotView_->stackUnder(blackMask_);
    blackMask_->show();
    // Frame zero sets the starting scale and darkness before the first move.
    moveViewWithX(0);
}

void VARQNavigationController::moveViewWithX(double x) {
    // The offset is clamped once, so the root view's position, the scale and the mask opacity all
    // use the same value.
    x = dragback::clampOffset(x);
    if (QWidget* root = windowRootView()) root->move(qRound(x), root->y());
    if (!backgroundView_) return;
    const QRect full = backgroundView_->rect();
    const double scale = dragback::screenshotScale(x);
    // For a 375 by 667 layer at scale 0.95, the label becomes 356 by 634 and is centred by moving
    // it by the difference of the centres.
    const QSize size(qRound(full.width() * scale), qRound(full.height() * scale));
    if (lastScreenShotView_)
        lastScreenShotView_->setGeometry(QRect(QPoint(0, 0), size).translated(
            full.center() - QRect(QPoint(0, 0), size).center()));
    if (blackMask_) {
        QPalette palette = blackMask_->palette();
        QColor black(Qt::black);
        black.setAlphaF(static_cast<float>(dragback::maskOpacity(x)));
        palette.setColor(QPalette::Window, black);
        blackMask_->setPalette(palette);
    }
}

void VARQNavigationController::endDrag(QPointF point, bool cancelled) {
    const double distance = point.x() - startTouch_.x();
    // A cancelled drag finishes at offset 0 with no pop, so the content snaps back and the
    // animation only clears the drag state.
    finishAt(cancelled ? 0.0 : distance, !cancelled && dragback::shouldPop(distance));
}

void VARQNavigationController::finishAt(double offset, bool pop) {
    QWidget* root = windowRootView();
    const double from = dragback::clampOffset(offset);
    const double to = pop ? dragback::kMaxOffset : 0.0;
    // The finish callback holds a QPointer, so it does nothing if the stack was destroyed during
    // the animation.
    QPointer<VARQNavigationController> self(this);
    ui::Animation::run(
        this, QString::fromUtf8(kDragKey), ui::seconds(dragback::kAnimationSeconds), ui::AnimationCurve::EaseInOut,
        [this, from, to](double progress) { moveViewWithX(from + (to - from) * progress); },
        [self, root = QPointer<QWidget>(root), pop](bool) {
            if (!self) return;
            // The pop is not animated because the content has already slid away; the root view
            // then returns to x 0 so the next screen shows in place.
            if (pop) {
                self->popViewController(false);
                if (root) root->move(0, root->y());
            }
            // isMoving_ is cleared only here, so new presses cannot start a drag until the
            // animation ends; the layer is hidden, not destroyed.
            self->isMoving_ = false;
            if (self->backgroundView_) self->backgroundView_->hide();
        });
}

}  // namespace mirvale
