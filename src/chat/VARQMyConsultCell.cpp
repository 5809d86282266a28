#include "chat/VARQMyConsultCell.h"

#include <QUrl>

#include "backend/File.h"
#include "backend/Object.h"
#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "records/RecordKeys.h"
#include "shell/Logging.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

VARQMyConsultCell::VARQMyConsultCell(QWidget* parent)
    : VARQConsultMessageCell(QString::fromUtf8(consulttexts::kMyCellIdentifier), parent) {
    iconView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    chatBGView_->setCornerRadius(5);
    QObject::connect(chatBGView_, &VARQConsultBubbleView::tapped, this, [this] { tapImageView(); });
    failureMark_ = new ui::Label(QStringLiteral("!"), contentView());
    failureMark_->setAlignment(Qt::AlignCenter);
    failureMark_->setFontSize(14);
    failureMark_->setTextColor(Qt::white);
    failureMark_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(kFailureColor.name()));
    failureMark_->setAutoFillBackground(true);
    QPalette p = failureMark_->palette();
    p.setColor(QPalette::Window, kFailureColor);
    failureMark_->setPalette(p);
    failureMark_->setAccessibleName(QString::fromUtf8(consulttexts::kSendFailed));
    failureMark_->hide();
}

VARQMyConsultCell::~VARQMyConsultCell() = default;

void VARQMyConsultCell::tapImageView() { logging::logger()->info("tap action"); }

void VARQMyConsultCell::layoutSubviews() {
    if (!model_) return;
    using G = VARQConsultBubbleGeometry;
    const double W = ui::Screen::logicalSize().width();
    const bool image = model_->type == VARQConsultDetailModel::kTypeImage;
    const bool text = model_->type == VARQConsultDetailModel::kTypeText;
    const QSizeF textSize = text ? G::contentLabelSize(model_->content, G::bubbleTextWidth(W)) : QSizeF();
    const QSizeF imageSize = image ? G::displayedImageSize(model_->imageWidth, model_->imageHeight, W) : QSizeF();
    const G::Frames frames = image ? G::ownImage(imageSize, shouldShowTime_, W) : G::ownText(textSize, shouldShowTime_, W);

    layoutTime(frames.time);

    iconView_->setGeometry(frames.avatar.toAlignedRect());
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    const backend::FilePtr head =
        record ? record->objectForKey(QString::fromUtf8(keys::doctor::kHeadImage)).toFile() : nullptr;
    const QUrl avatar = head ? QUrl(head->url()) : QUrl();
    if (iconView_->imageURL() != avatar || iconView_->image().isNull())
        iconView_->setImageWithURL(avatar, ui::Image::named(QString::fromUtf8(consulttexts::kOwnAvatarPlaceholder)));
    // Read out as whose it is, as the answers' avatar is, not as its image's name.
    const QString ownName = record ? record->objectForKey(QString::fromUtf8(keys::doctor::kName)).toString() : QString();
    iconView_->setAccessibleName(ownName.isEmpty() ? QString::fromUtf8(consulttexts::kOwnAvatarName) : ownName);

    failureMark_->setVisible(model_->sendFailed && (image || text));
    failureMark_->setGeometry(frames.failure.toAlignedRect());
    chatBGView_->setVisible(image || text);
    chatLabel_->setVisible(text);
    if (text) {
        chatBGView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        chatBGView_->setGeometry(frames.bubble.toAlignedRect());
        chatBGView_->setImage(QImage());
        shownImage_.clear();
        chatBGView_->setStretchableImage(ui::Image::named(QString::fromUtf8(consulttexts::kOwnBubble)),
                                         QMargins(20, 25, 30, 20));
        chatLabel_->setGeometry(frames.label.toAlignedRect());
        chatLabel_->setText(model_->content);
        chatLabel_->setAccessibleName(model_->content);
        chatBGView_->setAccessibleName(model_->content);
    } else if (image) {
        chatBGView_->clearStretchableImage();
        chatBGView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        chatBGView_->setGeometry(frames.bubble.toAlignedRect());
        const QString source = model_->imageUrl.isEmpty() ? model_->localImagePath : model_->imageUrl;
        if (source != shownImage_) {
            shownImage_ = source;
            const QImage placeholder = ui::Image::named(QString::fromUtf8(consulttexts::kImagePlaceholder));
            if (!model_->imageUrl.isEmpty()) {
                chatBGView_->setImageWithURL(QUrl(model_->imageUrl), placeholder);
            } else {
                // Just sent from this device: drawn from its file.
                const QImage local(model_->localImagePath);
                chatBGView_->setImageWithURL(QUrl(), local.isNull() ? placeholder : local);
            }
        }
        chatBGView_->setAccessibleName(QString::fromUtf8(consulttexts::kPhotoMessageText));
        chatLabel_->setText(QString());
        chatLabel_->setGeometry(QRect());
    }
    setAccessibleName(text ? model_->content : QString::fromUtf8(consulttexts::kPhotoMessageText));
}

}  // namespace mirvale
