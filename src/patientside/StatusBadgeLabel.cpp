#include "patientside/StatusBadgeLabel.h"

#include <QPainter>

#include "shell/Palette.h"

namespace mirvale {

StatusBadgeLabel::StatusBadgeLabel(QWidget* parent) : ui::Label(parent), fill_(palette::kBrandBlue) {
    setTextColor(Qt::white);
    setAlignment(Qt::AlignCenter);
}

void StatusBadgeLabel::setFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void StatusBadgeLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    ui::Label::paintEvent(event);
}

}  // namespace mirvale
