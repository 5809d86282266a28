/*
 * Runs one screen's life: it loads the view lazily, keeps a parent/child tree alongside QObject
 * ownership, and feeds view resizes into the layout hooks. It also pairs the will/did appearance
 * hooks down through appearanceChildren. Modal presentation lays the presented view over the
 * root's top-level widget. A done closure, run by a ModalTransition, by a frame animation or at
 * once, ends both appearance changes and calls the completion. Dismissal also clears the links and
 * deletes the screen later.
 */
#include "ui/ViewController.h"

#include <QEvent>

#include "ui/Animation.h"
#include "ui/ContainerView.h"
#include "ui/ModalTransition.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    // addChildViewController made the children QObject children, so QObject deletes them after
    // this body. Their parent_ is cleared first, so their own destructors do not reach back into
    // this list.
    for (ViewController* child : children_) child->parent_ = nullptr;
    children_.clear();
    if (parent_) parent_->children_.removeAll(this);
    // The link is cleared only if the presenter still points at this screen.
    if (presenting_ && presenting_->presented_ == this) presenting_->presented_ = nullptr;
    if (presented_) {
        // The presented screen's back link is cleared first, so its destructor does not write into
        // this half-destroyed screen.
        presented_->presenting_ = nullptr;
        delete presented_.data();
    }
    // The view may sit inside a container's widget that outlives this screen.
    delete view_.data();
}

QWidget* ViewController::view() {
    if (!view_) {
        loadView();
        // A loadView override that sets no view still gets a plain ContainerView.
        if (!view_) setView(new ContainerView);
        // viewDidLoad runs after view_ is set, so the hook can call view() without loading again.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* view) {
    if (view_ == view) return;
    delete view_.data();
    view_ = view;
    // The filter turns each resize of the view into the layout hook pair.
    if (view) view->installEventFilter(this);
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.data() && event->type() == QEvent::Resize) {
        // This marks layout as done, so the first appearance does not run the pair again.
        laidOut_ = true;
        viewWillLayoutSubviews();
        viewDidLayoutSubviews();
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::loadView() {
    auto* view = new ContainerView;
    view->setBackgroundColor(Qt::white);
    setView(view);
}

void ViewController::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    navigationItem()->setTitle(title);
    emit titleChanged(title);
}

NavigationItem* ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = new NavigationItem(this);
        // The item starts with the current title; setTitle keeps it in step afterwards.
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

TabBarItem* ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = new TabBarItem(this);
        // Unlike the navigation item, this item is not updated by later setTitle calls.
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void ViewController::addChildViewController(ViewController* child) {
    // Null, this screen itself and an existing child are ignored; a child of another screen moves
    // here.
    if (!child || child == this || child->parent_ == this) return;
    child->removeFromParentViewController();
    // QObject ownership moves too, so deleting this screen deletes the child.
    child->setParent(this);
    child->parent_ = this;
    children_.append(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    parent_->children_.removeAll(this);
    parent_ = nullptr;
}

NavigationController* ViewController::navigationController() const {
    // Only parent_ is followed, never presenting_, so a presented screen outside any container
    // finds none.
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = qobject_cast<NavigationController*>(p)) return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* tabs = qobject_cast<TabBarController*>(p)) return tabs;
    }
    return nullptr;
}

ViewController* ViewController::rootAncestor() {
    ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root;
}

Window* ViewController::window() const {
    return view_ ? qobject_cast<Window*>(view_->window()) : nullptr;
}

