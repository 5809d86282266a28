/*
 * A form row laid out by a horizontal box: a fixed-width title, a field that takes all spare
 * width, and a fixed-size arrow. The controller fills these per row. The widgets are created
 * without parents and are reparented into the content view when they are added to the layout.
 * prepareForReuse drops the field's handlers, so a recycled row stops reporting edits to the row
 * it showed before.
 */
#include "patients/RMyFamilyAddCell.h"

#include <QHBoxLayout>

#include "patients/PatientsTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

RMyFamilyAddCell::RMyFamilyAddCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);

    titleLabel_ = new ui::Label;
    titleLabel_->setFontSize(15);
    titleLabel_->setTextColor(palette::kTextDark);
    titleLabel_->setFixedWidth(kTitleWidth);
    row->addWidget(titleLabel_);

    inputTextField_ = new ui::TextField;
    inputTextField_->setFontSize(15);
    inputTextField_->setFrame(false);
    // A frameless field with a white base blends into the white row.
    QPalette fieldPalette = inputTextField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    inputTextField_->setPalette(fieldPalette);
    // Stretch 1 gives the field every pixel the title and arrow leave over.
    row->addWidget(inputTextField_, 1);

    arrowImageView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(patients::kArrowImage)));
    arrowImageView_->setFixedSize(kArrowWidth, 25);
    arrowImageView_->setAccessibleName(QStringLiteral("选择"));
    row->addWidget(arrowImageView_);
}

RMyFamilyAddCell::~RMyFamilyAddCell() = default;

void RMyFamilyAddCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    inputTextField_->setDidChangeHandler({});
    inputTextField_->setShouldBeginEditingHandler({});
}

}  // namespace mirvale
