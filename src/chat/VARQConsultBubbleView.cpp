#include "chat/VARQConsultBubbleView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

namespace mirvale {

VARQConsultBubbleView::VARQConsultBubbleView(QWidget* parent) : ui::ImageView(parent) {}

VARQConsultBubbleView::~VARQConsultBubbleView() = default;

void VARQConsultBubbleView::setStretchableImage(const QImage& image, const QMargins& capInsets) {
    bubble_ = image;
    capInsets_ = capInsets;
    update();
}

void VARQConsultBubbleView::clearStretchableImage() {
    bubble_ = QImage();
    update();
}

void VARQConsultBubbleView::paintEvent(QPaintEvent* event) {
    if (bubble_.isNull()) {
        ui::ImageView::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The caps keep their size in points; the source is measured in the image's own pixels.
    const QPixmap pixmap = QPixmap::fromImage(bubble_);
    const qreal ratio = pixmap.devicePixelRatio();
    const QMargins source(qRound(capInsets_.left() * ratio), qRound(capInsets_.top() * ratio),
                          qRound(capInsets_.right() * ratio), qRound(capInsets_.bottom() * ratio));
    qDrawBorderPixmap(&painter, rect(), capInsets_, pixmap, pixmap.rect(), source, QTileRules());
}

void VARQConsultBubbleView::mouseReleaseEvent(QMouseEvent* event) {
    ui::ImageView::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace mirvale
