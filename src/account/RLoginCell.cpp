#include "account/RLoginCell.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QResizeEvent>

#include "account/AccountTexts.h"
#include "shell/Palette.h"
#include "ui/ContainerView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"

namespace mirvale {

// A white strip with a caption and its field.
QWidget* RLoginCell::fieldRow(QWidget* parent, const QString& caption, ui::TextField* field) {
    auto* row = new ui::ContainerView(parent);
    row->setBackgroundColor(Qt::white);
    // Inside the table the inherited role would be the table's own colour.
    row->setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(15, 0, 15, 0);
    layout->setSpacing(10);
    auto* label = new ui::Label;
    label->setText(caption);
    label->setFontSize(15);
    label->setTextColor(palette::kTextDark);
    label->setFixedWidth(60);
    layout->addWidget(label);
    field->setFontSize(15);
    field->setFrame(false);
    QPalette fieldPalette = field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    field->setPalette(fieldPalette);
    layout->addWidget(field, 1);
    return row;
}

RLoginCell::RLoginCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setBackgroundColor(palette::kFormGrey);
    portraitImageView_ = new ui::ImageView(contentView());
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    portraitImageView_->setCornerRadius(kPortraitSize / 2.0);

    userNameTextField_ = new ui::TextField;
    userNameTextField_->setPlaceholder(QString::fromUtf8(account::kPhonePlaceholder));
    passwordTextField_ = new ui::TextField;
    passwordTextField_->setPlaceholder(QString::fromUtf8(account::kPasswordPlaceholder));
    userRow_ = fieldRow(contentView(), QString::fromUtf8(account::kPhoneTitle), userNameTextField_);
    passwordRow_ = fieldRow(contentView(), QString::fromUtf8(account::kPasswordTitle), passwordTextField_);

    awakeFromNib();
}

RLoginCell::~RLoginCell() = default;

void RLoginCell::awakeFromNib() {
    passwordTextField_->setSecureTextEntry(true);
    userNameTextField_->setKeyboardType(ui::TextField::KeyboardType::NumberPad);
}

void RLoginCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int width = contentView()->width();
    // The rows close the cell, so the password row meets the white footer
    // below it without a grey strip; the portrait sits in the middle of the
    // room above them.
    const int rowTop = contentView()->height() - 2 * kFieldRowHeight - 1;
    portraitImageView_->setGeometry((width - kPortraitSize) / 2, std::max(0, (rowTop - kPortraitSize) / 2),
                                    kPortraitSize, kPortraitSize);
    userRow_->setGeometry(0, rowTop, width, kFieldRowHeight);
    // A one-point gap shows the table's grey as the line between the rows.
    passwordRow_->setGeometry(0, rowTop + kFieldRowHeight + 1, width, kFieldRowHeight);
}

}  // namespace mirvale
