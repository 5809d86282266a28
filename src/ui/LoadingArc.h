#pragma once

#include <QObject>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace ui {

// The grey arc that turns while the edge of a scroll view loads, as the
// pull-to-refresh and the infinite-scrolling views draw it. It belongs to the
// view that draws it and repaints that view on every turn.
class LoadingArc : public QObject {
public:
    explicit LoadingArc(QWidget* view);

    void start();
    void stop();

    // The arc's pen and the ring it lies on, centred on `centre`.
    static QPen pen();
    static QRectF ring(QPointF centre);
    // The turning arc at its present angle.
    void paint(QPainter& painter, QPointF centre) const;

private:
    QVariantAnimation* spin_ = nullptr;
    qreal angle_ = 0;
};

}  // namespace ui
