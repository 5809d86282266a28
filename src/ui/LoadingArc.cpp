#include "ui/LoadingArc.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

LoadingArc::LoadingArc(QWidget* view) : QObject(view) {
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(800);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this, view](const QVariant& v) {
        angle_ = v.toReal();
        view->update();
    });
}

void LoadingArc::start() { spin_->start(); }

void LoadingArc::stop() { spin_->stop(); }

QPen LoadingArc::pen() { return QPen(QColor(150, 150, 150), 2.5, Qt::SolidLine, Qt::RoundCap); }

QRectF LoadingArc::ring(QPointF centre) { return QRectF(centre.x() - 10, centre.y() - 10, 20, 20); }

void LoadingArc::paint(QPainter& painter, QPointF centre) const {
    painter.drawArc(ring(centre), int(-angle_ * 16), 270 * 16);
}

}  // namespace ui
