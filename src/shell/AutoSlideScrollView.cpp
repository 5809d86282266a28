#include "shell/AutoSlideScrollView.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "shell/MyPageControl.h"
#include "shell/TimerAddition.h"
#include "ui/Image.h"

namespace mirvale {

// The banner's scroll area: reports drags, scrolling and the end of a swipe
// to the banner, and recognises taps and long presses on the page views.
class AutoSlideScrollView::PagingArea : public ui::ScrollView {
public:
    PagingArea(AutoSlideScrollView* owner) : ui::ScrollView(owner), owner_(owner) {}

protected:
    void scrollDidBegin() override { owner_->scrollViewWillBeginDragging(); }
    void didScroll() override { owner_->scrollViewDidScroll(); }
    void didEndDecelerating() override { owner_->scrollViewDidEndDecelerating(); }

    void pressAt(QPoint viewportPos) override {
        longPressing_ = false;
        if (!onPage(viewportPos)) return;
        longPress_.start(ui::seconds(kLongPressSeconds), false, [this] {
            longPressing_ = true;
            owner_->longTapGestureAction(true);
        });
    }
    void cancelPress() override {
        // A drag takes over from a press; a hold already under way is dropped.
        longPress_.stop();
        longPressing_ = false;
    }
    void tapAt(QPoint viewportPos) override {
        if (!tapIsLongPress_ && onPage(viewportPos)) owner_->contentViewTapAction();
    }
    void mousePressEvent(QMouseEvent* event) override {
        handedOver_ = nullptr;
        pressGlobal_ = event->globalPosition();
        ui::ScrollView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (handedOver_) {
            forward(event->type(), event);
            return;
        }
        // A drag mostly up or down is the list's around the banner, which
        // itself only moves sideways.
        const QPointF moved = event->globalPosition() - pressGlobal_;
        if (!isDragging() && std::abs(moved.y()) > std::abs(moved.x()) &&
            moved.manhattanLength() >= QApplication::startDragDistance()) {
            if (ui::ScrollView* outer = enclosingScrollView()) {
                cancelPress();
                handedOver_ = outer;
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(), pressGlobal_, Qt::LeftButton, Qt::LeftButton,
                                  event->modifiers());
                forward(QEvent::MouseButtonPress, &press);
                forward(QEvent::MouseMove, event);
                return;
            }
        }
        ui::ScrollView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (handedOver_) {
            forward(QEvent::MouseButtonRelease, event);
            handedOver_ = nullptr;
            return;
        }
        longPress_.stop();
        tapIsLongPress_ = longPressing_;
        longPressing_ = false;
        QPointer<PagingArea> self(this);
        ui::ScrollView::mouseReleaseEvent(event);
        if (!self) return;
        if (tapIsLongPress_) {
            tapIsLongPress_ = false;
            owner_->longTapGestureAction(false);
        }
    }

private:
    ui::ScrollView* enclosingScrollView() const {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<ui::ScrollView*>(w)) return scroll;
        return nullptr;
    }
    // The same press, move or release, as the enclosing list's viewport sees it.
    void forward(QEvent::Type type, const QMouseEvent* event) {
        if (!handedOver_) return;
        QWidget* target = handedOver_->viewport();
        const QPointF global = event->globalPosition();
        QMouseEvent copy(type, target->mapFromGlobal(global), global, event->button(), event->buttons(),
                         event->modifiers());
        QCoreApplication::sendEvent(target, &copy);
    }

    bool onPage(QPoint viewportPos) {
        QWidget* content = contentView();
        QWidget* hit = content->childAt(content->mapFrom(viewport(), viewportPos));
        while (hit && hit->parentWidget() != content) hit = hit->parentWidget();
        if (!hit) return false;
        for (const auto& view : owner_->contentViews_)
            if (view == hit) return true;
        return false;
    }

    AutoSlideScrollView* owner_;
    ui::Timer longPress_;
    bool longPressing_ = false;
    bool tapIsLongPress_ = false;
    QPointF pressGlobal_;
    QPointer<ui::ScrollView> handedOver_;
};

AutoSlideScrollView::AutoSlideScrollView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    commonSetUp(frame);
}

AutoSlideScrollView::AutoSlideScrollView(const QRect& frame, double animationDuration, QWidget* parent)
    : QWidget(parent) {
    commonSetUp(frame);
    setUpTimer(animationDuration);
}

