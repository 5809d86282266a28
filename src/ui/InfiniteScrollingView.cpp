#include "ui/InfiniteScrollingView.h"

#include <QPainter>

#include "ui/LoadingArc.h"
#include "ui/ScrollView.h"

namespace ui {

InfiniteScrollingView::InfiniteScrollingView(ScrollView* scrollView, std::function<void()> handler)
    : QWidget(nullptr), scrollView_(scrollView), handler_(std::move(handler)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_ = new LoadingArc(this);
}

void InfiniteScrollingView::startAnimating() {
    if (state_ == State::Loading || !active_) return;
    state_ = State::Loading;
    if (ScrollView::animationsEnabled()) spin_->start();
    scrollView_->setExtraBottomInset(kHeight);
    update();
    if (handler_) handler_();
}

void InfiniteScrollingView::stopAnimating() {
    if (state_ == State::Stopped) return;
    state_ = State::Stopped;
    spin_->stop();
    scrollView_->setExtraBottomInset(0);
    update();
}

void InfiniteScrollingView::setActive(bool on) {
    if (!on) stopAnimating();
    active_ = on;
    setVisible(on);
}

void InfiniteScrollingView::paintEvent(QPaintEvent*) {
    if (state_ != State::Loading) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(LoadingArc::pen());
    spin_->paint(p, QPointF(width() / 2.0, height() / 2.0));
}

}  // namespace ui
