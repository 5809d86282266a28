#include "ui/NavigationController.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPixmap>

#include "ui/Animation.h"
#include "ui/ContainerView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace ui {

// Routes mouse events inside a stack's view to the stack's hook before the
// widget they were meant for, the innermost stack first.
class PointerDispatcher : public QObject {
public:
    static PointerDispatcher& instance() {
        static PointerDispatcher* dispatcher = [] {
            auto* d = new PointerDispatcher;
            if (qApp) qApp->installEventFilter(d);
            return d;
        }();
        return *dispatcher;
    }
    void add(QWidget* view, NavigationController* stack) { stacks_.insert(view, stack); }
    void remove(QWidget* view) { stacks_.remove(view); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (busy_ || stacks_.isEmpty() || !watched->isWidgetType()) return false;
        auto* target = static_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        NavigationController::PointerEvent pointer{
            type == QEvent::MouseButtonPress  ? NavigationController::PointerEvent::Phase::Pressed
            : type == QEvent::MouseMove       ? NavigationController::PointerEvent::Phase::Moved
                                              : NavigationController::PointerEvent::Phase::Released,
            // Where the pointer is on the window, whatever moved under it.
            target->window()->mapFromGlobal(mouse->globalPosition()), target, mouse->buttons()};
        if (type == QEvent::MouseButtonPress) {
            pressTarget_ = target;
            taken_ = false;
        }
        bool take = false;
        for (QWidget* w = target; w && !take; w = w->parentWidget()) {
            auto found = stacks_.constFind(w);
            if (found == stacks_.constEnd() || !*found) continue;
            take = (*found)->stackPointerEvent(pointer);
        }
        if (take && !taken_ && type != QEvent::MouseButtonPress && pressTarget_) {
            // The widget that saw the press must not take it as a click.
            taken_ = true;
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                               QPointF(-100000, -100000), mouse->button() == Qt::NoButton ? Qt::LeftButton : mouse->button(),
                               Qt::NoButton, Qt::NoModifier);
            QPointer<QWidget> pressed = pressTarget_;
            pressTarget_ = nullptr;
            busy_ = true;
            QCoreApplication::sendEvent(pressed, &cancel);
            busy_ = false;
        }
        if (type == QEvent::MouseButtonRelease) pressTarget_ = nullptr;
        return take;
    }

private:
    QHash<QWidget*, QPointer<NavigationController>> stacks_;
    QPointer<QWidget> pressTarget_;
    bool taken_ = false;
    bool busy_ = false;
};

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
    if (root) {
        adopt(root);
        stack_.append(root);
    }
}

NavigationController::~NavigationController() {
    if (root_) PointerDispatcher::instance().remove(root_);
}

void NavigationController::loadView() {
    root_ = new ContainerView;
    root_->setBackgroundColor(Qt::white);
    content_ = new ContainerView(root_);
    bar_ = new NavigationBar(root_);
    connect(bar_, &NavigationBar::backRequested, this, [this] { popViewController(true); });
    root_->setLayoutFunction([this] { layoutContent(); });
    content_->setLayoutFunction([this] {
        for (ViewController* c : stack_) {
            if (c->isViewLoaded() && c->view()->parentWidget() == content_)
                c->view()->resize(content_->size());
        }
    });
    setView(root_);
    PointerDispatcher::instance().add(root_, this);
    connect(root_, &QObject::destroyed, this, [view = root_] { PointerDispatcher::instance().remove(view); });
    if (!stack_.isEmpty()) showView(stack_.last());
    updateBar();
}

NavigationBar* NavigationController::navigationBar() {
    view();
    return bar_;
}

QWidget* NavigationController::contentArea() {
    view();
    return content_;
}

void NavigationController::layoutContent() {
    if (!root_) return;
    const int w = root_->width();
    const int barY = static_cast<int>(std::lround(-barOffset_ * NavigationBar::kHeight));
    bar_->setGeometry(0, barY, w, NavigationBar::kHeight);
    bar_->setVisible(barOffset_ < 1.0);
    const int top = barY + NavigationBar::kHeight;
    content_->setGeometry(0, top, w, std::max(0, root_->height() - top));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    view();
    barHidden_ = hidden;
    const double target = hidden ? 1.0 : 0.0;
    if (!animated || !isLive()) {
        Animation::stop(this, QStringLiteral("bar"));
        barOffset_ = target;
        layoutContent();
        return;
    }
    const double start = barOffset_;
    Animation::run(this, QStringLiteral("bar"), seconds(kPushSeconds), AnimationCurve::EaseInOut,
                   [this, start, target](double t) {
                       barOffset_ = start + (target - start) * t;
                       layoutContent();
                   });
}

ViewController* NavigationController::topViewController() const {
    return stack_.isEmpty() ? nullptr : stack_.last();
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    if (presentedViewController()) {
        ViewController* p = presentedViewController();
        while (p->presentedViewController()) p = p->presentedViewController();
        return p;
    }
    return top;
}

QList<ViewController*> NavigationController::appearanceChildren() const {
    if (ViewController* top = topViewController()) return {top};
    return {};
}

bool NavigationController::isLive() const { return appearanceState() == AppearanceState::Appeared; }

void NavigationController::adopt(ViewController* controller) { addChildViewController(controller); }

void NavigationController::discard(ViewController* controller) {
    if (!controller) return;
    if (controller->isViewLoaded()) controller->view()->hide();
    controller->removeFromParentViewController();
    controller->deleteLater();
}

void NavigationController::showView(ViewController* controller) {
    if (!content_) return;
    QWidget* v = controller->view();
    if (v->parentWidget() != content_) v->setParent(content_);
    v->setGeometry(content_->rect());
    v->show();
    v->raise();
}

