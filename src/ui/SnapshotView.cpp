#include "ui/SnapshotView.h"

#include <QPainter>

namespace ui {

SnapshotView::SnapshotView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SnapshotView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void SnapshotView::setScale(QSizeF scale) {
    scale_ = scale;
    update();
}

void SnapshotView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size(width() * scale_.width(), height() * scale_.height());
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, image_);
}

}  // namespace ui
