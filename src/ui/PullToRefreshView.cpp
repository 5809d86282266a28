#include "ui/PullToRefreshView.h"

#include <QPainter>
#include <algorithm>

#include "ui/LoadingArc.h"
#include "ui/ScrollView.h"

namespace ui {

PullToRefreshView::PullToRefreshView(ScrollView* scrollView, std::function<void()> handler)
    : QWidget(nullptr), scrollView_(scrollView), handler_(std::move(handler)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    spin_ = new LoadingArc(this);
}

void PullToRefreshView::setState(State state) {
    if (state == state_) return;
    state_ = state;
    showCustomViews();
    if (state == State::Loading && ScrollView::animationsEnabled()) spin_->start();
    else spin_->stop();
    update();
    if (stateChanged_) stateChanged_(state);
}

void PullToRefreshView::startAnimating() {
    if (state_ == State::Loading) return;
    setState(State::Loading);
    scrollView_->setExtraTopInset(kHeight);
}

void PullToRefreshView::stopAnimating() {
    if (state_ == State::Stopped) return;
    setState(State::Stopped);
    scrollView_->setExtraTopInset(0);
}

void PullToRefreshView::pulled(qreal distance, bool dragging) {
    pulled_ = distance;
    if (state_ == State::Loading) return;
    if (dragging) setState(distance >= kHeight ? State::Triggered : State::Stopped);
    update();
}

void PullToRefreshView::released() {
    if (state_ != State::Triggered) return;
    startAnimating();
    if (handler_) handler_();
}

void PullToRefreshView::setCustomView(QWidget* view, State state) {
    if (!view) return;
    view->setParent(this);
    custom_[size_t(state)] = view;
    resizeEvent(nullptr);
    showCustomViews();
}

QWidget* PullToRefreshView::customView(State state) const { return custom_[size_t(state)]; }

void PullToRefreshView::showCustomViews() {
    QWidget* current = custom_[size_t(state_)];
    for (const auto& view : custom_)
        if (view && view != current) view->hide();
    if (current) current->show();
    update();
}

void PullToRefreshView::resizeEvent(QResizeEvent*) {
    for (const auto& view : custom_)
        if (view) view->move((width() - view->width()) / 2, (height() - view->height()) / 2);
}

void PullToRefreshView::paintEvent(QPaintEvent*) {
    if (custom_[size_t(state_)]) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(LoadingArc::pen());
    if (state_ == State::Loading) {
        spin_->paint(p, c);
        return;
    }
    // The ring closes as the user pulls; a full ring means "let go to refresh".
    const qreal share = std::clamp(pulled_ / kHeight, 0.0, 1.0);
    p.drawArc(LoadingArc::ring(c), 90 * 16, -int(360 * 16 * share));
}

}  // namespace ui
