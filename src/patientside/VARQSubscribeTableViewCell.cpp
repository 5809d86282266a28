/*
 * Builds the choice rows of the booking form and the row builder that the option row also uses.
 * setRow sets the icon and title and keeps the full value in value_. elideValue fits value_ into
 * the name label's current width, and resizeEvent repeats that fit on every resize. The text shown
 * is always cut from the stored value, never from a previously shortened one, so a wider row shows
 * more of it again.
 */
#include "patientside/VARQSubscribeTableViewCell.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

VARQSubscribeTableViewCell::VARQSubscribeTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(patientside::kChoiceCellId), parent) {
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    // The title has stretch 0 here, so the name label added next, with stretch 1, takes all the
    // remaining width.
    QHBoxLayout* row = iconAndTitleRow(contentView(), 10, 0, &icon, &title);
    headImg_ = icon;
    titleLabel_ = title;
    nameLabel_ = new ui::Label;
    nameLabel_->setFontSize(kFontSize);
    nameLabel_->setTextColor(palette::kTextGrey);
    nameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(nameLabel_, 1);
    setAccessoryType(Accessory::DisclosureIndicator);
}

// The layout is installed on content. The caller gets the new icon and title through the
// out-parameters and can add more widgets to the returned row.
QHBoxLayout* VARQSubscribeTableViewCell::iconAndTitleRow(QWidget* content, int rightMargin, int titleStretch,
                                                         ui::ImageView** icon, ui::Label** title) {
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(15, 0, rightMargin, 0);
    row->setSpacing(10);
    *icon = new ui::ImageView;
    (*icon)->setFixedSize(kIconSide, kIconSide);
    row->addWidget(*icon);
    *title = new ui::Label;
    (*title)->setFontSize(kFontSize);
    (*title)->setTextColor(palette::kTextDark);
    row->addWidget(*title, titleStretch);
    return row;
}

void VARQSubscribeTableViewCell::setRow(const QString& title, const QString& imageName, const QString& value) {
    titleLabel_->setText(title);
    titleLabel_->setAccessibleName(title);
    headImg_->setImage(ui::Image::named(imageName));
    headImg_->setAccessibleName(title);
    value_ = value;
    nameLabel_->setAccessibleName(value);
    elideValue();
    // A row with no value reads as its title alone, without a trailing space.
    setAccessibleName(value.isEmpty() ? title : title + QLatin1Char(' ') + value);
}

void VARQSubscribeTableViewCell::elideValue() {
    // A long value ends in "…" rather than running under the arrow.
    const int room = std::max(0, nameLabel_->width());
    nameLabel_->setText(room > 0 ? QFontMetrics(nameLabel_->font()).elidedText(value_, Qt::ElideRight, room) : value_);
}

void VARQSubscribeTableViewCell::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first, then the value is fitted again to the label's
    // width.
    ui::TableViewCell::resizeEvent(event);
    elideValue();
}

}  // namespace mirvale
