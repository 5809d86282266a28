/*
 * Adds rounded clipping and a border to any widget through a hidden child object that is found by
 * its object name. of() makes the object once and find() only looks it up. Every setter, and each
 * resize of the view, reapplies the mask and the overlay. The border is a child widget that lets
 * mouse events through, and it is raised again whenever the view gains a child.
 */
#include "ui/ViewLayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace ui {

// The border, drawn inside the view's bounds above its children.
class ViewLayer::Overlay : public QWidget {
public:
    Overlay(ViewLayer* layer, QWidget* parent) : QWidget(parent), layer_(layer) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // isLayerOverlay uses this property to tell the overlay from content.
        setProperty("ui_layer_overlay", true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal width = layer_->borderWidth();
        if (width <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(layer_->borderColor(), width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The stroke lies inside the bounds, as a layer's border does.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const qreal radius = std::max<qreal>(0, layer_->cornerRadius() - width / 2);
        p.drawRoundedRect(box, radius, radius);
    }

private:
    ViewLayer* layer_;
};

ViewLayer::ViewLayer(QWidget* view) : QObject(view), view_(view) {
    setObjectName(QStringLiteral("ui_view_layer"));
    // The filter receives the view's resizes and child additions.
    view->installEventFilter(this);
}

ViewLayer* ViewLayer::of(QWidget* view) {
    if (!view) return nullptr;
    if (ViewLayer* layer = find(view)) return layer;
    // The view is the layer's QObject parent, so the layer goes when the view does.
    return new ViewLayer(view);
}

ViewLayer* ViewLayer::find(const QWidget* view) {
    if (!view) return nullptr;
    return view->findChild<ViewLayer*>(QStringLiteral("ui_view_layer"), Qt::FindDirectChildrenOnly);
}

bool ViewLayer::isLayerOverlay(const QWidget* widget) {
    return widget && widget->property("ui_layer_overlay").toBool();
}

void ViewLayer::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    apply();
}

void ViewLayer::setMasksToBounds(bool masks) {
    masksToBounds_ = masks;
    apply();
}

void ViewLayer::setBorderColor(const QColor& color) {
    borderColor_ = color;
    apply();
}

void ViewLayer::setBorderWidth(qreal width) {
    borderWidth_ = width;
    apply();
}

bool ViewLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Resize: apply(); break;
        // A subview added later still goes below the border.
        case QEvent::ChildAdded:
            if (overlay_) overlay_->raise();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewLayer::apply() {
    const QRect bounds = view_->rect();
    if (masksToBounds_ && cornerRadius_ > 0 && !bounds.isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(bounds), cornerRadius_, cornerRadius_);
        // The mask is a polygon region, so its rounded edge is not antialiased.
        view_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        view_->clearMask();
    }
    // The overlay is made once the width is positive and is kept afterwards; at width zero its
    // paintEvent draws nothing.
    if (borderWidth_ > 0 && !overlay_) {
        overlay_ = new Overlay(this, view_);
        overlay_->show();
    }
    if (overlay_) {
        overlay_->setGeometry(bounds);
        overlay_->raise();
        overlay_->update();
    }
}

}  // namespace ui
