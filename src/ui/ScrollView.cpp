#include "ui/ScrollView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/InfiniteScrollingView.h"
#include "ui/PullToRefreshView.h"

namespace ui {

namespace {
bool g_animations = true;
constexpr qreal kFlickSeconds = 0.35;  // how far a flick carries, in seconds of its speed
}  // namespace

namespace {
// A rounded grey bar drawn over the content.
class Indicator : public QWidget {
public:
    explicit Indicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        const qreal r = std::min(width(), height()) / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};
}  // namespace

void ScrollView::setAnimationsEnabled(bool enabled) { g_animations = enabled; }
bool ScrollView::animationsEnabled() { return g_animations; }

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::WheelFocus);
    viewport()->setAutoFillBackground(true);
    scrollAnim_ = new QVariantAnimation(this);
    connect(scrollAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                applyOffset(v.toPointF());
                showIndicators();
            });
    connect(scrollAnim_, &QVariantAnimation::finished, this, [this] {
        checkInfinite();
        if (decelerating_) {
            decelerating_ = false;
            didEndDecelerating();
        }
    });
    vIndicator_ = new Indicator(viewport());
    hIndicator_ = new Indicator(viewport());
    indicatorTimer_ = new QTimer(this);
    indicatorTimer_->setSingleShot(true);
    indicatorTimer_->setInterval(600);
    connect(indicatorTimer_, &QTimer::timeout, this, [this] {
        vIndicator_->hide();
        hIndicator_->hide();
    });
    insetAnim_ = new QVariantAnimation(this);
    connect(insetAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const QRectF r = v.toRectF();  // left, top, right, bottom packed as a rect
        inset_ = QMargins(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
        if (!dragging_) applyOffset(clamp(offset_));
        else layoutContent();
    });
}

ScrollView::~ScrollView() = default;

QWidget* ScrollView::contentView() {
    if (!content_) {
        content_ = new QWidget(viewport());
        content_->resize(contentSize_);
        content_->move(-offset_.toPoint());
        content_->lower();
        content_->show();
    }
    return content_;
}

void ScrollView::setContentSize(QSize size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    if (content_) content_->resize(size);
    if (!dragging_ && scrollAnim_->state() != QAbstractAnimation::Running) applyOffset(clamp(offset_));
    else layoutContent();
}

void ScrollView::setContentOffset(QPointF offset, bool animated) {
    stopScrollAnimation();
    // An offset set while the user drags (a view that recycles its pages)
    // moves the drag's origin with it, so the finger keeps its place.
    if (drag_ == Drag::Scroll) pressOffset_ += offset - offset_;
    if (animated && g_animations) animateTo(offset, 300);
    else applyOffset(offset);
}

void ScrollView::setContentInset(QMargins inset, bool animated) {
    insetAnim_->stop();
    if (animated && g_animations) {
        insetAnim_->setDuration(250);
        insetAnim_->setEasingCurve(QEasingCurve::OutCubic);
        insetAnim_->setStartValue(QRectF(inset_.left(), inset_.top(), inset_.right(), inset_.bottom()));
        insetAnim_->setEndValue(QRectF(inset.left(), inset.top(), inset.right(), inset.bottom()));
        insetAnim_->start();
        return;
    }
    inset_ = inset;
    if (!dragging_) applyOffset(clamp(offset_));
    else layoutContent();
}

void ScrollView::setExtraTopInset(int top) {
    const bool grew = top > extraTop_;
    extraTop_ = top;
    extraInsetChanged(grew);
}

void ScrollView::setExtraBottomInset(int bottom) {
    const bool grew = bottom > extraBottom_;
    extraBottom_ = bottom;
    extraInsetChanged(grew);
}

void ScrollView::extraInsetChanged(bool grew) {
    if (dragging_) return;
    // Growing keeps the header or footer where the user let it go; giving the
    // room back while it is in view scrolls it away.
    const QPointF target = clamp(offset_);
    if (!grew && target != offset_) setContentOffset(target, true);
    else layoutContent();
}

QMargins ScrollView::effectiveInset() const {
    return inset_ + QMargins(0, extraTop_, 0, extraBottom_);
}

