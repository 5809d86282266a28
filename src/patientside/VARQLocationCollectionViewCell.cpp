#include "patientside/VARQLocationCollectionViewCell.h"

#include <QPainter>
#include <QPainterPath>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQLocationCollectionViewCell::VARQLocationCollectionViewCell(QWidget* parent)
    : ui::CollectionViewCell(QString::fromUtf8(patientside::kLocationCellId), parent) {
    titleLabel_ = new ui::Label(contentView());
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFontSize(kFontSize);
    awakeFromNib();
}

void VARQLocationCollectionViewCell::awakeFromNib() {
    setBackgroundColor(Qt::white);
    titleLabel_->setTextColor(palette::kBrandBlue);
}

void VARQLocationCollectionViewCell::setTitle(const QString& title) {
    titleLabel_->setText(title);
    titleLabel_->setAccessibleName(title);
    setAccessibleName(title);
}

void VARQLocationCollectionViewCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    titleLabel_->setTextColor(selected ? QColor(Qt::white) : palette::kBrandBlue);
    update();
}

void VARQLocationCollectionViewCell::resizeEvent(QResizeEvent* event) {
    ui::CollectionViewCell::resizeEvent(event);
    titleLabel_->setGeometry(0, 0, width(), height());
}

void VARQLocationCollectionViewCell::paintEvent(QPaintEvent*) {
    // The card is rounded and clipped; its edge a dashed line whose corner
    // radius grows with the card.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, w, h), kCornerRadius, kCornerRadius);
    p.fillPath(card, isSelected() ? palette::kBrandBlue : QColor(Qt::white));
    const qreal r = (w + h) * 0.05;
    QPainterPath edge;
    edge.moveTo(r, 0);
    edge.lineTo(w - r, 0);
    edge.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    edge.lineTo(w, h - r);
    edge.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
    edge.lineTo(r, h);
    edge.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    edge.lineTo(0, r);
    edge.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    edge.closeSubpath();
    QPen pen(palette::kBrandBlue, kDashWidth);
    pen.setDashPattern({10.0 / kDashWidth, 5.0 / kDashWidth});
    pen.setDashOffset(0);
    p.setClipPath(card);
    p.setPen(pen);
    p.drawPath(edge);
}

}  // namespace mirvale
