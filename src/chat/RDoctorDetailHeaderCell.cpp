#include "chat/RDoctorDetailHeaderCell.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"

namespace mirvale {

RDoctorDetailHeaderCell::RDoctorDetailHeaderCell(QWidget* parent)
    : DoctorSummaryCell(QString::fromUtf8(consulttexts::kDetailHeaderCellIdentifier), kPortraitSize, 17, parent) {
    serviceNumberLabel_ = addLabel(18, palette::kBrandBlue);
    serviceNumberLabel_->setAlignment(Qt::AlignCenter);
    // The layout's own caption under the count.
    serviceCaption_ = addLabel(12, palette::kTextGrey);
    serviceCaption_->setAlignment(Qt::AlignCenter);
    serviceCaption_->setText(QString::fromUtf8(consulttexts::kServiceCaption));
    serviceCaption_->setAccessibleName(serviceCaption_->text());
}

RDoctorDetailHeaderCell::~RDoctorDetailHeaderCell() = default;

void RDoctorDetailHeaderCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width(), h = contentView()->height();
    portraitImageView()->setGeometry(15, (h - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
    const int left = 15 + kPortraitSize + 12, countWidth = 70;
    const int textWidth = std::max(0, w - left - countWidth - 10);
    nameLabel()->setGeometry(left, 14, textWidth, 22);
    const int departmentWidth = std::min(departmentLabel()->sizeHint().width(), textWidth);
    departmentLabel()->setGeometry(left, 40, departmentWidth, 18);
    positionLabel()->setGeometry(left + departmentWidth + 10, 40, std::max(0, textWidth - departmentWidth - 10), 18);
    locationLabel()->setGeometry(left, 62, textWidth, 18);
    serviceNumberLabel_->setGeometry(w - countWidth - 10, 26, countWidth, 24);
    serviceCaption_->setGeometry(w - countWidth - 10, 52, countWidth, 18);
}

}  // namespace mirvale
