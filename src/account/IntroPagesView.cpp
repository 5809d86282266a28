#include "account/IntroPagesView.h"

#include <QResizeEvent>
#include <cmath>

#include "account/AccountTexts.h"
#include "ui/Animation.h"
#include "ui/Window.h"

namespace mirvale {

// The pages' scroll view: tells the intro view when a swipe has come to rest.
class IntroPagesView::PagingScrollView : public ui::ScrollView {
public:
    PagingScrollView(IntroPagesView* owner, QWidget* parent) : ui::ScrollView(parent), owner_(owner) {}

protected:
    void didEndDecelerating() override {
        if (owner_) owner_->scrollViewDidEndDecelerating();
    }

private:
    QPointer<IntroPagesView> owner_;
};

IntroPagesView::IntroPagesView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    buildUIWithFrame(QRect(QPoint(0, 0), frame.size()));
}

IntroPagesView::IntroPagesView(const QRect& frame, const QList<IntroPage>& pages, QWidget* parent)
    : QWidget(parent), pages_(pages) {
    setGeometry(frame);
    buildUIWithFrame(QRect(QPoint(0, 0), frame.size()));
}

IntroPagesView::~IntroPagesView() { ui::attachTo(this, delegate_, static_cast<IntroPagesViewDelegate*>(nullptr)); }

void IntroPagesView::setDelegate(IntroPagesViewDelegate* delegate) { ui::attachTo(this, delegate_, delegate); }

int IntroPagesView::scrollWidth() const { return scrollView_ ? scrollView_->width() : width(); }

void IntroPagesView::buildUIWithFrame(const QRect& frame) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackgroundColor);
    setPalette(palette);
    buildBackgroundImage();
    buildScrollViewWithFrame(frame);
    buildFooterView();
}

void IntroPagesView::buildBackgroundImage() {
    for (QPointer<ui::ImageView>* slot : {&bgImageView_, &pageBgBack_, &pageBgFront_}) {
        auto* image = new ui::ImageView(this);
        image->setGeometry(rect());
        image->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
        image->show();
        *slot = image;
    }
    ui::Animation::setOpacity(pageBgBack_, 0);
    ui::Animation::setOpacity(pageBgFront_, 0);
}

void IntroPagesView::buildScrollViewWithFrame(const QRect& frame) {
    auto* scroll = new PagingScrollView(this, this);
    scroll->setGeometry(frame);
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    // The backgrounds behind show through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; border: none; }"));
    QPointer<IntroPagesView> self(this);
    scroll->setDidScrollHandler([self](ui::ScrollView&) {
        if (self) self->scrollViewDidScroll();
    });
    QPointer<ui::ScrollView> old = scrollView_;
    scrollView_ = scroll;
    // The new pages are built before the old ones go: a custom view may serve in both.
    pageViews_.clear();
    int x = 0;
    for (const IntroPage& page : pages_) pageViews_.append(viewForPage(page, x));
    delete old;
    closeView_ = nullptr;
    makePanelVisibleAtIndex(0);
    if (swipeToExit_) appendCloseViewAtXIndex(x);
    scroll->setContentSize(QSize(x, frame.height()));
    scroll->show();
    // Above the three backgrounds, under the ways out.
    scroll->raise();
    if (skipButton_) skipButton_->raise();
    if (lijitiyanButton_) lijitiyanButton_->raise();
    if (titleView_) titleView_->raise();
    ui::Animation::setOpacity(pageBgBack_, 0);
    pageBgBack_->setImage(bgForPage(1));
    ui::Animation::setOpacity(pageBgFront_, 1);
    pageBgFront_->setImage(bgForPage(0));
}

IntroPagesView::PageView IntroPagesView::viewForPage(const IntroPage& page, int& x) {
    PageView built;
    const int index = int(pageViews_.size());
    auto* view = new QWidget(scrollView_->contentView());
    built.view = view;
    x += scrollView_->width();
    if (page.customView) {
        page.customView->setParent(view);
        page.customView->show();
        built.customView = page.customView;
    } else {
        if (!page.titleImage.isNull()) built.titleImageView = new ui::ImageView(page.titleImage, view);
        if (!page.title.isEmpty()) {
            auto* label = new ui::Label(view);
            label->setFont(page.titleFont);
            label->setTextColor(page.titleColor);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
            label->setText(page.title);
            label->setAccessibleName(page.title);
            built.titleLabel = label;
        }
        if (!page.desc.isEmpty()) {
            auto* label = new ui::Label(view);
            label->setFont(page.descFont);
            label->setTextColor(page.descColor);
            label->setNumberOfLines(0);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setText(page.desc);
            label->setAccessibleName(page.desc);
            built.descLabel = label;
        }
    }
    layoutPage(built, page, index);
    view->show();
    return built;
}

