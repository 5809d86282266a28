#include "widgets/VARQPersonalCenterCells.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

VARQpersonalCenterHeadTableViewCell::VARQpersonalCenterHeadTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(12);
    headView_ = new ui::ImageView;
    headView_->setFixedSize(kAvatarSide, kAvatarSide);
    headView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    row->addWidget(headView_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addStretch(1);
    name_ = new ui::Label;
    name_->setTextColor(palette::kTextDark);
    texts->addWidget(name_);
    status_ = new ui::Label;
    status_->setTextColor(palette::kTextGrey);
    texts->addWidget(status_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    awakeFromNib();
}

VARQpersonalCenterHeadTableViewCell::~VARQpersonalCenterHeadTableViewCell() = default;

int VARQpersonalCenterHeadTableViewCell::nameFontSize(int screenWidth) {
    return int(std::ceil(screenWidth * 15.0 / 320.0));
}

int VARQpersonalCenterHeadTableViewCell::statusFontSize(int screenWidth) {
    return int(std::ceil(screenWidth * 13.0 / 320.0));
}

void VARQpersonalCenterHeadTableViewCell::awakeFromNib() {
    const int width = ui::Screen::logicalSize().width();
    name_->setFontSize(nameFontSize(width));
    status_->setFontSize(statusFontSize(width));
    headView_->setCornerRadius(kAvatarRadius);
}

VARQPersonalCenterTableViewCell::VARQPersonalCenterTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(12);
    headView_ = new ui::ImageView;
    headView_->setFixedSize(kIconSide, kIconSide);
    row->addWidget(headView_);
    title_ = new ui::Label;
    title_->setTextColor(palette::kTextDark);
    row->addWidget(title_, 1);
    awakeFromNib();
}

VARQPersonalCenterTableViewCell::~VARQPersonalCenterTableViewCell() = default;

void VARQPersonalCenterTableViewCell::awakeFromNib() {
    title_->setFontSize(kTitleFontSize);
    headView_->setCornerRadius(kIconRadius);
}

}  // namespace mirvale