AutoSlideScrollView* AutoSlideScrollView::initWithCoder(const QRect& frame, QWidget* parent) {
    auto* banner = new AutoSlideScrollView(frame, parent);
    banner->scrollView_->setShowsHorizontalScrollIndicator(false);
    banner->setUpTimer(kLayoutAnimationDuration);
    return banner;
}

AutoSlideScrollView::~AutoSlideScrollView() {
    // A timer or task that outlived the banner would call into a dead view.
    *alive_ = false;
    if (animationTimer_) animationTimer_->stop();
    _endBackgroundTask();
}

void AutoSlideScrollView::commonSetUp(const QRect& frame) {
    setGeometry(frame);
    scrollView_ = new PagingArea(this);
    scrollView_->setGeometry(rect());
    scrollView_->setContentSize(QSize(3 * width(), height()));
    scrollView_->setPagingEnabled(true);
    // The three slots recycle at either end: nothing to bounce against, and
    // no vertical wobble in a banner one page high.
    scrollView_->setBounces(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDidEndDraggingHandler([this](ui::ScrollView&) { scrollViewDidEndDragging(); });
    setCurrentPageIndex(0);
}

void AutoSlideScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area and its three slots follow the banner's size.
    scrollView_->setGeometry(rect());
    scrollView_->setContentSize(QSize(3 * width(), height()));
    configContentViews();
}

void AutoSlideScrollView::setUpTimer(double animationDuration) {
    if (animationDuration <= 0) return;
    _startBackgroundTask();
    animationDuration_ = animationDuration;
    animationTimer_ = std::make_unique<ui::Timer>();
    animationTimer_->start(ui::seconds(animationDuration), true, [this] { animationTimerDidFired(); });
    TimerAddition::pauseTimer(*animationTimer_);
}

ui::ScrollView* AutoSlideScrollView::scrollView() const { return scrollView_; }

std::vector<QWidget*> AutoSlideScrollView::contentViews() const {
    std::vector<QWidget*> views;
    for (const auto& view : contentViews_) views.push_back(view.data());
    return views;
}

MyPageControl* AutoSlideScrollView::pageControl() {
    if (!pageControl_ && totalPageCount_ >= 2) {
        const QImage normal = ui::Image::named(QString::fromUtf8(kNormalDotImage));
        const QImage highlighted = ui::Image::named(QString::fromUtf8(kHighlightedDotImage));
        const QSizeF dot = normal.deviceIndependentSize();
        const int n = totalPageCount_;
        const double rowWidth = n * dot.width() + (n - 1) * kDotGap;
        const QRectF area = scrollView_->geometry();
        const QRectF frame(area.center().x() - rowWidth / 2, kDotRowTop * area.height(), rowWidth, dot.height());
        pageControl_ = new MyPageControl(frame.toRect(), normal, highlighted, n, kDotSide, kDotGap, this);
        pageControl_->show();
    }
    return pageControl_;
}

void AutoSlideScrollView::setTotalPagesCount(const std::function<int()>& totalPagesCount) {
    totalPageCount_ = totalPagesCount ? totalPagesCount() : 0;
    if (totalPageCount_ < 1) return;
    if (totalPageCount_ >= 2) {
        scrollView_->setScrollEnabled(true);
        scrollView_->setContentOffset(QPointF(scrollView_->width(), 0));
        if (animationTimer_) TimerAddition::resumeTimerAfterTimeInterval(*animationTimer_, animationDuration_);
    } else {
        scrollView_->setScrollEnabled(false);
    }
    configContentViews();
    if (MyPageControl* dots = pageControl()) {
        dots->raise();
        dots->setCurrentPage(currentPageIndex_);
    }
}

void AutoSlideScrollView::setFetchContentViewAtIndex(std::function<QWidget*(int)> fetchContentViewAtIndex) {
    fetchContentViewAtIndex_ = std::move(fetchContentViewAtIndex);
    configContentViews();
}

void AutoSlideScrollView::setCurrentPageIndex(int index) {
    currentPageIndex_ = index;
    if (MyPageControl* dots = pageControl()) dots->setCurrentPage(index);
}

int AutoSlideScrollView::getValidNextPageIndexWithPageIndex(int index) const {
    if (index == -1) return totalPageCount_ - 1;
    if (index == totalPageCount_) return 0;
    return index;
}

void AutoSlideScrollView::configContentViews() {
    QWidget* area = scrollView_->contentView();
    for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->hide();
    setScrollViewContentDataSource();
    const int w = scrollView_->width();
    for (std::size_t i = 0; i < contentViews_.size(); ++i) {
        QWidget* view = contentViews_[i];
        if (!view) continue;
        if (view->parentWidget() != area) view->setParent(area);
        // A view given for two slots ends in the later one.
        view->setGeometry(static_cast<int>(i) * w, 0, view->width(), view->height());
        view->show();
    }
    if (totalPageCount_ >= 2) scrollView_->setContentOffset(QPointF(w, 0));
}