void ViewController::setModalTransition(std::shared_ptr<ModalTransition> transition) {
    transition_ = std::move(transition);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing)
            return;
        // The view is loaded before viewWillAppear, so the hook can use it.
        view();
        appearance_ = AppearanceState::Appearing;
        lastAnimated_ = animated;
        viewWillAppear(animated);
        // This covers a first appearance before any resize has reached eventFilter.
        if (!laidOut_) {
            laidOut_ = true;
            viewWillLayoutSubviews();
            viewDidLayoutSubviews();
        }
    } else {
        if (appearance_ == AppearanceState::Disappeared ||
            appearance_ == AppearanceState::Disappearing)
            return;
        appearance_ = AppearanceState::Disappearing;
        lastAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children begin after this screen and, in endAppearanceTransition, end after it too.
    for (ViewController* child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        // An end with no matching begin does nothing and does not reach the children.
        return;
    }
    for (ViewController* child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::presentViewController(ViewController* controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller == this) return;
    ViewController* from = this;
    while (from->presented_) from = from->presented_;
    from->presentFromHere(controller, animated, std::move(completion));
}

void ViewController::presentFromHere(ViewController* controller, bool animated,
                                     std::function<void()> completion) {
    QWidget* host = rootAncestor()->view()->window();
    ViewController* covered = rootAncestor();
    const bool fullScreen = controller->modalStyle_ == ModalPresentationStyle::FullScreen;

    // The QObject parent becomes this presenter, whose destructor also deletes presented_.
    controller->removeFromParentViewController();
    controller->setParent(this);
    controller->presenting_ = this;
    presented_ = controller;

    QWidget* presentedView = controller->view();
    presentedView->setParent(host);
    // The presented view covers the whole top-level widget of the root's view.
    presentedView->setGeometry(host->rect());
    presentedView->show();
    presentedView->raise();
    // Window overlays and message bars stay above every screen.
    for (QObject* child : host->children()) {
        if (child->isWidgetType() && child->property("ui.keepOnTop").toBool())
            static_cast<QWidget*>(child)->raise();
    }

    // The covered screen begins disappearing before the presented one begins appearing; an
    // OverFullScreen screen leaves it appeared.
    if (fullScreen) covered->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    // Either screen may be deleted before the transition finishes, so the closure checks these
    // guards.
    QPointer<ViewController> guardPresented(controller);
    QPointer<ViewController> guardCovered(covered);
    // The screen that leaves hears first, as on a push.
    auto done = [guardPresented, guardCovered, fullScreen, completion = std::move(completion)] {
        if (fullScreen && guardCovered) guardCovered->endAppearanceTransition();
        if (guardPresented) guardPresented->endAppearanceTransition();
        if (completion) completion();
    };
    if (controller->transition_) {
        controller->transition_->animatePresentation(host, presentedView, covered->view(), animated,
                                                     std::move(done));
    } else if (animated) {
        // For example, with an 800-pixel-tall host the view starts at y 800 and slides up to y 0.
        presentedView->move(0, host->height());
        Animation::animateFrame(presentedView, host->rect(), seconds(kPresentSeconds),
                                AnimationCurve::EaseOut,
                                [done = std::move(done)](bool) { done(); });
    } else {
        // With no animation, the transitions end and the completion runs before this call returns.
        done();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        // A screen that presents nothing asks its presenter, which then dismisses this screen.
        if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    ViewController* controller = presented_;
    // A second dismissal of the same screen while one is under way is ignored.
    if (controller->dismissing_) return;
    // Whatever the dismissed screen presents goes with it, at once.
    if (controller->presented_) controller->dismissViewController(false);
    controller->dismissing_ = true;

    ViewController* covered = rootAncestor();
    const bool fullScreen = controller->modalStyle_ == ModalPresentationStyle::FullScreen;
    QWidget* presentedView = controller->view();
    // A view with no parent is used as its own host.
    QWidget* host = presentedView->parentWidget() ? presentedView->parentWidget() : presentedView;

    controller->beginAppearanceTransition(false, animated);
    if (fullScreen) covered->beginAppearanceTransition(true, animated);

    QPointer<ViewController> guardSelf(this);
    QPointer<ViewController> guardPresented(controller);
    QPointer<ViewController> guardCovered(covered);
    auto done = [guardSelf, guardPresented, guardCovered, fullScreen,
                 completion = std::move(completion)] {
        if (guardPresented) {
            guardPresented->endAppearanceTransition();
            // The view is hidden once its disappearance ends; deleteLater lets the object outlive
            // the code still running here.
            if (guardPresented->view_) guardPresented->view_->hide();
        }
        if (fullScreen && guardCovered) guardCovered->endAppearanceTransition();
        // The link is cleared only if no other screen has been presented from here since.
        if (guardSelf && guardSelf->presented_ == guardPresented) guardSelf->presented_ = nullptr;
        if (guardPresented) {
            guardPresented->presenting_ = nullptr;
            guardPresented->deleteLater();
        }
        if (completion) completion();
    };
    if (controller->transition_) {
        controller->transition_->animateDismissal(host, presentedView, covered->view(), animated,
                                                  std::move(done));
    } else if (animated) {
        // The view slides down by the host's height, off its bottom edge.
        Animation::animateFrame(presentedView, presentedView->geometry().translated(0, host->height()),
                                seconds(kPresentSeconds), AnimationCurve::EaseIn,
                                [done = std::move(done)](bool) { done(); });
    } else {
        done();
    }
}

}  // namespace ui
