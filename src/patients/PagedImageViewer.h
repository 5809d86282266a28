#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "ui/IndexPath.h"

namespace ui {
class Button;
class ImageView;
}

namespace mirvale {

class PagedImageViewer;

class PagedImageViewerDelegate {
public:
    virtual ~PagedImageViewerDelegate() = default;
    // Before the viewer closes, and at the start of every drag it follows.
    virtual void imageViewerWillDismissWithSelectedView(PagedImageViewer& viewer, ui::ImageView* selected) {
        (void)viewer;
        (void)selected;
    }
    // The user confirmed deleting what the viewer shows; `indexPath` is the
    // position the caller attached.
    virtual void deleteCurrentArchiveWithIndexPath(ui::IndexPath indexPath) { (void)indexPath; }
};

// A full-screen photo viewer over the window of the photos it is handed. It
// borrows the caller's image views, shows each fitted in a zoomable page on a
// dark backdrop, and puts every view back as it was (parent, frame,
// interaction) when it closes. A tap closes it; a vertical drag shrinks the
// photo and fades the backdrop, and closes it when let go 100 points away.
// It lives for one show and deletes itself once closed.
class PagedImageViewer : public QWidget {
    Q_OBJECT
public:
    PagedImageViewer();
    ~PagedImageViewer() override;

    void setDelegate(PagedImageViewerDelegate* delegate) { delegate_ = delegate; }
    // A position the caller attaches; handed back with a confirmed deletion.
    ui::IndexPath indexPath() const { return indexPath_; }
    void setIndexPath(ui::IndexPath indexPath) { indexPath_ = indexPath; }
    // Offers the delete button at the bottom right (off unless asked for):
    // "确定删除档案?" confirmed with "删除" tells the delegate and closes.
    void setOffersDeletion(bool offers) { offersDeletion_ = offers; }
    ui::Button* deleteButton() const;
    void deleteButtonAction();
    // The backdrop; only its colour is used, always opaque.
    void setBackgroundColor(const QColor& color);

    // The entry callers use: the image views among `views` are shown, opening
    // on `selected` (the first one when it is not among them). Without an
    // image view nothing happens.
    void showWithImageViews(const QList<QWidget*>& views, QWidget* selected);

    int pageIndex() const;
    ui::ImageView* currentView() const;
    QList<ui::ImageView*> imageViews() const;
    double pagerAlpha() const { return alpha_; }
    double zoomScale() const;
    void setZoomScale(double scale);  // of the current page, kept within its limits
    bool isZoomedIn() const;

    enum class PanState { Began, Changed, Ended, Cancelled };
    // A one-finger vertical drag of dy points (the mouse plays the finger).
    void didPan(PanState state, double dy);
    // A tap anywhere on the pager.
    void tappedScrollView();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct SavedState {
        QPointer<QWidget> superview;
        QRect frame;
        bool userInteraction = true;
        bool visible = true;
    };
    // A press moves this far before it counts as a drag, not a tap.
    static constexpr int kTapSlop = 6;
    static constexpr int kBackdropWhite = 26;  // white level 0.1
    static constexpr int kDeleteButtonSize = 30;
    static constexpr int kDeleteButtonInset = 50;

    void setImageViewsFromArray(const QList<QWidget*>& views);
    void showWithSelectedView(ui::ImageView* selected);
    void prepareToDismiss();
    void dismissWithAnimate();
    void putBack(ui::ImageView* view);
    void layOutPage(int index);
    QSizeF contentSize(ui::ImageView* view) const;
    QWidget* pageHolding(ui::ImageView* view) const;
    void initAlertView();

    PagedImageViewerDelegate* delegate_ = nullptr;
    ui::IndexPath indexPath_;
    bool offersDeletion_ = false;
    QPointer<ui::Button> deleteButton_;
    QColor backdrop_;
    QList<QPointer<ui::ImageView>> views_;
    QHash<ui::ImageView*, SavedState> saved_;
    QList<QWidget*> pages_;
    QList<double> zoom_;
    QList<QRectF> fitted_;
    QPointer<QWidget> window_;
    QPixmap behind_;
    double offsetX_ = 0;
    double alpha_ = 1;
    int selectedIndex_ = 0;
    bool dragging_ = false;
    bool dragIgnored_ = false;
    bool closed_ = false;
    bool pressed_ = false;
    bool panning_ = false;
    QPoint pressPos_;
};

}  // namespace mirvale
