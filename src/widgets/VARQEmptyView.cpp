#include "widgets/VARQEmptyView.h"

#include <QEvent>

#include <algorithm>

#include "shell/Palette.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace mirvale {

VARQEmptyView::VARQEmptyView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette::kScreenGrey);
    setPalette(palette);

    imageView_ = new ui::ImageView(this);
    imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);

    hintLabel1_ = new ui::Label(this);
    hintLabel1_->setFontSize(17);
    hintLabel1_->setTextColor(palette::kTextDark);
    hintLabel1_->setAlignment(Qt::AlignCenter);

    hintLabel2_ = new ui::Label(this);
    hintLabel2_->setFontSize(14);
    hintLabel2_->setTextColor(palette::kTextGrey);
    hintLabel2_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hintLabel2_->setNumberOfLines(0);

    hintButton_ = new ui::Button(ui::Button::Type::Custom, this);
    hintButton_->setBackgroundColor(palette::kBrandBlue);
    hintButton_->setTitleColor(Qt::white);
    hintButton_->setFontSize(15);
    connect(hintButton_, &QAbstractButton::clicked, this, [this] { hintButtonAction(); });

    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    } else {
        resize(375, 667);
    }
    layoutSubviews();
}

VARQEmptyView::~VARQEmptyView() = default;

void VARQEmptyView::setLabel1Text(const QString& label1Text, const std::optional<QString>& label2Text,
                                  const QString& buttonTitle, const QString& imageName,
                                  std::function<void()> buttonBlock) {
    hintLabel1_->setText(label1Text);
    hintButton_->setTitle(buttonTitle);
    hintButton_->setAccessibleName(buttonTitle);
    block_ = std::move(buttonBlock);
    if (!label2Text) {
        hintLabel2_->hide();
        buttonTop_ = kLabel1Top + kLabelHeight + kLiftedGap;
    } else {
        hintLabel2_->setText(*label2Text);
        hintLabel2_->show();
    }
    hintButton_->setCornerRadius(4);
    imageView_->setImage(ui::Image::named(imageName));
    layoutSubviews();
}

void VARQEmptyView::hintButtonAction() {
    if (block_) block_();
}

void VARQEmptyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

bool VARQEmptyView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == parentWidget()) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void VARQEmptyView::layoutSubviews() {
    const int w = width();
    imageView_->setGeometry((w - kImageSize) / 2, kImageTop, kImageSize, kImageSize);
    hintLabel1_->setGeometry(20, kLabel1Top, w - 40, kLabelHeight);
    const int label2Width = std::min(kLabel2Width, w - 60);
    hintLabel2_->setGeometry((w - label2Width) / 2, kLabel2Top, label2Width, kLabel2Height);
    hintButton_->setGeometry((w - kButtonWidth) / 2, buttonTop_, kButtonWidth, kButtonHeight);
}

}  // namespace mirvale