void NavigationController::updateBar() {
    if (!bar_) return;
    ViewController* top = topViewController();
    ViewController* below = stack_.size() > 1 ? stack_[stack_.size() - 2] : nullptr;
    bar_->setItems(top ? top->navigationItem() : nullptr, below ? below->navigationItem() : nullptr);
}

void NavigationController::afterStackChange(bool animated) {
    updateBar();
    if (auto* tabs = tabBarController()) tabs->updateTabBarVisibility(animated);
    emit stackChanged();
}

void NavigationController::finishTransition() { Animation::finish(this, QStringLiteral("transition")); }

void NavigationController::animateSwap(ViewController* from, ViewController* to, bool forward,
                                       bool animated, bool live, QList<ViewController*> discarded) {
    QPointer<ViewController> guardFrom(from);
    QPointer<ViewController> guardTo(to);
    auto finish = [this, guardFrom, guardTo, live, discarded] {
        transitioning_ = false;
        if (guardFrom && guardFrom->isViewLoaded()) {
            guardFrom->view()->hide();
            guardFrom->view()->move(0, 0);
        }
        if (guardTo && guardTo->isViewLoaded()) guardTo->view()->move(0, 0);
        if (live) {
            if (guardFrom) guardFrom->endAppearanceTransition();
            if (guardTo) guardTo->endAppearanceTransition();
        }
        for (ViewController* c : discarded) discard(c);
    };
    if (live) {
        from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    if (!animated || !live || !content_) {
        finish();
        return;
    }
    transitioning_ = true;
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    const int w = content_->width();
    // The screen going under moves a third of the way, the one on top all of it.
    if (forward) {
        toView->raise();
    } else {
        fromView->show();
        fromView->raise();
    }
    QPointer<QWidget> fv(fromView), tv(toView);
    Animation::run(this, QStringLiteral("transition"), seconds(kPushSeconds), AnimationCurve::EaseOut,
                   [fv, tv, w, forward](double t) {
                       if (forward) {
                           if (tv) tv->move(static_cast<int>(std::lround(w * (1 - t))), 0);
                           if (fv) fv->move(static_cast<int>(std::lround(-w / 3.0 * t)), 0);
                       } else {
                           if (fv) fv->move(static_cast<int>(std::lround(w * t)), 0);
                           if (tv) tv->move(static_cast<int>(std::lround(-w / 3.0 * (1 - t))), 0);
                       }
                   },
                   [finish](bool) { finish(); });
}

void NavigationController::pushViewController(ViewController* controller, bool animated) {
    if (!controller || stack_.contains(controller) || controller == this) return;
    finishTransition();
    ViewController* from = topViewController();
    adopt(controller);
    stack_.append(controller);
    const bool live = isLive();
    showView(controller);
    afterStackChange(animated && live);
    if (!from) {
        if (live) {
            controller->beginAppearanceTransition(true, false);
            controller->endAppearanceTransition();
        }
        return;
    }
    animateSwap(from, controller, true, animated, live, {});
}

ViewController* NavigationController::popViewController(bool animated) {
    if (stack_.size() < 2) return nullptr;
    finishTransition();
    ViewController* from = stack_.takeLast();
    ViewController* to = stack_.last();
    const bool live = isLive();
    showView(to);
    afterStackChange(animated && live);
    animateSwap(from, to, false, animated, live, {from});
    return from;
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller,
                                                                  bool animated) {
    const auto index = stack_.indexOf(controller);
    if (index < 0 || index == stack_.size() - 1) return {};
    finishTransition();
    QList<ViewController*> popped = stack_.mid(index + 1);
    ViewController* from = stack_.last();
    stack_.resize(index + 1);
    const bool live = isLive();
    showView(controller);
    afterStackChange(animated && live);
    // Screens between the two never show again.
    for (ViewController* c : popped) {
        if (c != from && c->isViewLoaded()) c->view()->hide();
    }
    animateSwap(from, controller, false, animated, live, popped);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated) {
    if (stack_.isEmpty()) return {};
    return popToViewController(stack_.first(), animated);
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers) {
    finishTransition();
    QList<ViewController*> list;
    for (ViewController* c : controllers) {
        if (c && !list.contains(c)) list.append(c);
    }
    ViewController* oldTop = topViewController();
    ViewController* newTop = list.isEmpty() ? nullptr : list.last();
    const bool live = isLive();
    QList<ViewController*> dropped;
    for (ViewController* c : stack_) {
        if (!list.contains(c)) dropped.append(c);
    }
    for (ViewController* c : list) adopt(c);
    stack_ = list;
    for (ViewController* c : stack_) {
        if (c != newTop && c->isViewLoaded()) c->view()->hide();
    }
    if (newTop) showView(newTop);
    afterStackChange(false);
    if (oldTop != newTop && live) {
        if (oldTop) oldTop->beginAppearanceTransition(false, false);
        if (newTop) newTop->beginAppearanceTransition(true, false);
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
    }
    for (ViewController* c : dropped) discard(c);
}

QWidget* NavigationController::windowRootView() const {
    if (Window* w = window(); w && w->rootWidget()) return w->rootWidget();
    return root_ ? root_->window() : nullptr;
}

QImage NavigationController::captureWindowRootView() const {
    QWidget* v = windowRootView();
    if (!v) return {};
    return v->grab().toImage();
}

void NavigationController::insertBelowWindowRootView(QWidget* view) const {
    QWidget* rootView = windowRootView();
    if (!view || !rootView || !rootView->parentWidget()) return;
    view->setParent(rootView->parentWidget());
    view->show();
    view->stackUnder(rootView);
}

}  // namespace ui
