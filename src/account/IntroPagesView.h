#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/ViewAttachments.h"

namespace mirvale {

// One introduction page. Every field may be empty. A custom view makes up
// the whole page: the other fields but the background image are then left
// out. Positions are points from the top (title image) or between the bottom
// of the view and the top of the text (title, description).
struct IntroPage {
    QPointer<QWidget> customView;
    QImage bgImage;
    QImage titleImage;
    double imgPositionY = 0;
    QString title;
    QFont titleFont;
    QColor titleColor = Qt::black;
    double titlePositionY = 0;
    QString desc;
    QFont descFont;
    QColor descColor = Qt::black;
    double descPositionY = 0;
};

// Told when the introduction ends. Unset by itself when it goes away.
class IntroPagesViewDelegate : public ui::Attachable {
public:
    virtual void introDidFinish() {}
};

// Introduction pages side by side in a horizontally paging scroll view, the
// page backgrounds cross-fading as the user swipes. The ways out are
// invisible: a 230 × 80 start area that turns on once the user has come to
// rest on the last page, and a skip area at the bottom right; both fade the
// view out and then tell the delegate. With swipe-to-exit on, a blank page
// after the last one ends the introduction when swiped to. The delegate
// hears the end once, however many ways out are taken. The page dots are
// kept in step but never shown.
class IntroPagesView : public QWidget {
    Q_OBJECT
public:
    static constexpr QColor kBackgroundColor{247, 247, 247};
    static constexpr int kCloseViewTag = 124;
    static constexpr int kSkipWidth = 80;
    static constexpr int kPageControlHeight = 20;
    static constexpr QRect kStartButtonFrame{70, 0, 230, 80};  // y: the screen's height − 130
    static constexpr int kStartButtonBottom = 130;
    static constexpr double kSkipFadeSeconds = 0.2;
    static constexpr double kExitFadeSeconds = 1.0;
    static constexpr double kPanelSeconds = 0.3;

    // The dots that are never shown: how many, and which is current.
    struct PageControl {
        QRect frame;
        int numberOfPages = 0;
        int currentPage = 0;
    };

    explicit IntroPagesView(const QRect& frame, QWidget* parent = nullptr);
    IntroPagesView(const QRect& frame, const QList<IntroPage>& pages, QWidget* parent = nullptr);
    ~IntroPagesView() override;

    const QList<IntroPage>& pages() const { return pages_; }
    // Rebuilds the scroll view from the new pages only.
    void setPages(const QList<IntroPage>& pages);
    QList<QWidget*> pageViews() const;

    bool swipeToExit() const { return swipeToExit_; }
    void setSwipeToExit(bool swipeToExit);
    bool hideOffscreenPages() const { return hideOffscreenPages_; }
    void setHideOffscreenPages(bool hide) { hideOffscreenPages_ = hide; }

    IntroPagesViewDelegate* delegate() const { return delegate_; }
    void setDelegate(IntroPagesViewDelegate* delegate);

    QImage bgImage() const { return bgImage_; }
    void setBgImage(const QImage& image);
    QWidget* titleView() const { return titleView_; }
    void setTitleView(QWidget* titleView);
    double titleViewY() const { return titleViewY_; }
    void setTitleViewY(double y);
    double pageControlY() const { return pageControlY_; }
    void setPageControlY(double y);
    ui::Button* skipButton() const { return skipButton_; }
    void setSkipButton(ui::Button* button);

    PageControl& pageControl() { return pageControl_; }
    int currentPageIndex() const { return currentPageIndex_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::ImageView* bgImageView() const { return bgImageView_; }
    ui::ImageView* pageBgBack() const { return pageBgBack_; }
    ui::ImageView* pageBgFront() const { return pageBgFront_; }
    ui::Button* lijitiyanButton() const { return lijitiyanButton_; }
    // The blank page after the last one, while swipe-to-exit is on.
    QWidget* closeView() const { return closeView_; }

    // The background of page `index`, null when there is none such.
    QImage bgForPage(int index) const;
    void makePanelVisibleAtIndex(int index);
    // The dots' current page was changed: go there.
    void showPanelAtPageControl();
    void crossDissolveForOffset(double offset);
    void skipIntroduction();
    void hideWithFadeOutDuration(double seconds);
    void showInView(QWidget* view, double animateDuration);

    // The scroll view's moves, as its delegate hears them.
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PagingScrollView;
    // A page's view and what it was built with.
    struct PageView {
        QPointer<QWidget> view;
        QPointer<QWidget> customView;
        QPointer<ui::ImageView> titleImageView;
        QPointer<ui::Label> titleLabel;
        QPointer<ui::Label> descLabel;
    };

    void buildUIWithFrame(const QRect& frame);
    void buildBackgroundImage();
    void buildScrollViewWithFrame(const QRect& frame);
    PageView viewForPage(const IntroPage& page, int& x);
    void appendCloseViewAtXIndex(int& x);
    void removeCloseViewAtXIndex(int& x);
    void buildFooterView();
    // Frames what follows the view's size: pages, backgrounds, dots, ways out.
    void layoutForSize();
    void layoutPage(const PageView& page, const IntroPage& source, int index);
    void finishIntroduction();
    int scrollWidth() const;

    QList<PageView> pageViews_;
    bool swipeToExit_ = true;
    bool hideOffscreenPages_ = true;
    IntroPagesViewDelegate* delegate_ = nullptr;
    QImage bgImage_;
    QPointer<QWidget> titleView_;
    double titleViewY_ = 20;
    PageControl pageControl_;
    double pageControlY_ = 60;
    QPointer<ui::Button> skipButton_;
    int currentPageIndex_ = 0;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::ImageView> bgImageView_;
    QPointer<ui::ImageView> pageBgBack_;
    QPointer<ui::ImageView> pageBgFront_;
    QList<IntroPage> pages_;
    QPointer<ui::Button> lijitiyanButton_;
    QPointer<QWidget> closeView_;
    // The delegate hears the end once.
    bool finished_ = false;
};

}  // namespace mirvale
