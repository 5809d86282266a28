#include "chat/VARQConsultAnswerCell.h"

#include <QUrl>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQConsultTimeText.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultAnswerCell::VARQConsultAnswerCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kAnswerCellIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    setSeparator(false, 0);
    setBackgroundColor(palette::kScreenGrey);
    timeLabel_ = new ui::Label(contentView());
    timeLabel_->setFontSize(12);
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setTextColor(kTimeColor);
    iconView_ = new ui::ImageView(contentView());
    iconView_->setCornerRadius(18);
    iconView_->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kExpertIcon)));
    iconView_->setAccessibleName(QString::fromUtf8(consulttexts::kExpertGroupName));
    nicknameLabel_ = new ui::Label(contentView());
    nicknameLabel_->setFontSize(13);
    nicknameLabel_->setTextColor(kNicknameColor);
    nicknameLabel_->setText(QString::fromUtf8(consulttexts::kExpertGroupName));
    nicknameLabel_->setAccessibleName(nicknameLabel_->text());
    chatBGView_ = new VARQConsultBubbleView(contentView());
    chatBGView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    chatBGView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    chatLabel_ = new ui::Label(contentView());
    chatLabel_->setFontSize(15);
    chatLabel_->setTextColor(kTextColor);
    chatLabel_->setNumberOfLines(0);
    chatLabel_->setLineSpacing(1);
    chatLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

VARQConsultAnswerCell::~VARQConsultAnswerCell() = default;

void VARQConsultAnswerCell::setShouldShowTime(bool show) {
    shouldShowTime_ = show;
    layoutSubviews();
}

void VARQConsultAnswerCell::setModel(const std::shared_ptr<VARQConsultDetailModel>& model) {
    model_ = model;
    layoutSubviews();
}

QString VARQConsultAnswerCell::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

void VARQConsultAnswerCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQConsultAnswerCell::layoutSubviews() {
    if (!model_) return;
    using G = VARQConsultBubbleGeometry;
    const double W = ui::Screen::logicalSize().width();
    // An answer's picture is drawn as a picture; anything else as a text bubble.
    const bool image = model_->type == VARQConsultDetailModel::kTypeImage;
    const QSizeF textSize = image ? QSizeF() : G::contentLabelSize(model_->content, G::bubbleTextWidth(W));
    const QSizeF imageSize = image ? G::displayedImageSize(model_->imageWidth, model_->imageHeight, W) : QSizeF();
    const G::Frames frames =
        image ? G::answerImage(imageSize, shouldShowTime_, W) : G::answerText(textSize, shouldShowTime_, W);

    timeLabel_->setGeometry(frames.time.toAlignedRect());
    timeLabel_->setText(shouldShowTime_ ? stringWithTime(model_->createTime) : QString());
    timeLabel_->setAccessibleName(timeLabel_->text());
    timeLabel_->setVisible(shouldShowTime_);
    iconView_->setGeometry(frames.avatar.toAlignedRect());
    nicknameLabel_->setGeometry(frames.nickname.toAlignedRect());
    chatBGView_->setGeometry(frames.bubble.toAlignedRect());
    chatLabel_->setVisible(!image);
    if (image) {
        chatBGView_->clearStretchableImage();
        chatBGView_->setCornerRadius(5);
        if (model_->imageUrl != shownImage_) {
            shownImage_ = model_->imageUrl;
            chatBGView_->setImageWithURL(QUrl(model_->imageUrl),
                                         ui::Image::named(QString::fromUtf8(consulttexts::kImagePlaceholder)));
        }
        chatBGView_->setAccessibleName(QString::fromUtf8(consulttexts::kPhotoMessageText));
        setAccessibleName(QString::fromUtf8(consulttexts::kPhotoMessageText));
        return;
    }
    shownImage_.clear();
    chatBGView_->setCornerRadius(0);
    chatBGView_->setImage(QImage());
    chatBGView_->setStretchableImage(ui::Image::named(QString::fromUtf8(consulttexts::kAnswerBubble)),
                                     QMargins(30, 25, 20, 10));
    chatLabel_->setGeometry(frames.label.toAlignedRect());
    chatLabel_->setText(model_->content);
    chatLabel_->setAccessibleName(model_->content);
    chatBGView_->setAccessibleName(model_->content);
    setAccessibleName(model_->content);
}

}  // namespace mirvale
