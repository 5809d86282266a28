/*
 * Builds the form row in code. A horizontal layout in the content view holds a 70-wide title, the
 * text field, which takes the stretch, and a 90×30 code button. awakeFromNib then outlines the
 * button, and setFormRow fills in a row's texts.
 */
#include "account/RRegisterCell.h"

#include <QHBoxLayout>

#include "account/AccountTexts.h"
#include "shell/Palette.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

namespace mirvale {

RRegisterCell::RRegisterCell(QWidget* parent) : ui::TableViewCell(Style::Default, QString(), parent) {
    auto* row = new QHBoxLayout(contentView());
    // 15 points of margin on each side and 10 between the items.
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);

    tipLabel_ = new ui::Label;
    tipLabel_->setFontSize(15);
    tipLabel_->setTextColor(palette::kTextDark);
    // The fixed title width lines the fields up across rows.
    tipLabel_->setFixedWidth(70);
    row->addWidget(tipLabel_);

    contentTextField_ = new ui::TextField;
    contentTextField_->setFontSize(15);
    contentTextField_->setFrame(false);
    // With the frame off, the white base keeps the field the row's colour.
    QPalette fieldPalette = contentTextField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    contentTextField_->setPalette(fieldPalette);
    // Stretch factor 1 gives the field the room left over, including the space freed when a screen
    // removes the button.
    row->addWidget(contentTextField_, 1);

    verifyButton_ = new ui::Button(ui::Button::Type::Custom);
    verifyButton_->setTitle(QString::fromUtf8(account::kVerifyButton));
    verifyButton_->setTitleColor(palette::kBrandBlue);
    verifyButton_->setFontSize(13);
    verifyButton_->setFixedSize(90, 30);
    verifyButton_->setAccessibleName(QString::fromUtf8(account::kVerifyButton));
    row->addWidget(verifyButton_);

    // Called last, because it styles verifyButton_, which is built above.
    awakeFromNib();
}

RRegisterCell::~RRegisterCell() = default;

void RRegisterCell::awakeFromNib() {
    // The code button is drawn as an outlined brand-blue pill wherever it shows.
    verifyButton_->setCornerRadius(kVerifyButtonRadius);
    verifyButton_->setBorder(1, palette::kBrandBlue);
}

void RRegisterCell::setFormRow(const QString& title, const QString& placeholder) {
    setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    tipLabel_->setText(title);
    tipLabel_->setAccessibleName(title);
    contentTextField_->setPlaceholder(placeholder);
    contentTextField_->setAccessibleName(title);
}

}  // namespace mirvale
