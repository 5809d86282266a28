#include "ui/LayerEffect.h"

#include <QEvent>
#include <QPainter>

namespace ui {

LayerEffect::LayerEffect(QWidget* view) : QGraphicsOpacityEffect(view), view_(view) {
    // Opaque until told otherwise (an opacity effect starts at 0.7).
    setOpacity(1.0);
    if (view) view->installEventFilter(this);
}

void LayerEffect::setRotation(double degrees) {
    if (qFuzzyCompare(1.0 + rotation_, 1.0 + degrees)) return;
    rotation_ = degrees;
    updateBoundingRect();
    update();
    repaintParent();
}

bool LayerEffect::isNeeded() const { return opacity() < 1.0 || !qFuzzyIsNull(rotation_); }

QTransform LayerEffect::turnAbout(const QRectF& rect) const {
    const QPointF centre = rect.center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(rotation_);
    turn.translate(-centre.x(), -centre.y());
    return turn;
}

QRectF LayerEffect::boundingRectFor(const QRectF& sourceRect) const {
    if (qFuzzyIsNull(rotation_)) return sourceRect;
    return turnAbout(sourceRect).mapRect(sourceRect).adjusted(-1, -1, 1, 1);
}

void LayerEffect::repaintParent() const {
    if (!view_ || !view_->isVisible()) return;
    if (QWidget* parent = view_->parentWidget()) parent->update();
}

bool LayerEffect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Move && isEnabled() && !qFuzzyIsNull(rotation_)) {
        repaintParent();
    }
    return QGraphicsOpacityEffect::eventFilter(watched, event);
}

void LayerEffect::draw(QPainter* painter) {
    if (qFuzzyIsNull(rotation_)) {
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setTransform(turnAbout(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

}  // namespace ui
