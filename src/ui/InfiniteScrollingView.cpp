#include "ui/InfiniteScrollingView.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/ScrollView.h"

namespace ui {

InfiniteScrollingView::InfiniteScrollingView(ScrollView* scrollView, std::function<void()> handler)
    : QWidget(nullptr), scrollView_(scrollView), handler_(std::move(handler)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(800);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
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
    p.setPen(QPen(QColor(150, 150, 150), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20), int(-angle_ * 16), 270 * 16);
}

}  // namespace ui
