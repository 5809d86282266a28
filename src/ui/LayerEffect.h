#pragma once

#include <QGraphicsOpacityEffect>
#include <QPointer>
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
    // The turned corners reach past the widget's own rectangle, which is all
    // its parent would repaint of it when it moves or turns: what was drawn
    // there before would stay on the screen. A turn is short, so the whole
    // parent is repainted while it lasts.
    void repaintParent() const;

    QPointer<QWidget> view_;
    double rotation_ = 0;
};

}  // namespace ui
