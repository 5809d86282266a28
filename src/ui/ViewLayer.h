#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTransform>

class QWidget;

namespace ui {

// What a phone keeps in a view's backing layer: a corner radius, clipping to
// the rounded bounds, a border drawn over the content, and the view's affine
// transform. Kept as a child object of the view; the clip is the view's mask
// and the border a thin overlay above its children. The transform is kept
// for geometry only: drawing does not apply it.
class ViewLayer : public QObject {
    Q_OBJECT
public:
    // The view's layer, made on first use.
    static ViewLayer* of(QWidget* view);
    // The layer if the view has one.
    static ViewLayer* find(const QWidget* view);
    // Whether `widget` is a layer's own overlay rather than content.
    static bool isLayerOverlay(const QWidget* widget);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    QTransform transform() const { return transform_; }
    void setTransform(const QTransform& transform) { transform_ = transform; }

    QWidget* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Overlay;
    explicit ViewLayer(QWidget* view);
    void apply();

    QWidget* view_;
    qreal cornerRadius_ = 0;
    bool masksToBounds_ = false;
    QColor borderColor_ = Qt::black;
    qreal borderWidth_ = 0;
    QTransform transform_;
    QPointer<QWidget> overlay_;
};

}  // namespace ui