QPointF ScrollView::minimumOffset() const {
    const QMargins in = effectiveInset();
    return {qreal(-in.left()), qreal(-in.top())};
}

bool ScrollView::contentEndsWithin(qreal distance) const {
    const qreal bottom = contentOffset().y() + viewport()->height();
    return contentSize_.height() > 0 && bottom >= contentSize_.height() - distance;
}

QPointF ScrollView::maximumOffset() const {
    const QMargins in = effectiveInset();
    const QSize view = viewport()->size();
    const QPointF lo = minimumOffset();
    return {std::max(lo.x(), qreal(contentSize_.width() + in.right() - view.width())),
            std::max(lo.y(), qreal(contentSize_.height() + in.bottom() - view.height()))};
}

QPointF ScrollView::clamp(QPointF p) const {
    const QPointF lo = minimumOffset(), hi = maximumOffset();
    return {std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y())};
}

QPointF ScrollView::rubberBand(QPointF p) const {
    const QPointF lo = minimumOffset(), hi = maximumOffset();
    auto band = [&](qreal v, qreal a, qreal b) {
        if (!bounces_) return std::clamp(v, a, b);
        if (v < a) return a - (a - v) * 0.5;
        if (v > b) return b + (v - b) * 0.5;
        return v;
    };
    return {band(p.x(), lo.x(), hi.x()), band(p.y(), lo.y(), hi.y())};
}

bool ScrollView::isDecelerating() const { return scrollAnim_->state() == QAbstractAnimation::Running; }

void ScrollView::stopScrollAnimation() {
    decelerating_ = false;
    scrollAnim_->stop();
}

void ScrollView::applyOffset(QPointF offset) {
    if (offset == offset_) {
        layoutContent();
        return;
    }
    offset_ = offset;
    if (content_) content_->move(-offset_.toPoint());
    layoutContent();
    didScroll();
    if (didScroll_) didScroll_(*this);
    checkPullState();
}

