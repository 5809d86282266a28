#include "widgets/VARQChooseMinistrativeOfficeDetailCell.h"

#include "shell/Palette.h"
#include "ui/Window.h"
#include "widgets/VARQChooseMinistrativeOfficeThemeCell.h"

namespace mirvale {

VARQChooseMinistrativeOfficeDetailCell::VARQChooseMinistrativeOfficeDetailCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    titleLabel_ = new ui::Label(contentView());
    awakeFromNib();
    setSelected(false);
}

VARQChooseMinistrativeOfficeDetailCell::~VARQChooseMinistrativeOfficeDetailCell() = default;

void VARQChooseMinistrativeOfficeDetailCell::awakeFromNib() {
    titleLabel_->setFontSize(VARQChooseMinistrativeOfficeThemeCell::titleFontSize(ui::Screen::logicalSize().width()));
}

void VARQChooseMinistrativeOfficeDetailCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
    setBackgroundColor(selected ? palette::kBrandBlue : QColor(Qt::white));
    titleLabel_->setTextColor(selected ? QColor(Qt::white) : QColor(Qt::black));
}

void VARQChooseMinistrativeOfficeDetailCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const QSize size = contentView()->size();
    titleLabel_->setGeometry(20, 0, std::max(0, size.width() - 30), size.height());
}

}  // namespace mirvale
