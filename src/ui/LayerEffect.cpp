#include "ui/LayerEffect.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace ui {

LayerEffect::LayerEffect(QWidget* view) : QGraphicsOpacityEffect(view), view_(view) {
    // Opaque until told otherwise (an opacity effect starts at 0.7).
    setOpacity(1.0);
    connect(this, &QGraphicsOpacityEffect::opacityChanged, this, [this] { redrawOutside(); });
    connect(this, &QGraphicsEffect::enabledChanged, this, [this] { redrawOutside(); });
    if (view) view->installEventFilter(this);
}

void LayerEffect::setRotation(double degrees) {
    if (qFuzzyCompare(1.0 + rotation_, 1.0 + degrees)) return;
    rotation_ = degrees;
    updateBoundingRect();
    update();
    redrawOutside();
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

QRect LayerEffect::drawnOutside() const {
    if (!view_ || !view_->isVisible() || !isEnabled() || qFuzzyIsNull(rotation_)) return {};
    // The whole widget's rectangle, also where its parent cuts it off.
    return boundingRectFor(QRectF(view_->geometry())).toAlignedRect();
}

void LayerEffect::redrawOutside() {
    const QRect now = drawnOutside();
    QRegion area(lastOutside_);
    area += now;
    lastOutside_ = now;
    if (area.isEmpty() || !view_) return;
    if (QWidget* parent = view_->parentWidget()) markDirtyUnder(parent, area, view_);
}

void LayerEffect::markDirtyUnder(QWidget* widget, const QRegion& area, const QWidget* skip) {
    const QRegion part = area & widget->rect();
    if (part.isEmpty() || !widget->isVisible()) return;
    widget->update(part);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child == skip || child->isWindow() || child->isHidden()) continue;
        markDirtyUnder(child, part.translated(-child->pos()), skip);
    }
}

bool LayerEffect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: redrawOutside(); break;
        default: break;
        }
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
