/*
 * Builds a department grid cell under the department cell identifier. The cell holds an aspect-fit
 * icon above a wrapping, centred 13-point title. The constructor calls awakeFromNib itself to
 * round the icon, and every resize lays both views out again.
 */
#include "chat/RDepartmentSelectCell.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"

namespace mirvale {

RDepartmentSelectCell::RDepartmentSelectCell(QWidget* parent)
    : ui::CollectionViewCell(QString::fromUtf8(consulttexts::kDepartmentCellIdentifier), parent) {
    imageView_ = new ui::ImageView(contentView());
    imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    titleLabel_ = new ui::Label(contentView());
    titleLabel_->setFontSize(13);
    titleLabel_->setTextColor(palette::kTextDark);
    titleLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel_->setWordWrap(true);
    awakeFromNib();
}

RDepartmentSelectCell::~RDepartmentSelectCell() = default;

void RDepartmentSelectCell::awakeFromNib() { imageView_->setCornerRadius(kImageRadius); }

void RDepartmentSelectCell::resizeEvent(QResizeEvent* event) {
    ui::CollectionViewCell::resizeEvent(event);
    const int w = contentView()->width();
    // The icon is an 80-point square centred across the width, 4 points from the top; in a
    // 100-wide content view it starts at x 10.
    imageView_->setGeometry((w - kImageSize) / 2, 4, kImageSize, kImageSize);
    // The title starts 6 points below the icon, at y 90, and takes the height left after the icon
    // and 10 more points: a 130-tall view gives it 40.
    titleLabel_->setGeometry(0, 4 + kImageSize + 6, w, contentView()->height() - kImageSize - 10);
}

}  // namespace mirvale
