#include "patientside/VARQChoseLocationTableViewCell.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQChoseLocationTableViewCell::VARQChoseLocationTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString(), parent) {
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    location_ = new ui::Label;
    location_->setFontSize(kFontSize);
    location_->setTextColor(palette::kTextDark);
    row->addWidget(location_, 1);
    setAccessoryType(Accessory::DisclosureIndicator);
    setSelectionStyle(SelectionStyle::None);
}

void VARQChoseLocationTableViewCell::setArea(const QString& area) {
    location_->setText(area);
    location_->setAccessibleName(area);
    setAccessibleName(QString::fromUtf8(patientside::kAreaRowName).arg(area));
}

void VARQChoseLocationTableViewCell::mouseReleaseEvent(QMouseEvent* event) {
    ui::TableViewCell::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit tapped();
}

}  // namespace mirvale
