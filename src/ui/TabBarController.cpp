#include "ui/TabBarController.h"

#include "ui/Animation.h"
#include "ui/ContainerView.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"

namespace ui {

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

void TabBarController::loadView() {
    root_ = new ContainerView;
    root_->setBackgroundColor(Qt::white);
    content_ = new ContainerView(root_);
    bar_ = new TabBar(root_);
    connect(bar_, &TabBar::tabTapped, this, [this](int index) {
        setSelectedIndex(index);
        emit didSelectViewController(selectedViewController());
    });
    root_->setLayoutFunction([this] { layout(); });
    content_->setLayoutFunction([this] {
        if (ViewController* c = selectedViewController(); c && c->isViewLoaded())
            c->view()->setGeometry(content_->rect());
    });
    setView(root_);
    QList<TabBarItem*> items;
    for (ViewController* c : tabs_) items.append(c->tabBarItem());
    bar_->setItems(items);
    bar_->setSelectedIndex(selected_);
    barHidden_ = wantsBarHidden();
    barOffset_ = barHidden_ ? 1.0 : 0.0;
    showSelected();
}

TabBar* TabBarController::tabBar() {
    view();
    return bar_;
}

void TabBarController::layout() {
    if (!root_) return;
    const int w = root_->width();
    const int h = root_->height();
    const int barY = h - TabBar::kHeight + static_cast<int>(std::lround(barOffset_ * TabBar::kHeight));
    bar_->setGeometry(0, barY, w, TabBar::kHeight);
    bar_->setVisible(barOffset_ < 1.0);
    bar_->raise();
    // Screens use the full height while the bar is (going) away.
    content_->setGeometry(0, 0, w, barHidden_ ? h : h - TabBar::kHeight);
}

QList<ViewController*> TabBarController::appearanceChildren() const {
    if (ViewController* c = selectedViewController()) return {c};
    return {};
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers) {
    QList<ViewController*> list;
    for (ViewController* c : controllers) {
        if (c && !list.contains(c)) list.append(c);
    }
    ViewController* oldSelected = selectedViewController();
    const bool live = appearanceState() == AppearanceState::Appeared;
    QList<ViewController*> dropped;
    for (ViewController* c : tabs_) {
        if (!list.contains(c)) dropped.append(c);
    }
    for (ViewController* c : list) addChildViewController(c);
    tabs_ = list;
    if (selected_ < 0 || selected_ >= tabs_.size()) selected_ = tabs_.isEmpty() ? -1 : 0;
    ViewController* newSelected = selectedViewController();
    if (live && oldSelected != newSelected) {
        if (oldSelected) oldSelected->beginAppearanceTransition(false, false);
        if (newSelected) newSelected->beginAppearanceTransition(true, false);
    }
    if (bar_) {
        QList<TabBarItem*> items;
        for (ViewController* c : tabs_) items.append(c->tabBarItem());
        bar_->setItems(items);
        bar_->setSelectedIndex(selected_);
    }
    showSelected();
    if (live && oldSelected != newSelected) {
        if (oldSelected) oldSelected->endAppearanceTransition();
        if (newSelected) newSelected->endAppearanceTransition();
    }
    for (ViewController* c : dropped) {
        if (c->isViewLoaded()) c->view()->hide();
        c->removeFromParentViewController();
        c->deleteLater();
    }
    updateTabBarVisibility(false);
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= tabs_.size() || index == selected_) return;
    ViewController* from = selectedViewController();
    ViewController* to = tabs_[index];
    const bool live = appearanceState() == AppearanceState::Appeared;
    if (live) {
        if (from) from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    selected_ = index;
    if (bar_) bar_->setSelectedIndex(index);
    showSelected();
    updateTabBarVisibility(false);
    if (live) {
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::showSelected() {
    if (!content_) return;
    ViewController* selected = selectedViewController();
    for (ViewController* c : tabs_) {
        if (c != selected && c->isViewLoaded()) c->view()->hide();
    }
    if (!selected) return;
    QWidget* v = selected->view();
    if (v->parentWidget() != content_) v->setParent(content_);
    v->setGeometry(content_->rect());
    v->show();
}

bool TabBarController::wantsBarHidden() const {
    auto* nav = qobject_cast<NavigationController*>(selectedViewController());
    if (!nav) return false;
    const auto& stack = nav->viewControllers();
    for (int i = 1; i < stack.size(); ++i) {
        if (stack[i]->hidesBottomBarWhenPushed()) return true;
    }
    return false;
}

void TabBarController::updateTabBarVisibility(bool animated) {
    const bool hidden = wantsBarHidden();
    if (hidden != barHidden_) setTabBarHidden(hidden, animated);
}

void TabBarController::setTabBarHidden(bool hidden, bool animated) {
    barHidden_ = hidden;
    if (!root_) {
        barOffset_ = hidden ? 1.0 : 0.0;
        return;
    }
    const double target = hidden ? 1.0 : 0.0;
    if (!animated || appearanceState() != AppearanceState::Appeared) {
        Animation::stop(this, QStringLiteral("tabBar"));
        barOffset_ = target;
        layout();
        return;
    }
    const double start = barOffset_;
    layout();
    Animation::run(this, QStringLiteral("tabBar"), seconds(kBarSeconds), AnimationCurve::EaseInOut,
                   [this, start, target](double t) {
                       barOffset_ = start + (target - start) * t;
                       layout();
                   });
}

}  // namespace ui
