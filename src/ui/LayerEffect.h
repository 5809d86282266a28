#pragma once

#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

namespace ui {

// What a phone's view layer draws beyond a widget's own painting: its opacity,
// a turn about its centre and a shadow. A widget cannot be rotated, so while
// it is turned the effect draws a rotated picture of it (children included);
// it still takes input where it stands unturned. The shadow is cast by the
// picture's shape and turns and fades with it. Without a turn or a shadow it
// draws like a plain opacity effect.
class LayerEffect : public QGraphicsOpacityEffect {
    Q_OBJECT
public:
    // A layer's shadow: none until its opacity is above 0; the radius is its
    // blur, the offset moves it (3 points up unless told otherwise).
    struct Shadow {
        QColor color = Qt::black;
        double opacity = 0;
        double radius = 3;
        QPointF offset{0, -3};
    };

    // Applies to `view`, which owns it once set as its graphics effect.
    explicit LayerEffect(QWidget* view);
    // The widget's layer effect, made when it has none; it keeps the opacity
    // an opacity effect gave the widget.
    static LayerEffect* of(QWidget* view);

    const Shadow& shadow() const { return shadow_; }
    void setShadow(const Shadow& shadow);

    // Degrees, clockwise on the screen (a negative angle turns to the left).
    double rotation() const { return rotation_; }
    void setRotation(double degrees);

    // Whether anything is left to draw differently from the widget itself.
    bool isNeeded() const;

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isTurned() const;
    bool hasShadow() const;
    QTransform turnAbout(const QRectF& rect) const;
    // The picture with its shadow under it; `origin` moves to where it starts.
    QPixmap castShadow(const QPixmap& picture, QPointF* origin) const;
    // Where the effect draws beyond the widget's own rectangle, in its
    // parent's coordinates; empty when it draws only inside it.
    QRect drawnOutside() const;
    // The turned picture reaches past the widget's rectangle. Qt repaints
    // that area only in part: it takes a moved widget's old area from the
    // part of it left inside its parent, and a parent's update skips what its
    // opaque children cover. Pieces of an earlier picture would stay on the
    // screen, so every change of the picture marks the area of the last one
    // and of the new one dirty in each widget under it.
    void redrawOutside();
    static void markDirtyUnder(QWidget* widget, const QRegion& area, const QWidget* skip);

    QPointer<QWidget> view_;
    double rotation_ = 0;
    Shadow shadow_;
    QRect lastOutside_;
};

}  // namespace ui
