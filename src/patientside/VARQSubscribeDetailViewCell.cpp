/*
 * Builds a two-label detail row: a fixed-width title column and a value label that wraps.
 * fittingHeight and resizeEvent both take the value width from the screen's logical width through
 * valueWidth, so the height measured for a text matches the room the value is given in layout.
 */
#include "patientside/VARQSubscribeDetailViewCell.h"

#include <algorithm>

#include "patientside/PatientSideMetrics.h"
#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

VARQSubscribeDetailViewCell::VARQSubscribeDetailViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    leftTitle_ = new ui::Label(contentView());
    leftTitle_->setTextColor(palette::kTextDark);
    leftTitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rightTitle_ = new ui::Label(contentView());
    rightTitle_->setNumberOfLines(0);
    rightTitle_->setWordWrap(true);
    rightTitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fonts and value colour are set here, so both labels must exist before this call.
    awakeFromNib();
}

VARQSubscribeDetailViewCell::~VARQSubscribeDetailViewCell() = default;

void VARQSubscribeDetailViewCell::awakeFromNib() {
    const int size = PatientSideMetrics::scaled(15);
    leftTitle_->setFontSize(size);
    rightTitle_->setFontSize(size);
    rightTitle_->setTextColor(kValueColor);
}

int VARQSubscribeDetailViewCell::fittingHeight() const {
    const int width = valueWidth(ui::Screen::logicalSize().width());
    const int line = QFontMetrics(leftTitle_->font()).height();
    // An empty value counts as one line, so a row is never shorter than its title.
    const int value = rightTitle_->text().isEmpty() ? line : ui::Label::textHeight(rightTitle_->text(), rightTitle_->font(), width);
    // On a 375-wide screen the value wraps in 375 - 114 = 261 px; a value three lines tall then
    // gives 3 lines + 28 padding + 1.
    return std::max(line, value) + 2 * kPadding + 1;
}

void VARQSubscribeDetailViewCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int width = valueWidth(ui::Screen::logicalSize().width());
    const int line = QFontMetrics(leftTitle_->font()).height();
    // The title is 99 - 15 - 4 = 80 px wide, ending 4 px before the value column.
    leftTitle_->setGeometry(kLeft, kPadding, kValueLeft - kLeft - 4, line);
    // The value fills the row between the paddings, but never less than one line.
    rightTitle_->setGeometry(kValueLeft, kPadding, width, std::max(line, contentView()->height() - 2 * kPadding));
}

}  // namespace mirvale
