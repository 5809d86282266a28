#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

class QTimer;
class QVariantAnimation;

namespace ui {

class PullToRefreshView;
class InfiniteScrollingView;

// A scroll area that owns its content offset instead of leaning on scroll
// bars: drag with rubber-banding, flick, wheel, paging, a content inset that
// may be negative-offset (pull-to-refresh lives above the content) and that
// the keyboard enlarges. Lists derive from it and place only what is visible;
// a plain user puts widgets in contentView() and sets the content size.
class ScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // Tests switch animations off so every change is immediate.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

    // The widget that moves with the offset; its size is the content size.
    QWidget* contentView();

    QSize contentSize() const { return contentSize_; }
    void setContentSize(QSize size);

    QPointF contentOffset() const { return offset_; }
    void setContentOffset(QPointF offset, bool animated = false);

    QMargins contentInset() const { return inset_; }
    void setContentInset(QMargins inset, bool animated = false);

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    // Thin bars that show where the view is while it scrolls.
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shown) { showsVertical_ = shown; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shown) { showsHorizontal_ = shown; }
    // The bar in view while scrolling (null when none is shown), for tests.
    QWidget* verticalScrollIndicator() const;

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const;

    // The smallest and largest offsets the content can rest at.
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;
    // Whether there is content and its end is at most `distance` below the
    // bottom of what shows (a list that loads more as it nears its end).
    bool contentEndsWithin(qreal distance) const;

    // The current page when paging (pages are the viewport's size).
    int currentPage() const;
    void scrollToPage(int page, bool animated);

    void setDidScrollHandler(std::function<void(ScrollView&)> handler) { didScroll_ = std::move(handler); }
    void setDidEndDraggingHandler(std::function<void(ScrollView&)> handler) { didEndDragging_ = std::move(handler); }

    // Pull-to-refresh: a header above the content that calls the handler once
    // the user drags past its height and lets go (or on triggerPullToRefresh).
    void addPullToRefresh(std::function<void()> handler);
    PullToRefreshView* pullToRefreshView() const { return pull_; }
    void triggerPullToRefresh();
    void setShowsPullToRefresh(bool shown);
    bool showsPullToRefresh() const;

    // Infinite scrolling: a footer below the content whose handler runs when
    // the user reaches the end of the content.
    void addInfiniteScrolling(std::function<void()> handler);
    InfiniteScrollingView* infiniteScrollingView() const { return infinite_; }
    void triggerInfiniteScrolling();
    void setShowsInfiniteScrolling(bool shown);
    bool showsInfiniteScrolling() const;

    // Used by the refresh views: hold the content below the header while loading.
    void setExtraTopInset(int top);
    void setExtraBottomInset(int bottom);

protected:
    // Called whenever the offset, the viewport size or the inset changes:
    // subclasses place their visible pieces here.
    virtual void layoutContent();
    // A press and release without a drag.
    virtual void tapAt(QPoint viewportPos);
    // Highlight on press; a drag or a long move cancels it.
    virtual void pressAt(QPoint viewportPos);
    virtual void cancelPress();
    // A drag that starts sideways on a list row: return true to own it.
    virtual bool beginSideDrag(QPoint viewportPos);
    virtual void sideDragMoved(qreal dx);
    virtual void sideDragEnded(qreal velocityX);
    // A vertical or horizontal scroll began (closes swiped rows and the like).
    virtual void scrollDidBegin();
    // The offset changed (after layoutContent).
    virtual void didScroll();
    // The movement that followed the user's lifting the finger has come to
    // rest (not called for offsets set in code).
    virtual void didEndDecelerating();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int, int) override {}
    bool viewportEvent(QEvent* event) override;

    QMargins effectiveInset() const;
    void stopScrollAnimation();

private:
    void applyOffset(QPointF offset);
    QPointF clamp(QPointF offset) const;
    QPointF rubberBand(QPointF offset) const;
    void releaseDrag(QPointF velocity);
    void animateTo(QPointF target, int ms);
    void placeRefreshViews();
    void checkPullState();
    void checkInfinite();
    void extraInsetChanged(bool grew);
    void showIndicators();

    QSize contentSize_;
    QPointF offset_;
    QMargins inset_;
    int extraTop_ = 0;
    int extraBottom_ = 0;
    bool paging_ = false;
    bool bounces_ = true;
    bool scrollEnabled_ = true;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    QWidget* vIndicator_ = nullptr;
    QWidget* hIndicator_ = nullptr;
    QTimer* indicatorTimer_ = nullptr;

    enum class Drag { None, Pending, Scroll, Side };
    Drag drag_ = Drag::None;
    bool dragging_ = false;
    QPoint pressPos_;
    QPointF pressOffset_;
    QPoint lastPos_;
    QElapsedTimer moveTimer_;
    QPointF velocity_;

    QVariantAnimation* scrollAnim_ = nullptr;
    // The running scroll animation carries a released drag to rest.
    bool decelerating_ = false;
    QVariantAnimation* insetAnim_ = nullptr;
    QWidget* content_ = nullptr;
    PullToRefreshView* pull_ = nullptr;
    InfiniteScrollingView* infinite_ = nullptr;
    std::function<void(ScrollView&)> didScroll_;
    std::function<void(ScrollView&)> didEndDragging_;
};

}  // namespace ui
