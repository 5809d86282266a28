#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>

#include "ui/ViewController.h"

class QMouseEvent;

namespace ui {

class ContainerView;
class NavigationBar;

// A stack of screens under a navigation bar. Push and pop slide; setting the
// whole list does not. Screens taken off the stack are deleted.
//
// A subclass can add its own gestures (a drag to go back): every pointer
// event inside the stack's view reaches stackPointerEvent first, the window's
// root view can be rendered into an image and a view put just below it, and
// Animation moves frames. push/pop are virtual so it can keep a snapshot per
// screen.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kPushSeconds = 0.3;

    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);
    ~NavigationController() override;

    // Ignored for a null screen or one already on the stack.
    virtual void pushViewController(ViewController* controller, bool animated);
    // Null when only the root screen is left. The popped screen is deleted
    // once the event loop runs again.
    virtual ViewController* popViewController(bool animated);
    virtual QList<ViewController*> popToRootViewController(bool animated);
    virtual QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    // Replaces the whole stack without animation; screens that are not in the
    // new list are deleted.
    virtual void setViewControllers(const QList<ViewController*>& controllers);

    ViewController* topViewController() const;
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;
    const QList<ViewController*>& viewControllers() const { return stack_; }
    int count() const { return static_cast<int>(stack_.size()); }

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // The area below the bar where the screens' views live.
    QWidget* contentArea();

    bool isTransitioning() const { return transitioning_; }
    // Ends a running push or pop at once.
    void finishTransition();

    // Pointer events on the stack, in window coordinates.
    struct PointerEvent {
        enum class Phase { Pressed, Moved, Released };
        Phase phase;
        QPointF windowPos;
        QWidget* target;
        // Buttons held after the event (none on a hover move or a release).
        Qt::MouseButtons buttons;
    };

    // The view of the window's root screen (what a drag back moves), or the
    // top-level widget this stack is in.
    QWidget* windowRootView() const;
    // That view rendered into an image at the screen's pixel ratio.
    QImage captureWindowRootView() const;
    // Puts `view` into the root view's parent, directly below it.
    void insertBelowWindowRootView(QWidget* view) const;

signals:
    void stackChanged();

protected:
    void loadView() override;
    QList<ViewController*> appearanceChildren() const override;
    // Called for every press, move and release inside this stack's view, the
    // innermost stack first. Returning true takes the event away from the
    // widget it was meant for (a press already delivered is then cancelled).
    virtual bool stackPointerEvent(const PointerEvent& /*event*/) { return false; }

private:
    friend class PointerDispatcher;
    bool isLive() const;
    void adopt(ViewController* controller);
    void discard(ViewController* controller);
    void showView(ViewController* controller);
    void updateBar();
    void layoutContent();
    void animateSwap(ViewController* from, ViewController* to, bool forward, bool animated, bool live,
                     QList<ViewController*> discarded);
    void afterStackChange(bool animated);

    QList<ViewController*> stack_;
    ContainerView* root_ = nullptr;
    ContainerView* content_ = nullptr;
    NavigationBar* bar_ = nullptr;
    bool barHidden_ = false;
    double barOffset_ = 0;  // 0 shown, 1 hidden
    bool transitioning_ = false;
};

}  // namespace ui
