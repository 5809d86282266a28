/*
 * Builds the settings row as one label stretched across the content view, 15 points in from each
 * side, with its font size set once at construction from the screen's logical width.
 */
#include "account/VARQSettingTableViewCell.h"

#include <QHBoxLayout>
#include <cmath>

#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

VARQSettingTableViewCell::VARQSettingTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    title_ = new ui::Label;
    title_->setTextColor(palette::kTextDark);
    row->addWidget(title_, 1);
    awakeFromNib();
}

VARQSettingTableViewCell::~VARQSettingTableViewCell() = default;

int VARQSettingTableViewCell::titleFontSize(int screenWidth) {
    // Scales 15 by width over 320 and rounds up: a 375-wide screen gives 17.58, so 18.
    return int(std::ceil(screenWidth * 15.0 / 320.0));
}

void VARQSettingTableViewCell::awakeFromNib() {
    title_->setFontSize(titleFontSize(ui::Screen::logicalSize().width()));
}

}  // namespace mirvale
