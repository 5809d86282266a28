#include "chat/RDoctorDetailCell.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

RDoctorDetailCell::RDoctorDetailCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kDetailCellIdentifier), parent) {
    tipLabel_ = new ui::Label(contentView());
    tipLabel_->setFontSize(15);
    tipLabel_->setTextColor(palette::kTextDark);
    describeLabel_ = new ui::Label(contentView());
    describeLabel_->setFontSize(kDescribeFontSize);
    describeLabel_->setTextColor(palette::kTextGrey);
    describeLabel_->setNumberOfLines(0);
    describeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    awakeFromNib();
}

RDoctorDetailCell::~RDoctorDetailCell() = default;

void RDoctorDetailCell::awakeFromNib() {
    describeLabel_->setMaximumWidth(ui::Screen::logicalSize().width() - 2 * kMargin);
}

QFont RDoctorDetailCell::describeFont() {
    QFont font;
    font.setPixelSize(kDescribeFontSize);
    return font;
}

int RDoctorDetailCell::rowHeight(const QString& text, int screenWidth) {
    return kMargin + kTipHeight + 6 + ui::Label::textHeight(text, describeFont(), screenWidth - 2 * kMargin) +
           kMargin + 1;
}

void RDoctorDetailCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int width = contentView()->width() - 2 * kMargin;
    tipLabel_->setGeometry(kMargin, kMargin, width, kTipHeight);
    describeLabel_->setGeometry(kMargin, kMargin + kTipHeight + 6, width,
                                ui::Label::textHeight(describeLabel_->text(), describeFont(), width));
}

}  // namespace mirvale
