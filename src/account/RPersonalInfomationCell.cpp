#include "account/RPersonalInfomationCell.h"

#include <QHBoxLayout>

#include "shell/Palette.h"

namespace mirvale {

RPersonalInfomationCell::RPersonalInfomationCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);

    tipLabel_ = new ui::Label;
    tipLabel_->setFontSize(kFontSize);
    tipLabel_->setTextColor(palette::kTextDark);
    tipLabel_->setFixedWidth(kTitleWidth);
    row->addWidget(tipLabel_);

    contentLabel_ = new ui::Label;
    contentLabel_->setFontSize(kFontSize);
    contentLabel_->setTextColor(palette::kTextGrey);
    contentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long text ends in an ellipsis instead of widening the row.
    contentLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(contentLabel_, 1);

    portraitImageView_ = new ui::ImageView;
    portraitImageView_->setFixedSize(kPortraitSide, kPortraitSide);
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    row->addStretch(0);
    row->addWidget(portraitImageView_);

    setAccessoryType(Accessory::DisclosureIndicator);
    awakeFromNib();
}

RPersonalInfomationCell::~RPersonalInfomationCell() = default;

void RPersonalInfomationCell::awakeFromNib() { portraitImageView_->setCornerRadius(kPortraitRadius); }

}  // namespace mirvale
