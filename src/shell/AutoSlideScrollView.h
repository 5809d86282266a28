#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/BackgroundTasks.h"
#include "ui/ScrollView.h"
#include "ui/Timer.h"

namespace mirvale {

class MyPageControl;

// A paged banner that turns its pages by itself every interval, endlessly in a
// circle; the user may swipe either way. Only three page views sit in its
// scroll area (previous, current, next), rebuilt whenever the current page
// changes. Dragging or holding a page pauses the turning; a tap reports the
// page's index; a row of dots shows the current page.
//
// Use: construct with the interval, setTotalPagesCount, setFetchContentViewAtIndex,
// setTapActionBlock. The page-view provider should give the same view for
// the same index each time; the banner takes over the views it is given and
// deletes one when the provider hands another for its index.
class AutoSlideScrollView : public QWidget {
    Q_OBJECT
public:
    // The interval of a banner built from a layout file.
    static constexpr double kLayoutAnimationDuration = 3;
    // Dots: side, gap, and where the row sits in the banner's height.
    static constexpr int kDotSide = 8;
    static constexpr int kDotGap = 8;
    static constexpr double kDotRowTop = 0.9;
    // How long a press must last to count as holding a page.
    static constexpr double kLongPressSeconds = 0.5;
    static constexpr char kNormalDotImage[] = "AutoSlideScrollView.bundle/page_state_normal.png";
    static constexpr char kHighlightedDotImage[] = "AutoSlideScrollView.bundle/page_state_highlight.png";

    // With an interval above 0 the banner keeps a background task and a
    // repeating timer that stays paused until there are two pages; with 0 or
    // less it only turns by hand.
    AutoSlideScrollView(const QRect& frame, double animationDuration, QWidget* parent = nullptr);
    // The common set-up alone: no timer.
    explicit AutoSlideScrollView(const QRect& frame, QWidget* parent = nullptr);
    // As a layout file builds it: no horizontal indicator, a 3 s interval.
    static AutoSlideScrollView* initWithCoder(const QRect& frame, QWidget* parent = nullptr);
    // Stops the timer and ends the background task.
    ~AutoSlideScrollView() override;

    // Asks the provider once for the page count. Two or more pages: scrolling
    // on, the turning starts after one interval; one: scrolling off; fewer:
    // nothing more. Then the page views are rebuilt and the dot row shown.
    void setTotalPagesCount(const std::function<int()>& totalPagesCount);
    void setFetchContentViewAtIndex(std::function<QWidget*(int)> fetchContentViewAtIndex);
    void setTapActionBlock(std::function<void(int)> tapActionBlock) { TapActionBlock_ = std::move(tapActionBlock); }
    std::function<void(int)> TapActionBlock() const { return TapActionBlock_; }

    int currentPageIndex() const { return currentPageIndex_; }
    void setCurrentPageIndex(int index);
    int totalPageCount() const { return totalPageCount_; }
    double animationDuration() const { return animationDuration_; }
    double scrollViewStartContentOffsetX() const { return scrollViewStartContentOffsetX_; }
    ui::ScrollView* scrollView() const;
    // The page views in the scroll area, left to right (a view may repeat).
    std::vector<QWidget*> contentViews() const;
    // Null until there are two pages.
    MyPageControl* pageControl();
    ui::Timer* animationTimer() const { return animationTimer_.get(); }
    ui::BackgroundTasks::TaskId backgroundTaskIdentifier() const { return backgroundTaskIdentifier_; }

    // Wrapping neighbours: -1 is the last page, the count is page 0.
    int getValidNextPageIndexWithPageIndex(int index) const;
    bool isValidArrayIndex(int index) const { return index >= 0 && index < totalPageCount_; }

    // What the scroll area and the gestures report.
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDragging();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    void longTapGestureAction(bool began);
    void animationTimerDidFired();
    void contentViewTapAction();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PagingArea;

    void commonSetUp(const QRect& frame);
    void setUpTimer(double animationDuration);
    void configContentViews();
    void setScrollViewContentDataSource();
    QWidget* fetchView(int index);
    void _startBackgroundTask();
    void _endBackgroundTask();

    double scrollViewStartContentOffsetX_ = 0;
    PagingArea* scrollView_ = nullptr;
    std::function<QWidget*(int)> fetchContentViewAtIndex_;
    std::function<void(int)> TapActionBlock_;
    int currentPageIndex_ = 0;
    int totalPageCount_ = 0;
    std::vector<QPointer<QWidget>> contentViews_;
    std::unique_ptr<ui::Timer> animationTimer_;
    double animationDuration_ = 0;
    MyPageControl* pageControl_ = nullptr;
    ui::BackgroundTasks::TaskId backgroundTaskIdentifier_ = ui::BackgroundTasks::kInvalidTask;
    // The view the provider last gave for each index, so one it replaces can go.
    std::unordered_map<int, QPointer<QWidget>> viewOfIndex_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvale
