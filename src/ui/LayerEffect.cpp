/*
 * Draws a widget's layer look as a graphics effect: opacity, a turn about the widget's centre, and
 * a drop shadow. draw takes a pixmap of the widget, joins it with its shadow through castShadow,
 * then paints it faded and turned; boundingRectFor tells Qt how far that reaches. The drawing can
 * spill past the widget. So each change of shadow, rotation, opacity, enablement, position, size
 * or visibility runs redrawOutside. It marks the old and new spill areas dirty in the parent and
 * in the widgets beneath.
 */
#include "ui/LayerEffect.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace ui {

LayerEffect::LayerEffect(QWidget* view) : QGraphicsOpacityEffect(view), view_(view) {
    // Opaque until told otherwise (an opacity effect starts at 0.7).
    setOpacity(1.0);
    // Opacity or enablement changes alter what is drawn outside, so the old and new spill areas
    // are repainted.
    connect(this, &QGraphicsOpacityEffect::opacityChanged, this, [this] { redrawOutside(); });
    connect(this, &QGraphicsEffect::enabledChanged, this, [this] { redrawOutside(); });
    // Moves, resizes, shows and hides of the view reach eventFilter this way.
    if (view) view->installEventFilter(this);
}

LayerEffect* LayerEffect::of(QWidget* view) {
    if (auto* effect = qobject_cast<LayerEffect*>(view->graphicsEffect())) return effect;
    auto* effect = new LayerEffect(view);
    // Qt deletes a widget's previous effect when a new one is set, so its opacity is read before
    // that.
    if (auto* other = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()))
        effect->setOpacity(other->opacity());
    view->setGraphicsEffect(effect);
    return effect;
}

void LayerEffect::setShadow(const Shadow& shadow) {
    shadow_ = shadow;
    updateBoundingRect();
    update();
    // Without a shadow, a turn or reduced opacity, the effect switches itself off.
    setEnabled(isNeeded());
    redrawOutside();
}

void LayerEffect::setRotation(double degrees) {
    // Adding 1 lets qFuzzyCompare treat angles near zero as equal, which it does not do for raw
    // zeros; 0 and 1e-13 count as the same angle.
    if (qFuzzyCompare(1.0 + rotation_, 1.0 + degrees)) return;
    rotation_ = degrees;
    updateBoundingRect();
    update();
    redrawOutside();
}

bool LayerEffect::isTurned() const { return !qFuzzyIsNull(rotation_); }

bool LayerEffect::hasShadow() const { return shadow_.opacity > 0 && shadow_.color.alpha() > 0; }

bool LayerEffect::isNeeded() const { return opacity() < 1.0 || isTurned() || hasShadow(); }

QTransform LayerEffect::turnAbout(const QRectF& rect) const {
    const QPointF centre = rect.center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(rotation_);
    turn.translate(-centre.x(), -centre.y());
    return turn;
}

QRectF LayerEffect::boundingRectFor(const QRectF& sourceRect) const {
    QRectF drawn = sourceRect;
    if (hasShadow()) {
        const double r = shadow_.radius;
        // The shadow covers the widget's rectangle moved by the offset and widened by the blur
        // radius on every side.
        drawn |= sourceRect.translated(shadow_.offset).adjusted(-r, -r, r, r);
    }
    if (!isTurned()) return drawn;
    // The turned area is the axis-aligned box around the rotated corners, one pixel larger for
    // antialiasing; a 100 by 100 rectangle at 45 degrees needs about 141 by 141, plus 2.
    return turnAbout(sourceRect).mapRect(drawn).adjusted(-1, -1, 1, 1);
}

QRect LayerEffect::drawnOutside() const {
    // Empty while the view is hidden, the effect is disabled, or there is neither a turn nor a
    // shadow; opacity alone never draws outside.
    if (!view_ || !view_->isVisible() || !isEnabled() || (!isTurned() && !hasShadow())) return {};
    // The whole widget's rectangle, also where its parent cuts it off.
    return boundingRectFor(QRectF(view_->geometry())).toAlignedRect();
}

void LayerEffect::redrawOutside() {
    const QRect now = drawnOutside();
    // The union covers both the stale picture and the new one; lastOutside_ then holds the new
    // area for the next change.
    QRegion area(lastOutside_);
    area += now;
    lastOutside_ = now;
    if (area.isEmpty() || !view_) return;
    // The view itself is skipped because its effect repaints it.
    if (QWidget* parent = view_->parentWidget()) markDirtyUnder(parent, area, view_);
}

void LayerEffect::markDirtyUnder(QWidget* widget, const QRegion& area, const QWidget* skip) {
    // The area is clipped to each widget and shifted into each child's coordinates as the walk
    // goes down.
    const QRegion part = area & widget->rect();
    if (part.isEmpty() || !widget->isVisible()) return;
    widget->update(part);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Windows and hidden children do not paint under the view, so they are left alone.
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
    // Nothing reaches outside the widget, so the base opacity drawing is enough.
    if (!isTurned() && !hasShadow()) {
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    QPointF origin(offset);
    // The shadow goes with the picture as one layer, so the opacity fades
    // both at once and the turn turns both about the widget's centre.
    const QPixmap layer = hasShadow() ? castShadow(picture, &origin) : picture;
    painter->save();
    // Multiplying keeps any opacity the painter already carries.
    painter->setOpacity(painter->opacity() * opacity());
    if (isTurned()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        // Combined with the current transform, so the turn applies inside whatever transform the
        // painter already has.
        painter->setTransform(turnAbout(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    }
    painter->drawPixmap(origin, layer);
    painter->restore();
}

QPixmap LayerEffect::castShadow(const QPixmap& picture, QPointF* origin) const {
    // Qt's own drop shadow, run on the picture in a scene of its own.
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(picture);
    auto* cast = new QGraphicsDropShadowEffect;
    QColor colour = shadow_.color;
    // The shadow's opacity scales the colour's alpha and is capped at 1: an alpha of 0.8 with
    // opacity 0.5 becomes 0.4.
    colour.setAlphaF(float(colour.alphaF() * std::min(1.0, shadow_.opacity)));
    cast->setColor(colour);
    cast->setBlurRadius(shadow_.radius);
    cast->setOffset(shadow_.offset);
    // The scene owns the item, and the item owns the effect, so both are freed when the scene goes
    // out of scope.
    item->setGraphicsEffect(cast);
    const QRectF own(QPointF(0, 0), picture.deviceIndependentSize());
    const QRectF drawn = cast->boundingRectFor(own);
    const qreal ratio = picture.devicePixelRatio();
    // Sized in device pixels with the picture's ratio, so a high-density picture keeps its
    // sharpness.
    QPixmap layer((drawn.size() * ratio).toSize());
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    scene.render(&painter, QRectF(QPointF(0, 0), drawn.size()), drawn);
    painter.end();
    *origin += drawn.topLeft();
    return layer;
}

}  // namespace ui
