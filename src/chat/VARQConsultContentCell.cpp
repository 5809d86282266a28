#include "chat/VARQConsultContentCell.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQMyConsultCell.h"
#include "shell/Palette.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultContentCell::VARQConsultContentCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kContentCellIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    setSeparator(false, 0);
    contentLabel_ = new ui::Label(contentView());
    contentLabel_->setTextColor(palette::kTextSlate);
    contentLabel_->setFontSize(15);
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineSpacing(1);
    contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    contentImageView_ = new ui::ImageView(contentView());
    contentImageView_->setCornerRadius(5);
    contentImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    // The same mark as an own message of the detail that was not sent.
    failureMark_ = new ui::Label(QStringLiteral("!"), contentView());
    failureMark_->setAlignment(Qt::AlignCenter);
    failureMark_->setFontSize(14);
    failureMark_->setTextColor(Qt::white);
    failureMark_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(VARQMyConsultCell::kFailureColor.name()));
    failureMark_->setAccessibleName(QString::fromUtf8(consulttexts::kSendFailed));
    failureMark_->hide();
}

VARQConsultContentCell::~VARQConsultContentCell() = default;

QSizeF VARQConsultContentCell::contentLabelSize(const QString& text) {
    return VARQConsultBubbleGeometry::contentLabelSize(text, ui::Screen::logicalSize().width() - 30);
}

int VARQConsultContentCell::rowHeight(const VARQConsultContentModel& model, int screenWidth) {
    if (model.isImage)
        return int(std::ceil(
            VARQConsultBubbleGeometry::displayedImageSize(model.imageWidth, model.imageHeight, screenWidth).height() +
            20));
    return int(std::ceil(VARQConsultBubbleGeometry::contentLabelSize(model.content, screenWidth - 30).height() + 20));
}

void VARQConsultContentCell::setModel(const std::shared_ptr<VARQConsultContentModel>& model) {
    model_ = model;
    layoutSubviews();
}

void VARQConsultContentCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQConsultContentCell::layoutSubviews() {
    if (!model_) return;
    const double W = ui::Screen::logicalSize().width();
    failureMark_->setVisible(model_->sendFailed);
    failureMark_->setGeometry(QRectF(W - kFailureMarkRight, 10, 20, 20).toAlignedRect());
    contentImageView_->setVisible(model_->isImage);
    contentLabel_->setVisible(!model_->isImage);
    if (model_->isImage) {
        const QSizeF size = VARQConsultBubbleGeometry::displayedImageSize(model_->imageWidth, model_->imageHeight, W);
        contentImageView_->setGeometry(QRectF(40, 10, size.width(), size.height()).toAlignedRect());
        if (shownPath_ != model_->imagePath) {
            shownPath_ = model_->imagePath;
            contentImageView_->setImage(QImage(model_->imagePath));
        }
        contentImageView_->setAccessibleName(QString::fromUtf8(consulttexts::kPhotoMessageText));
        setAccessibleName(QString::fromUtf8(consulttexts::kPhotoMessageText));
        return;
    }
    const QSizeF size = contentLabelSize(model_->content);
    contentLabel_->setGeometry(QRectF(15, 10, size.width(), size.height()).toAlignedRect());
    contentLabel_->setText(model_->content);
    contentLabel_->setAccessibleName(model_->content);
    setAccessibleName(model_->content);
}

}  // namespace mirvale
