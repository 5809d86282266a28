/*
 * Builds and lays out one family-member row: name, mobile number and identity-card number stacked
 * on the left, with either a tick (pick mode) or an arrow. Layout is recomputed on each resize and
 * on each mode change, because the text column moves right only while the tick is visible.
 * prepareForReuse empties the tick so a reused row never shows the previous member's pick state.
 */
#include "patients/RMyFamilyListCell.h"

#include "patients/PatientsTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

RMyFamilyListCell::RMyFamilyListCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    nameLabel_ = new ui::Label(contentView());
    nameLabel_->setFontSize(16);
    nameLabel_->setTextColor(palette::kTextDark);
    phoneNumberLabel_ = new ui::Label(contentView());
    phoneNumberLabel_->setFontSize(14);
    phoneNumberLabel_->setTextColor(palette::kTextGrey);
    identifyCardLabel_ = new ui::Label(contentView());
    identifyCardLabel_->setFontSize(14);
    identifyCardLabel_->setTextColor(palette::kTextGrey);
    selectImageView_ = new ui::ImageView(contentView());
    selectImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    arrowImageView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(patients::kArrowImage)), contentView());
    arrowImageView_->setAccessibleName(QStringLiteral("详情"));
}

RMyFamilyListCell::~RMyFamilyListCell() = default;

void RMyFamilyListCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    placeSubviews();
}

void RMyFamilyListCell::setPickMode(bool pick) {
    selectImageView_->setVisible(pick);
    arrowImageView_->setVisible(!pick);
    placeSubviews();
}

void RMyFamilyListCell::placeSubviews() {
    const int w = contentView()->width();
    // The tick stands left of the texts; without it the texts start at the edge.
    const int textLeft = !selectImageView_->isHidden() ? kLeft + kMarkSide + 12 : kLeft;
    // The tick is centred vertically, whatever height the table gives the row.
    selectImageView_->setGeometry(kLeft, (contentView()->height() - kMarkSide) / 2, kMarkSide, kMarkSide);
    // 40 px stay free at the right for the arrow at w - 30. With the tick at w = 375, textLeft =
    // 15 + 22 + 12 = 49 and textWidth = 375 - 49 - 40 = 286.
    const int textWidth = w - textLeft - 40;
    nameLabel_->setGeometry(textLeft, 14, textWidth, 24);
    phoneNumberLabel_->setGeometry(textLeft, 42, textWidth, 20);
    identifyCardLabel_->setGeometry(textLeft, 66, textWidth, 20);
    arrowImageView_->setGeometry(w - 30, (contentView()->height() - 25) / 2, 15, 25);
}

void RMyFamilyListCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // The controller sets a new tick image only in pick mode, so the old one is dropped here.
    selectImageView_->setImage(QImage());
}

}  // namespace mirvale