void ScrollView::animateTo(QPointF target, int ms) {
    scrollAnim_->stop();
    if (!g_animations || ms <= 0) {
        applyOffset(target);
        if (decelerating_) {
            decelerating_ = false;
            didEndDecelerating();
        }
        return;
    }
    scrollAnim_->setDuration(ms);
    scrollAnim_->setEasingCurve(QEasingCurve::OutCubic);
    scrollAnim_->setStartValue(offset_);
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

QWidget* ScrollView::verticalScrollIndicator() const { return vIndicator_->isVisible() ? vIndicator_ : nullptr; }

// Sized by how much of the content is in view, placed by the offset.
void ScrollView::showIndicators() {
    const QSize view = viewport()->size();
    const QMargins in = effectiveInset();
    auto place = [&](QWidget* bar, bool shown, qreal offset, int content, int extent, bool vertical) {
        const qreal total = content + (vertical ? in.top() + in.bottom() : in.left() + in.right());
        if (!shown || total <= extent || extent <= 0) {
            bar->hide();
            return;
        }
        const int length = std::max(20, int(extent * extent / total));
        const qreal start = vertical ? offset + in.top() : offset + in.left();
        const int pos = int(std::clamp(start / (total - extent), 0.0, 1.0) * (extent - length - 6)) + 3;
        if (vertical) bar->setGeometry(view.width() - 5, pos, 3, length - 3);
        else bar->setGeometry(pos, view.height() - 5, length - 3, 3);
        bar->show();
        bar->raise();
    };
    place(vIndicator_, showsVertical_, offset_.y(), contentSize_.height(), view.height(), true);
    place(hIndicator_, showsHorizontal_, offset_.x(), contentSize_.width(), view.width(), false);
    indicatorTimer_->start();
}

int ScrollView::currentPage() const {
    const QSize view = viewport()->size();
    if (contentSize_.width() > view.width() && view.width() > 0)
        return qRound(offset_.x() / view.width());
    if (view.height() <= 0) return 0;
    return qRound(offset_.y() / view.height());
}

void ScrollView::scrollToPage(int page, bool animated) {
    const QSize view = viewport()->size();
    const bool horizontal = contentSize_.width() > view.width();
    const QPointF target = clamp(horizontal ? QPointF(page * view.width(), offset_.y())
                                            : QPointF(offset_.x(), page * view.height()));
    setContentOffset(target, animated);
}

void ScrollView::layoutContent() { placeRefreshViews(); }
void ScrollView::tapAt(QPoint) {}
void ScrollView::pressAt(QPoint) {}
void ScrollView::cancelPress() {}
bool ScrollView::beginSideDrag(QPoint) { return false; }
void ScrollView::sideDragMoved(qreal) {}
void ScrollView::sideDragEnded(qreal) {}
void ScrollView::scrollDidBegin() {}
void ScrollView::didScroll() {}
void ScrollView::didEndDecelerating() {}

bool ScrollView::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void ScrollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool wasMoving = isDecelerating();
    stopScrollAnimation();
    drag_ = Drag::Pending;
    pressPos_ = lastPos_ = event->position().toPoint();
    pressOffset_ = offset_;
    velocity_ = {};
    moveTimer_.start();
    // A touch that stops a flick only stops it; it selects nothing.
    if (!wasMoving) pressAt(pressPos_);
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None) return;
    const QPoint pos = event->position().toPoint();
    const QPoint moved = pos - pressPos_;
    if (drag_ == Drag::Pending) {
        if (moved.manhattanLength() < QApplication::startDragDistance()) return;
        cancelPress();
        if (std::abs(moved.x()) > std::abs(moved.y()) && contentSize_.width() <= viewport()->width() &&
            beginSideDrag(pressPos_)) {
            drag_ = Drag::Side;
        } else if (scrollEnabled_) {
            drag_ = Drag::Scroll;
            dragging_ = true;
            scrollDidBegin();
        } else {
            drag_ = Drag::None;
            return;
        }
    }
    const qint64 ms = std::max<qint64>(1, moveTimer_.restart());
    const QPointF step = pos - lastPos_;
    // Smooth the speed over the last moves so one jittery sample does not decide a flick.
    velocity_ = velocity_ * 0.3 + (step / qreal(ms) * 1000.0) * 0.7;
    lastPos_ = pos;
    if (drag_ == Drag::Side) {
        sideDragMoved(moved.x());
        return;
    }
    QPointF target = pressOffset_ - QPointF(moved);
    if (contentSize_.width() <= viewport()->width()) target.setX(pressOffset_.x());
    applyOffset(rubberBand(target));
    showIndicators();
    event->accept();
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Drag was = drag_;
    drag_ = Drag::None;
    // A pause before letting go means no flick.
    if (moveTimer_.isValid() && moveTimer_.elapsed() > 80) velocity_ = {};
    if (was == Drag::Pending) {
        tapAt(event->position().toPoint());
    } else if (was == Drag::Side) {
        sideDragEnded(velocity_.x());
    } else if (was == Drag::Scroll) {
        dragging_ = false;
        releaseDrag(-velocity_);
        if (didEndDragging_) didEndDragging_(*this);
    }
    event->accept();
}

void ScrollView::releaseDrag(QPointF velocity) {
    if (pull_ && pull_->isVisible()) pull_->released();
    // Every animation started below carries the drag to rest.
    decelerating_ = true;
    const QSize view = viewport()->size();
    if (paging_) {
        const bool horizontal = contentSize_.width() > view.width();
        const qreal extent = horizontal ? view.width() : view.height();
        const qreal pos = horizontal ? offset_.x() : offset_.y();
        const qreal speed = horizontal ? velocity.x() : velocity.y();
        const qreal start = horizontal ? pressOffset_.x() : pressOffset_.y();
        int page = qRound(start / extent);
        if (pos - start > extent / 2 || speed > 300) ++page;
        else if (start - pos > extent / 2 || speed < -300) --page;
        const QPointF target = clamp(horizontal ? QPointF(page * extent, offset_.y())
                                                : QPointF(offset_.x(), page * extent));
        animateTo(target, 250);
        return;
    }
    const QPointF bounded = clamp(offset_);
    if (bounded != offset_) {
        animateTo(bounded, 300);
        return;
    }
    if (velocity.manhattanLength() < 50) {
        decelerating_ = false;
        checkInfinite();
        return;
    }
    QPointF target = clamp(offset_ + velocity * kFlickSeconds);
    if (contentSize_.width() <= view.width()) target.setX(offset_.x());
    const qreal distance = (target - offset_).manhattanLength();
    animateTo(target, std::clamp(int(distance * 1.5), 200, 900));
}

