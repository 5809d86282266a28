#include "chat/RDoctorDetailHeaderCell.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"

namespace mirvale {

RDoctorDetailHeaderCell::RDoctorDetailHeaderCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kDetailHeaderCellIdentifier), parent) {
    portraitImageView_ = new ui::ImageView(contentView());
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    portraitImageView_->setCornerRadius(kPortraitSize / 2.0);
    const auto label = [this](int size, const QColor& colour) {
        auto* l = new ui::Label(contentView());
        l->setFontSize(size);
        l->setTextColor(colour);
        return l;
    };
    nameLabel_ = label(17, palette::kTextDark);
    departmentLabel_ = label(13, palette::kTextGrey);
    positionLabel_ = label(13, palette::kTextGrey);
    locationLabel_ = label(13, palette::kTextGrey);
    serviceNumberLabel_ = label(18, palette::kBrandBlue);
    serviceNumberLabel_->setAlignment(Qt::AlignCenter);
    // The layout's own caption under the count.
    serviceCaption_ = label(12, palette::kTextGrey);
    serviceCaption_->setAlignment(Qt::AlignCenter);
    serviceCaption_->setText(QString::fromUtf8(consulttexts::kServiceCaption));
    serviceCaption_->setAccessibleName(serviceCaption_->text());
}

RDoctorDetailHeaderCell::~RDoctorDetailHeaderCell() = default;

void RDoctorDetailHeaderCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width(), h = contentView()->height();
    portraitImageView_->setGeometry(15, (h - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
    const int left = 15 + kPortraitSize + 12, countWidth = 70;
    const int textWidth = std::max(0, w - left - countWidth - 10);
    nameLabel_->setGeometry(left, 14, textWidth, 22);
    const int departmentWidth = std::min(departmentLabel_->sizeHint().width(), textWidth);
    departmentLabel_->setGeometry(left, 40, departmentWidth, 18);
    positionLabel_->setGeometry(left + departmentWidth + 10, 40, std::max(0, textWidth - departmentWidth - 10), 18);
    locationLabel_->setGeometry(left, 62, textWidth, 18);
    serviceNumberLabel_->setGeometry(w - countWidth - 10, 26, countWidth, 24);
    serviceCaption_->setGeometry(w - countWidth - 10, 52, countWidth, 18);
}

}  // namespace mirvale