void IntroPagesView::layoutPage(const PageView& page, const IntroPage& source, int index) {
    if (!page.view || !scrollView_) return;
    const int w = scrollView_->width();
    const int h = scrollView_->height();
    page.view->setGeometry(index * w, 0, w, h);
    if (page.customView) {
        page.customView->setGeometry(page.view->rect());
        return;
    }
    if (page.titleImageView) {
        const QSize size = source.titleImage.deviceIndependentSize().toSize();
        page.titleImageView->setGeometry((w - size.width()) / 2, int(source.imgPositionY), size.width(), size.height());
    }
    if (page.titleLabel) {
        const int height = ui::Label::textHeight(source.title, source.titleFont, w - 20);
        // One line, as the platform's label shows by default.
        page.titleLabel->setGeometry(10, h - int(source.titlePositionY), w - 20,
                                     std::min(height, page.titleLabel->fontMetrics().height()));
    }
    if (page.descLabel) page.descLabel->setGeometry(0, h - int(source.descPositionY), w, 500);
}

void IntroPagesView::appendCloseViewAtXIndex(int& x) {
    auto* close = new QWidget(scrollView_->contentView());
    close->setProperty("tag", kCloseViewTag);
    close->setGeometry(x, 0, width(), height());
    close->show();
    closeView_ = close;
    x += scrollView_->width();
}

void IntroPagesView::removeCloseViewAtXIndex(int& x) {
    if (closeView_) {
        delete closeView_;
        closeView_ = nullptr;
    }
    x -= scrollView_->width();
}

void IntroPagesView::buildFooterView() {
    pageControl_.frame = QRect(0, height() - int(pageControlY_), width(), kPageControlHeight);
    pageControl_.numberOfPages = int(pages_.size());

    auto* skip = new ui::Button(ui::Button::Type::Custom, this);
    skip->setTitle(QString());
    skip->setTitleColor(Qt::green);
    skip->setAccessibleName(QString::fromUtf8(account::kSkipIntroName));
    skip->setGeometry(scrollWidth() - kSkipWidth, pageControl_.frame.y(), kSkipWidth, pageControl_.frame.height());
    connect(skip, &QAbstractButton::clicked, this, [this] { skipIntroduction(); });
    skip->show();
    skipButton_ = skip;

    auto* start = new ui::Button(ui::Button::Type::Custom, this);
    start->setAccessibleName(QString::fromUtf8(account::kStartIntroName));
    start->setGeometry(kStartButtonFrame.translated(0, ui::Screen::logicalSize().height() - kStartButtonBottom));
    connect(start, &QAbstractButton::clicked, this, [this] { skipIntroduction(); });
    start->hide();
    lijitiyanButton_ = start;
}

void IntroPagesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutForSize();
}

void IntroPagesView::layoutForSize() {
    if (!scrollView_) return;
    for (ui::ImageView* image : {bgImageView_.data(), pageBgBack_.data(), pageBgFront_.data()})
        if (image) image->setGeometry(rect());
    scrollView_->setGeometry(rect());
    const int w = scrollView_->width();
    for (int i = 0; i < pageViews_.size(); ++i) layoutPage(pageViews_[i], pages_.value(i), i);
    int x = int(pageViews_.size()) * w;
    if (closeView_) {
        closeView_->setGeometry(x, 0, width(), height());
        x += w;
    }
    scrollView_->setContentSize(QSize(x, scrollView_->height()));
    scrollView_->setContentOffset(QPointF(currentPageIndex_ * w, 0));
    setPageControlY(pageControlY_);
    if (skipButton_)
        skipButton_->setGeometry(w - kSkipWidth, pageControl_.frame.y(), kSkipWidth, pageControl_.frame.height());
    setTitleViewY(titleViewY_);
}

QList<QWidget*> IntroPagesView::pageViews() const {
    QList<QWidget*> views;
    for (const PageView& page : pageViews_) views.append(page.view);
    return views;
}

void IntroPagesView::setPages(const QList<IntroPage>& pages) {
    pages_ = pages;
    buildScrollViewWithFrame(rect());
    pageControl_.numberOfPages = int(pages_.size());
}

void IntroPagesView::setBgImage(const QImage& image) {
    bgImage_ = image;
    bgImageView_->setImage(image);
}

void IntroPagesView::setSwipeToExit(bool swipeToExit) {
    if (swipeToExit != swipeToExit_ && scrollView_) {
        int x = scrollView_->contentSize().width();
        if (swipeToExit) appendCloseViewAtXIndex(x);
        else removeCloseViewAtXIndex(x);
        scrollView_->setContentSize(QSize(x, scrollView_->height()));
    }
    swipeToExit_ = swipeToExit;
}

void IntroPagesView::setTitleView(QWidget* titleView) {
    if (titleView_) titleView_->setParent(nullptr), titleView_->deleteLater();
    titleView_ = titleView;
    if (!titleView_) return;
    titleView_->setParent(this);
    titleView_->move((width() - titleView_->width()) / 2, int(titleViewY_));
    titleView_->show();
}