void ScrollView::wheelEvent(QWheelEvent* event) {
    if (!scrollEnabled_) return;
    stopScrollAnimation();
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) delta = QPointF(event->angleDelta()) / 120.0 * 60.0;
    if (paging_) {
        const int step = (delta.y() + delta.x()) < 0 ? 1 : -1;
        scrollToPage(currentPage() + step, true);
        event->accept();
        return;
    }
    scrollDidBegin();
    QPointF target = offset_ - delta;
    if (contentSize_.width() <= viewport()->width()) target.setX(offset_.x());
    applyOffset(clamp(target));
    showIndicators();
    checkInfinite();
    event->accept();
}

void ScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (pull_) pull_->resize(viewport()->width(), PullToRefreshView::kHeight);
    if (infinite_) infinite_->resize(viewport()->width(), InfiniteScrollingView::kHeight);
    if (!dragging_) applyOffset(clamp(offset_));
    else layoutContent();
}

// ---- pull-to-refresh and infinite scrolling -------------------------------

void ScrollView::addPullToRefresh(std::function<void()> handler) {
    delete pull_;
    pull_ = new PullToRefreshView(this, std::move(handler));
    pull_->setParent(viewport());
    pull_->resize(viewport()->width(), PullToRefreshView::kHeight);
    pull_->show();
    placeRefreshViews();
}

void ScrollView::triggerPullToRefresh() {
    if (!pull_ || !pull_->isVisible()) return;
    pull_->startAnimating();
    setContentOffset(minimumOffset(), true);
}

void ScrollView::setShowsPullToRefresh(bool shown) {
    if (!pull_) return;
    if (!shown) pull_->stopAnimating();
    pull_->setVisible(shown);
    placeRefreshViews();
}

bool ScrollView::showsPullToRefresh() const { return pull_ && !pull_->isHidden(); }

void ScrollView::addInfiniteScrolling(std::function<void()> handler) {
    delete infinite_;
    infinite_ = new InfiniteScrollingView(this, std::move(handler));
    infinite_->setParent(viewport());
    infinite_->resize(viewport()->width(), InfiniteScrollingView::kHeight);
    infinite_->show();
    placeRefreshViews();
}

void ScrollView::triggerInfiniteScrolling() {
    if (infinite_ && infinite_->isActive()) infinite_->startAnimating();
}

void ScrollView::setShowsInfiniteScrolling(bool shown) {
    if (!infinite_) return;
    infinite_->setActive(shown);
    placeRefreshViews();
}

bool ScrollView::showsInfiniteScrolling() const { return infinite_ && infinite_->isActive(); }

void ScrollView::placeRefreshViews() {
    if (pull_) {
        const int y = int(-offset_.y()) - PullToRefreshView::kHeight - inset_.top();
        pull_->move(0, y);
        pull_->raise();
    }
    if (infinite_) {
        const int y = int(contentSize_.height() - offset_.y()) + inset_.bottom();
        infinite_->move(0, y);
        infinite_->setVisible(infinite_->isActive() && contentSize_.height() > 0);
        infinite_->raise();
    }
}

void ScrollView::checkPullState() {
    if (!pull_ || pull_->isHidden()) return;
    const qreal distance = -(offset_.y() + inset_.top());
    pull_->pulled(distance, dragging_);
}

void ScrollView::checkInfinite() {
    if (!infinite_ || !infinite_->isActive() || dragging_) return;
    if (infinite_->state() == InfiniteScrollingView::State::Loading) return;
    if (contentSize_.height() <= 0) return;
    // Reaching the last screenful of content asks for more.
    const qreal bottom = offset_.y() + viewport()->height();
    if (bottom >= contentSize_.height() + inset_.bottom() - 1) infinite_->startAnimating();
}

}  // namespace ui
