#include "widgets/VARQChooseMinistrativeOfficeThemeCell.h"

#include <cmath>

#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

VARQChooseMinistrativeOfficeThemeCell::VARQChooseMinistrativeOfficeThemeCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    titleLabel_ = new ui::Label(contentView());
    titleLabel_->setAlignment(Qt::AlignCenter);
    lineView_ = new QWidget(contentView());
    lineView_->setAutoFillBackground(true);
    // Its own role: left to itself it takes the table's, whose colour is the
    // list's grey, and the marker would not show.
    lineView_->setBackgroundRole(QPalette::Window);
    QPalette p = lineView_->palette();
    p.setColor(QPalette::Window, palette::kBrandBlue);
    lineView_->setPalette(p);
    awakeFromNib();
    setSelected(false);
}

VARQChooseMinistrativeOfficeThemeCell::~VARQChooseMinistrativeOfficeThemeCell() = default;

int VARQChooseMinistrativeOfficeThemeCell::titleFontSize(int screenWidth) {
    return int(std::ceil(screenWidth * 15.0 / 320.0));
}

void VARQChooseMinistrativeOfficeThemeCell::awakeFromNib() {
    titleLabel_->setFontSize(titleFontSize(ui::Screen::logicalSize().width()));
}

void VARQChooseMinistrativeOfficeThemeCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
    lineView_->setVisible(selected);
    titleLabel_->setTextColor(selected ? palette::kBrandBlue : QColor(Qt::black));
    setBackgroundColor(selected ? QColor(Qt::white) : kGroupedBackground);
}

void VARQChooseMinistrativeOfficeThemeCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const QSize size = contentView()->size();
    titleLabel_->setGeometry(kLineWidth, 0, std::max(0, size.width() - kLineWidth), size.height());
    lineView_->setGeometry(0, 0, kLineWidth, size.height());
}

}  // namespace mirvale
