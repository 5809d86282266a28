#include "widgets/VARQSubcribeTableHeadView.h"

#include "shell/Palette.h"
#include "ui/Image.h"

namespace mirvale {

VARQSubcribeTableHeadView::VARQSubcribeTableHeadView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    headerImageView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(kHeaderImage)), this);
    headerImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    headerImageView_->setAccessibleName(QString());

    bannerLabel_ = new ui::Label(this);
    bannerLabel_->setFontSize(14);
    bannerLabel_->setTextColor(palette::kTextDark);

    indicator_ = new ui::ImageView(ui::Image::named(QStringLiteral("header_indicator2")), this);
    indicator_->setContentMode(ui::ImageView::ContentMode::Center);

    // The whole banner line is the button, drawn by what lies under it.
    bannerButton_ = new ui::Button(ui::Button::Type::Custom, this);
    QObject::connect(bannerButton_, &QAbstractButton::clicked, this, [this] { bannerButtonAction(); });
    layoutSubviews();
}

VARQSubcribeTableHeadView::~VARQSubcribeTableHeadView() = default;

void VARQSubcribeTableHeadView::setTitleString(const QString& title) {
    titleString_ = title;
    layoutSubviews();
}

void VARQSubcribeTableHeadView::bannerButtonAction() {
    if (buttonCallBack_) buttonCallBack_();
}

void VARQSubcribeTableHeadView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void VARQSubcribeTableHeadView::layoutSubviews() {
    const int w = width(), h = height();
    const int imageHeight = std::max(0, h - kBannerHeight);
    headerImageView_->setGeometry(0, 0, w, imageHeight);
    bannerLabel_->setGeometry(15, imageHeight, std::max(0, w - 15 - 40), kBannerHeight);
    indicator_->setGeometry(w - 40, imageHeight, 40, kBannerHeight);
    bannerButton_->setGeometry(0, imageHeight, w, kBannerHeight);
    bannerLabel_->setText(titleString_);
    bannerLabel_->setAccessibleName(titleString_);
    bannerButton_->setAccessibleName(titleString_);
}

}  // namespace mirvale