void IntroPagesView::setTitleViewY(double y) {
    titleViewY_ = y;
    if (titleView_) titleView_->move((width() - titleView_->width()) / 2, int(titleViewY_));
}

void IntroPagesView::setPageControlY(double y) {
    pageControlY_ = y;
    pageControl_.frame = QRect(0, height() - int(y), width(), kPageControlHeight);
}

void IntroPagesView::setSkipButton(ui::Button* button) {
    if (skipButton_) skipButton_->setParent(nullptr), skipButton_->deleteLater();
    skipButton_ = button;
    if (!skipButton_) return;
    connect(skipButton_, &QAbstractButton::clicked, this, [this] { skipIntroduction(); });
    skipButton_->setParent(this);
    skipButton_->show();
}

QImage IntroPagesView::bgForPage(int index) const {
    if (index < 0 || index >= pages_.size()) return QImage();
    return pages_.at(index).bgImage;
}

void IntroPagesView::makePanelVisibleAtIndex(int index) {
    const ui::Duration duration = ui::seconds(kPanelSeconds);
    for (int i = 0; i < pageViews_.size(); ++i) {
        QWidget* page = pageViews_[i].view;
        if (!page) continue;
        if (i == index) ui::Animation::animateOpacity(page, 1, duration);
        else if (!hideOffscreenPages_) ui::Animation::animateOpacity(page, 0, duration);
    }
}

void IntroPagesView::showPanelAtPageControl() {
    currentPageIndex_ = pageControl_.currentPage;
    makePanelVisibleAtIndex(currentPageIndex_);
    scrollView_->setContentOffset(QPointF(currentPageIndex_ * scrollWidth(), 0), true);
}

void IntroPagesView::scrollViewDidScroll() {
    const int w = scrollWidth();
    if (w <= 0) return;
    const float position = float(scrollView_->contentOffset().x() / w);
    const int page = int(position);  // toward zero
    const int last = int(pageViews_.size()) - 1;
    if (page == last && swipeToExit_) {
        // The view fades as the blank page after the last slides in.
        const double alpha = (double(w) * pageViews_.size() - scrollView_->contentOffset().x()) / w;
        ui::Animation::animateOpacity(this, alpha, ui::seconds(kExitFadeSeconds));
        return;
    }
    crossDissolveForOffset(position);
}

void IntroPagesView::crossDissolveForOffset(double offset) {
    const int page = int(offset);  // toward zero
    const double fraction = offset - page;
    if (fraction < 0 && currentPageIndex_ == 0) {
        // Pulled to the left of the first page.
        pageBgBack_->setImage(QImage());
        ui::Animation::setOpacity(pageBgFront_, 1 + fraction);
        return;
    }
    ui::Animation::setOpacity(pageBgFront_, 1);
    pageBgFront_->setImage(bgForPage(page));
    ui::Animation::setOpacity(pageBgBack_, 0);
    pageBgBack_->setImage(bgForPage(page + 1));
    ui::Animation::setOpacity(pageBgBack_, fraction);
    ui::Animation::setOpacity(pageBgFront_, 1 - fraction);
}

void IntroPagesView::scrollViewDidEndDecelerating() {
    const int w = scrollWidth();
    if (w <= 0) return;
    currentPageIndex_ = int(scrollView_->contentOffset().x() / w);
    const int count = int(pageViews_.size());
    if (currentPageIndex_ == count) {
        finishIntroduction();
    } else {
        pageControl_.currentPage = currentPageIndex_;
        makePanelVisibleAtIndex(currentPageIndex_);
    }
    // Once shown it stays, also when the user swipes back.
    if (currentPageIndex_ == count - 1) lijitiyanButton_->show();
}

void IntroPagesView::skipIntroduction() { hideWithFadeOutDuration(kSkipFadeSeconds); }

void IntroPagesView::hideWithFadeOutDuration(double seconds) {
    QPointer<IntroPagesView> self(this);
    // A second tap starts its own fade, which stops the first; the end is told once.
    ui::Animation::animateOpacity(this, 0, ui::seconds(seconds), ui::AnimationCurve::EaseInOut, [self](bool) {
        if (self) self->finishIntroduction();
    });
}

void IntroPagesView::finishIntroduction() {
    if (finished_) return;
    finished_ = true;
    if (delegate_) delegate_->introDidFinish();
}

void IntroPagesView::showInView(QWidget* view, double animateDuration) {
    ui::Animation::setOpacity(this, 0);
    scrollView_->setContentOffset(QPointF(0, 0));
    setParent(view);
    show();
    ui::Animation::animateOpacity(this, 1, ui::seconds(animateDuration));
}

}  // namespace mirvale
