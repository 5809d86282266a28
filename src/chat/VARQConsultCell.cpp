#include "chat/VARQConsultCell.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

VARQConsultCell::VARQConsultCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kConsultCellIdentifier), parent) {
    consultImageView_ = new ui::ImageView(contentView());
    consultImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    titleLabel_ = new ui::Label(contentView());
    titleLabel_->setFontSize(16);
    titleLabel_->setTextColor(palette::kTextDark);
    detailLabel_ = new ui::Label(contentView());
    detailLabel_->setFontSize(13);
    detailLabel_->setTextColor(palette::kTextGrey);
    awakeFromNib();
}

VARQConsultCell::~VARQConsultCell() = default;

void VARQConsultCell::awakeFromNib() { consultImageView_->setCornerRadius(kImageRadius); }

void VARQConsultCell::setImageName(const QString& name) {
    imageName_ = name;
    layoutSubviews();
}

void VARQConsultCell::setTitleText(const QString& text) {
    titleText_ = text;
    layoutSubviews();
}

void VARQConsultCell::setContentText(const QString& text) {
    contentText_ = text;
    layoutSubviews();
}

void VARQConsultCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQConsultCell::layoutSubviews() {
    const int w = contentView()->width(), h = contentView()->height();
    consultImageView_->setGeometry(15, (h - kImageSize) / 2, kImageSize, kImageSize);
    titleLabel_->setGeometry(90, h / 2 - 24, std::max(0, w - 105), 22);
    detailLabel_->setGeometry(90, h / 2 + 4, std::max(0, w - 105), 20);
    consultImageView_->setBackgroundColor(Qt::white);
    consultImageView_->setImage(ui::Image::named(imageName_));
    titleLabel_->setText(titleText_);
    titleLabel_->setAccessibleName(titleText_);
    detailLabel_->setText(contentText_);
    detailLabel_->setAccessibleName(contentText_);
    setAccessibleName(titleText_);
}

}  // namespace mirvale
