#pragma once

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

namespace ui {

// What a phone's view layer draws beyond a widget's own painting: its opacity
// and a turn about its centre. A widget cannot be rotated, so while it is
// turned the effect draws a rotated picture of it (children included); it
// still takes input where it stands unturned. Without a turn it draws like a
// plain opacity effect.
class LayerEffect : public QGraphicsOpacityEffect {
    Q_OBJECT
public:
    // Applies to `view`, which owns it once set as its graphics effect.
    explicit LayerEffect(QWidget* view);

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
    QTransform turnAbout(const QRectF& rect) const;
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
    QRect lastOutside_;
};

}  // namespace ui