void AutoSlideScrollView::setScrollViewContentDataSource() {
    contentViews_.clear();
    if (!fetchContentViewAtIndex_) return;
    const int previous = getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1);
    const int next = getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1);
    std::vector<int> indices{previous, currentPageIndex_, next};
    if (totalPageCount_ == 1) {
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    }
    for (int index : indices) {
        if (!isValidArrayIndex(index)) continue;
        contentViews_.emplace_back(fetchView(index));
    }
}

QWidget* AutoSlideScrollView::fetchView(int index) {
    QWidget* view = fetchContentViewAtIndex_(index);
    QPointer<QWidget>& known = viewOfIndex_[index];
    if (known && known != view) {
        // The provider has replaced this page's view: the old one goes unless
        // it still serves another page.
        QWidget* old = known.data();
        const bool stillUsed = std::any_of(viewOfIndex_.begin(), viewOfIndex_.end(), [&](const auto& entry) {
            return entry.first != index && entry.second == old;
        });
        if (!stillUsed) {
            old->hide();
            old->deleteLater();
        }
    }
    known = view;
    return view;
}

void AutoSlideScrollView::scrollViewWillBeginDragging() {
    scrollViewStartContentOffsetX_ = scrollView_->contentOffset().x();
    if (animationTimer_) TimerAddition::pauseTimer(*animationTimer_);
}

void AutoSlideScrollView::scrollViewDidEndDragging() {
    if (animationTimer_) TimerAddition::resumeTimerAfterTimeInterval(*animationTimer_, animationDuration_);
}

void AutoSlideScrollView::scrollViewDidScroll() {
    const double x = scrollView_->contentOffset().x();
    const int w = scrollView_->width();
    if (w <= 0) return;
    if (totalPageCount_ == 2 && !contentViews_.empty()) {
        // One view may fill both neighbour slots: put it on the side the
        // user is scrolling to.
        if (x > scrollViewStartContentOffsetX_) {
            if (QWidget* last = contentViews_.back()) last->move(2 * w, 0);
        } else if (x < scrollViewStartContentOffsetX_) {
            if (QWidget* first = contentViews_.front()) first->move(0, 0);
        }
    }
    // One page or none: nothing to turn to.
    if (totalPageCount_ < 2) return;
    if (x >= 2 * w) {
        setCurrentPageIndex(getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1));
        configContentViews();
    } else if (x <= 0) {
        setCurrentPageIndex(getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1));
        configContentViews();
    }
}

void AutoSlideScrollView::scrollViewDidEndDecelerating() {
    scrollView_->setContentOffset(QPointF(scrollView_->width(), 0), true);
}

void AutoSlideScrollView::longTapGestureAction(bool began) {
    if (!animationTimer_) return;
    if (began) TimerAddition::pauseTimer(*animationTimer_);
    else TimerAddition::resumeTimer(*animationTimer_);
}

void AutoSlideScrollView::animationTimerDidFired() {
    const QPointF offset = scrollView_->contentOffset();
    const int w = scrollView_->width();
    if (w <= 0) return;
    // A turn caught midway is finished at once.
    if (static_cast<int>(offset.x()) % w != 0)
        scrollView_->setContentOffset(QPointF((std::floor(offset.x() / w) + 1) * w, offset.y()));
    const QPointF now = scrollView_->contentOffset();
    scrollView_->setContentOffset(QPointF(now.x() + w, now.y()), true);
}

void AutoSlideScrollView::contentViewTapAction() {
    if (TapActionBlock_) TapActionBlock_(currentPageIndex_);
}

void AutoSlideScrollView::_startBackgroundTask() {
    std::weak_ptr<bool> alive = alive_;
    backgroundTaskIdentifier_ = ui::BackgroundTasks::shared().begin(
        QStringLiteral("AutoSlideScrollView"), [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            _endBackgroundTask();
        });
}

void AutoSlideScrollView::_endBackgroundTask() {
    if (backgroundTaskIdentifier_ == ui::BackgroundTasks::kInvalidTask) return;
    ui::BackgroundTasks::shared().end(backgroundTaskIdentifier_);
    backgroundTaskIdentifier_ = ui::BackgroundTasks::kInvalidTask;
}

}  // namespace mirvale
