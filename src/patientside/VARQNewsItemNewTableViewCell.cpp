#include "patientside/VARQNewsItemNewTableViewCell.h"

#include <algorithm>

#include "patientside/PatientSideTexts.h"
#include "shell/Palette.h"

namespace mirvale {

VARQNewsItemNewTableViewCell::VARQNewsItemNewTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(patientside::kNewsCellId), parent) {
    leftImageView_ = new ui::ImageView(contentView());
    leftImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    titleLabel_ = new ui::Label(contentView());
    titleLabel_->setFontSize(16);
    titleLabel_->setTextColor(palette::kTextDark);
    descLabel_ = new ui::Label(contentView());
    descLabel_->setFontSize(13);
    descLabel_->setTextColor(palette::kTextGrey);
    descLabel_->setNumberOfLines(2);
    setBackgroundColor(Qt::white);
}

void VARQNewsItemNewTableViewCell::setArticle(const QString& title, const QString& desc) {
    titleLabel_->setText(title);
    titleLabel_->setAccessibleName(title);
    descLabel_->setText(desc);
    descLabel_->setAccessibleName(desc);
    leftImageView_->setAccessibleName(title);
    setAccessibleName(title);
}

QRect VARQNewsItemNewTableViewCell::coverPiece(QSize image) {
    const int w = image.width();
    const int h = image.height();
    const int k = std::min(std::max(h / kCoverHeight, 1), std::max(w / kCoverWidth, 1));
    const QRect piece((w - kCoverWidth * k) / 2, (h - kCoverHeight * k) / 2, kCoverWidth * k, kCoverHeight * k);
    // Only what lies inside the image.
    return piece.intersected(QRect(QPoint(0, 0), image));
}

void VARQNewsItemNewTableViewCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int top = (height() - kCoverHeight) / 2;
    leftImageView_->setGeometry(kMargin, top, kCoverWidth, kCoverHeight);
    const int x = kMargin + kCoverWidth + kMargin;
    const int w = std::max(0, width() - x - kMargin);
    titleLabel_->setGeometry(x, top, w, 22);
    descLabel_->setGeometry(x, top + 26, w, kCoverHeight - 26);
}

}  // namespace mirvale
