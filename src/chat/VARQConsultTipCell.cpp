/*
 * Builds a non-selectable table cell whose content view holds one wrapping grey hint label. The
 * label's frame height is measured ahead from the hint text, through the static measurement
 * forwarded to VARQBaseViewController, and is not taken from the label itself.
 */
#include "chat/VARQConsultTipCell.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultTipCell::VARQConsultTipCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kTipCellIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    // The label is inset 15 on each side, so on a screen 375 wide it is 345 wide.
    const int width = ui::Screen::logicalSize().width() - 30;
    const QString text = QString::fromUtf8(consulttexts::kTipText);
    tipLabel_ = new ui::Label(contentView());
    tipLabel_->setFontSize(kFontSize);
    tipLabel_->setTextColor(palette::kHintGrey);
    tipLabel_->setNumberOfLines(0);
    tipLabel_->setLineSpacing(1);
    tipLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tipLabel_->setText(text);
    tipLabel_->setAccessibleName(text);
    tipLabel_->setGeometry(15, 8, width,
                           int(std::ceil(tableviewRowHeightWithLineSpacing(1, width, tipFont(), text))));
    setAccessibleName(text);
}

VARQConsultTipCell::~VARQConsultTipCell() = default;

QFont VARQConsultTipCell::tipFont() {
    QFont font;
    font.setPixelSize(kFontSize);
    return font;
}

double VARQConsultTipCell::tableviewRowHeightWithLineSpacing(double lineSpacing, double labelWidth,
                                                             const QFont& font, const QString& text) {
    return VARQBaseViewController::tableviewRowHeightWithLineSpacing(lineSpacing, labelWidth, font, text);
}

}  // namespace mirvale
