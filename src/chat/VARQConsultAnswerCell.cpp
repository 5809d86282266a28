#include "chat/VARQConsultAnswerCell.h"

#include <QUrl>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultAnswerCell::VARQConsultAnswerCell(QWidget* parent)
    : VARQConsultMessageCell(QString::fromUtf8(consulttexts::kAnswerCellIdentifier), parent) {
    iconView_->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kExpertIcon)));
    iconView_->setAccessibleName(QString::fromUtf8(consulttexts::kExpertGroupName));
    nicknameLabel_ = new ui::Label(contentView());
    nicknameLabel_->setFontSize(13);
    nicknameLabel_->setTextColor(kNicknameColor);
    nicknameLabel_->setText(QString::fromUtf8(consulttexts::kExpertGroupName));
    nicknameLabel_->setAccessibleName(nicknameLabel_->text());
    // The name reads after the icon and before the message.
    nicknameLabel_->stackUnder(chatBGView_);
    chatBGView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

VARQConsultAnswerCell::~VARQConsultAnswerCell() = default;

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

    layoutTime(frames.time);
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
