#include "account/RArticleCell.h"

#include <QResizeEvent>

#include "shell/Palette.h"

namespace mirvale {

RArticleCell::RArticleCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setBackgroundColor(Qt::white);
    QWidget* content = contentView();
    portraitImageView_ = new ui::ImageView(content);
    titleLabel_ = new ui::Label(content);
    descriptionLabel_ = new ui::Label(content);
    awakeFromNib();
}

RArticleCell::~RArticleCell() = default;

void RArticleCell::awakeFromNib() {
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    portraitImageView_->setCornerRadius(kCoverRadius);
    titleLabel_->setFontSize(kTitleFontSize);
    titleLabel_->setTextColor(palette::kTextDark);
    descriptionLabel_->setFontSize(kDescriptionFontSize);
    descriptionLabel_->setTextColor(palette::kTextGrey);
    descriptionLabel_->setNumberOfLines(2);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void RArticleCell::setTexts(const QString& title, const QString& description) {
    titleLabel_->setText(title);
    titleLabel_->setAccessibleName(title);
    descriptionLabel_->setText(description);
    descriptionLabel_->setAccessibleName(description);
    setAccessibleName(title);
}

void RArticleCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    setTexts(QString(), QString());
}

void RArticleCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int h = contentView()->height();
    portraitImageView_->setGeometry(QRect(QPoint(kMargin, (h - kCoverSize.height()) / 2), kCoverSize));
    const int textX = kMargin + kCoverSize.width() + 10;
    const int textWidth = std::max(0, w - textX - kMargin);
    const int top = (h - kCoverSize.height()) / 2;
    titleLabel_->setGeometry(textX, top, textWidth, 22);
    descriptionLabel_->setGeometry(textX, top + 24, textWidth, kCoverSize.height() - 24);
}

}  // namespace mirvale
