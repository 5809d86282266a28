#include "chat/DoctorSummaryCell.h"

#include "shell/Palette.h"

namespace mirvale {

DoctorSummaryCell::DoctorSummaryCell(const QString& reuseIdentifier, int portraitSize, int nameFontSize,
                                     QWidget* parent)
    : ui::TableViewCell(Style::Default, reuseIdentifier, parent) {
    portraitImageView_ = new ui::ImageView(contentView());
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    portraitImageView_->setCornerRadius(portraitSize / 2.0);
    nameLabel_ = addLabel(nameFontSize, palette::kTextDark);
    departmentLabel_ = addLabel(13, palette::kTextGrey);
    positionLabel_ = addLabel(13, palette::kTextGrey);
    locationLabel_ = addLabel(13, palette::kTextGrey);
}

DoctorSummaryCell::~DoctorSummaryCell() = default;

ui::Label* DoctorSummaryCell::addLabel(int fontSize, const QColor& colour) {
    auto* label = new ui::Label(contentView());
    label->setFontSize(fontSize);
    label->setTextColor(colour);
    return label;
}

}  // namespace mirvale
