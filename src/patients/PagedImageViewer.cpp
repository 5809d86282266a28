#include "patients/PagedImageViewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "patients/PagedImageViewerGeometry.h"
#include "patients/PatientsTexts.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace mirvale {

PagedImageViewer::PagedImageViewer() : backdrop_(kBackdropWhite, kBackdropWhite, kBackdropWhite) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("PagedImageViewer"));
    hide();
}

PagedImageViewer::~PagedImageViewer() {
    // Never take borrowed views down with the viewer.
    if (!closed_) {
        for (const auto& view : views_)
            if (view) putBack(view);
    }
}

void PagedImageViewer::setBackgroundColor(const QColor& color) {
    backdrop_ = color;
    backdrop_.setAlpha(255);
    update();
}

void PagedImageViewer::showWithImageViews(const QList<QWidget*>& views, QWidget* selected) {
    setImageViewsFromArray(views);
    if (views_.isEmpty()) return;
    auto* chosen = qobject_cast<ui::ImageView*>(selected);
    if (!chosen || !views_.contains(chosen)) chosen = views_.first();
    window_ = chosen->window();
    showWithSelectedView(chosen);
}

void PagedImageViewer::setImageViewsFromArray(const QList<QWidget*>& views) {
    views_.clear();
    for (QWidget* widget : views) {
        auto* view = qobject_cast<ui::ImageView*>(widget);
        if (!view || views_.contains(view)) continue;
        views_.append(view);
        saved_.insert(view, {view->parentWidget(), view->geometry(),
                             !view->testAttribute(Qt::WA_TransparentForMouseEvents), !view->isHidden()});
        view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

QSizeF PagedImageViewer::contentSize(ui::ImageView* view) const {
    const QImage image = view->image();
    if (!image.isNull()) return image.deviceIndependentSize();
    const auto it = saved_.constFind(view);
    return it != saved_.constEnd() ? QSizeF(it->frame.size()) : QSizeF(view->size());
}

void PagedImageViewer::showWithSelectedView(ui::ImageView* selected) {
    if (!window_) return;
    const QSizeF screen = window_->size();
    // Pages of an earlier show go; their views are taken again below.
    for (QWidget* page : pages_) {
        for (auto* child : page->findChildren<ui::ImageView*>(Qt::FindDirectChildrenOnly)) child->setParent(nullptr);
        delete page;
    }
    pages_.clear();
    zoom_.clear();
    fitted_.clear();
    selectedIndex_ = std::max<qsizetype>(0, views_.indexOf(selected));
    offsetX_ = selectedIndex_ * screen.width();
    alpha_ = 1;
    dragging_ = false;
    dragIgnored_ = false;

    for (int i = 0; i < views_.size(); ++i) {
        ui::ImageView* view = views_[i];
        if (!view) continue;
        auto* page = new QWidget(this);
        page->setAccessibleName(QStringLiteral("%1/%2").arg(i + 1).arg(views_.size()));
        page->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        pages_.append(page);
        zoom_.append(PagedImageViewerGeometry::kMinimumZoom);
        fitted_.append(PagedImageViewerGeometry::fittedFrame(contentSize(view), screen));
        view->setParent(page);
        view->show();
        layOutPage(pages_.size() - 1);
        page->show();
    }

    if (!deleteButton_) {
        deleteButton_ = new ui::Button(ui::Button::Type::Custom, this);
        deleteButton_->setImage(ui::Image::named(QString::fromUtf8(patients::kDeleteArchiveImage)));
        deleteButton_->setAccessibleName(QString::fromUtf8(patients::kDelete));
        connect(deleteButton_, &ui::Button::clicked, this, &PagedImageViewer::deleteButtonAction);
    }
    deleteButton_->setGeometry(int(screen.width()) - kDeleteButtonInset, int(screen.height()) - kDeleteButtonInset,
                               kDeleteButtonSize, kDeleteButtonSize);
    deleteButton_->setVisible(offersDeletion_);
    deleteButton_->raise();

    if (!isVisible()) {
        // The screen behind, as it looks without the viewer, drawn reduced under the backdrop.
        behind_ = window_->grab();
        setParent(window_);
        setGeometry(window_->rect());
        show();
    }
    raise();
    setFocus();
    update();
}

void PagedImageViewer::layOutPage(int index) {
    QWidget* page = pages_.value(index);
    if (!page || !window_) return;
    const QSizeF screen = window_->size();
    const QRectF frame = PagedImageViewerGeometry::pageFrame(index, screen).translated(-offsetX_, 0);
    page->setGeometry(frame.toRect());
    const QRectF fitted = fitted_[index];
    const double zoom = zoom_[index];
    const QSizeF size(fitted.width() * zoom, fitted.height() * zoom);
    const QRectF zoomed(fitted.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (auto* view = page->findChild<ui::ImageView*>(QString(), Qt::FindDirectChildrenOnly))
        view->setGeometry(zoomed.toRect());
}

int PagedImageViewer::pageIndex() const {
    return PagedImageViewerGeometry::pageIndex(offsetX_, window_ ? window_->width() : width());
}

ui::ImageView* PagedImageViewer::currentView() const { return views_.value(pageIndex()).data(); }

QList<ui::ImageView*> PagedImageViewer::imageViews() const {
    QList<ui::ImageView*> out;
    for (const auto& v : views_)
        if (v) out.append(v);
    return out;
}

double PagedImageViewer::zoomScale() const { return zoom_.value(pageIndex(), PagedImageViewerGeometry::kMinimumZoom); }

void PagedImageViewer::setZoomScale(double scale) {
    const int index = pageIndex();
    ui::ImageView* view = currentView();
    if (index >= zoom_.size() || !view || dragging_ || !window_) return;
    const QSizeF image = view->image().isNull() ? QSizeF() : view->image().deviceIndependentSize();
    const double maximum = PagedImageViewerGeometry::maximumZoom(window_->size(), fitted_[index].size(), image);
    zoom_[index] = std::clamp(scale, PagedImageViewerGeometry::kMinimumZoom, maximum);
    layOutPage(index);
}

bool PagedImageViewer::isZoomedIn() const { return zoomScale() != PagedImageViewerGeometry::kMinimumZoom; }

QWidget* PagedImageViewer::pageHolding(ui::ImageView* view) const {
    // The search stops at the top: a lifted view has no page.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (pages_.contains(w)) return w;
    return nullptr;
}

void PagedImageViewer::putBack(ui::ImageView* view) {
    const auto it = saved_.constFind(view);
    if (it == saved_.constEnd()) return;
    if (!it->superview) {
        // Its screen went away while the viewer was up: nothing to return to.
        view->setParent(nullptr);
        view->deleteLater();
        return;
    }
    view->setParent(it->superview);
    view->setGeometry(it->frame);
    view->setVisible(it->visible);
}

void PagedImageViewer::prepareToDismiss() {
    ui::ImageView* current = currentView();
    if (delegate_) delegate_->imageViewerWillDismissWithSelectedView(*this, current);
    for (const auto& view : views_)
        if (view && view != current) putBack(view);
}

void PagedImageViewer::dismissWithAnimate() {
    if (closed_) return;
    if (ui::ImageView* current = currentView()) putBack(current);
    for (const auto& view : views_) {
        if (!view) continue;
        const auto it = saved_.constFind(view);
        if (it != saved_.constEnd()) view->setAttribute(Qt::WA_TransparentForMouseEvents, !it->userInteraction);
    }
    closed_ = true;
    hide();
    setParent(nullptr);
    emit dismissed();
    deleteLater();
}

ui::Button* PagedImageViewer::deleteButton() const { return deleteButton_; }

void PagedImageViewer::deleteButtonAction() {
    if (closed_ || !offersDeletion_) return;
    initAlertView();
}

void PagedImageViewer::initAlertView() {
    auto* alert = new ui::AlertController(QString::fromUtf8(patients::kDeleteArchiveQuestion), QString());
    alert->addAction(QString::fromUtf8(patients::kCancel), ui::AlertAction::Style::Cancel);
    QPointer<PagedImageViewer> self(this);
    alert->addAction(QString::fromUtf8(patients::kDelete), ui::AlertAction::Style::Destructive, [self] {
        if (!self || self->closed_) return;
        self->prepareToDismiss();
        if (self->delegate_) self->delegate_->deleteCurrentArchiveWithIndexPath(self->indexPath_);
        self->dismissWithAnimate();
    });
    alert->show();
}

void PagedImageViewer::tappedScrollView() {
    if (closed_) return;
    prepareToDismiss();
    dismissWithAnimate();
}

void PagedImageViewer::didPan(PanState state, double dy) {
    if (closed_) return;
    ui::ImageView* current = currentView();
    if (state == PanState::Began) {
        dragging_ = false;
        dragIgnored_ = !current || isZoomedIn();
        if (dragIgnored_) return;
        // Lift the photo above everything, where it shows now.
        const QPoint at = current->mapTo(this, QPoint(0, 0));
        current->setParent(this);
        current->move(at);
        current->show();
        current->raise();
        dragging_ = true;
        prepareToDismiss();
    }
    if (!dragging_ || dragIgnored_ || !current) return;
    const int index = pageIndex();
    if (state == PanState::Ended || state == PanState::Cancelled) {
        dragging_ = false;
        if (PagedImageViewerGeometry::dragEnd(alpha_, state == PanState::Cancelled) ==
            PagedImageViewerGeometry::DragEnd::ShowAgain)
            showWithSelectedView(current);
        else
            dismissWithAnimate();
        return;
    }
    if (index < fitted_.size()) current->setGeometry(PagedImageViewerGeometry::draggedFrame(fitted_[index], dy).toRect());
    alpha_ = PagedImageViewerGeometry::dragAlpha(dy);
    update();
}

void PagedImageViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!behind_.isNull()) {
        const QSizeF reduced = QSizeF(size()) * PagedImageViewerGeometry::kBackgroundScale;
        const QRectF target(QPointF((width() - reduced.width()) / 2, (height() - reduced.height()) / 2), reduced);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, behind_, behind_.rect());
    }
    QColor backdrop = backdrop_;
    backdrop.setAlphaF(float(alpha_));
    p.fillRect(rect(), backdrop);
}

void PagedImageViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    panning_ = false;
    pressPos_ = event->position().toPoint();
}

void PagedImageViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPoint delta = event->position().toPoint() - pressPos_;
    if (!panning_) {
        if (delta.manhattanLength() < kTapSlop) return;
        panning_ = true;
        didPan(PanState::Began, delta.y());
    }
    didPan(PanState::Changed, delta.y());
}

void PagedImageViewer::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (panning_) {
        panning_ = false;
        didPan(PanState::Ended, event->position().y() - pressPos_.y());
    } else {
        tappedScrollView();
    }
}

void PagedImageViewer::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel play the pinch.
    if (!(event->modifiers() & Qt::ControlModifier)) return;
    setZoomScale(zoomScale() * std::pow(1.0015, event->angleDelta().y()));
}

void PagedImageViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: tappedScrollView(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoomScale(zoomScale() * 1.25); break;
    case Qt::Key_Minus: setZoomScale(zoomScale() / 1.25); break;
    default: QWidget::keyPressEvent(event);
    }
}

bool PagedImageViewer::event(QEvent* event) {
    // A drag the system takes away (the grab lost, the window left) is cancelled, not dropped.
    if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) && pressed_) {
        pressed_ = false;
        if (panning_) {
            panning_ = false;
            didPan(PanState::Cancelled, 0);
        }
    }
    return QWidget::event(event);
}

}  // namespace mirvale
