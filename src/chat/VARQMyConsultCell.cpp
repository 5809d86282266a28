#include "chat/VARQMyConsultCell.h"

#include <QUrl>

#include "backend/File.h"
#include "backend/Object.h"
#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQConsultTimeText.h"
#include "shell/Palette.h"
#include "records/RecordKeys.h"
#include "shell/Logging.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

VARQMyConsultCell::VARQMyConsultCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kMyCellIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    setSeparator(false, 0);
    setBackgroundColor(palette::kScreenGrey);
    timeLabel_ = new ui::Label(contentView());
    timeLabel_->setFontSize(12);
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setTextColor(kTimeColor);
    iconView_ = new ui::ImageView(contentView());
    iconView_->setCornerRadius(18);
    iconView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    chatBGView_ = new VARQConsultBubbleView(contentView());
    chatBGView_->setCornerRadius(5);
    chatBGView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    QObject::connect(chatBGView_, &VARQConsultBubbleView::tapped, this, [this] { tapImageView(); });
    chatLabel_ = new ui::Label(contentView());
    chatLabel_->setFontSize(15);
    chatLabel_->setTextColor(kTextColor);
    chatLabel_->setNumberOfLines(0);
    chatLabel_->setLineSpacing(1);
    chatLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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

void VARQMyConsultCell::setShouldShowTime(bool show) {
    shouldShowTime_ = show;
    layoutSubviews();
}

void VARQMyConsultCell::setModel(const std::shared_ptr<VARQConsultDetailModel>& model) {
    model_ = model;
    layoutSubviews();
}

QString VARQMyConsultCell::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

void VARQMyConsultCell::tapImageView() { logging::logger()->info("tap action"); }

void VARQMyConsultCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    layoutSubviews();
}

void VARQMyConsultCell::layoutSubviews() {
    if (!model_) return;
    using G = VARQConsultBubbleGeometry;
    const double W = ui::Screen::logicalSize().width();
    const bool image = model_->type == VARQConsultDetailModel::kTypeImage;
    const bool text = model_->type == VARQConsultDetailModel::kTypeText;
    const QSizeF textSize = text ? G::contentLabelSize(model_->content, G::bubbleTextWidth(W)) : QSizeF();
    const QSizeF imageSize = image ? G::displayedImageSize(model_->imageWidth, model_->imageHeight, W) : QSizeF();
    const G::Frames frames = image ? G::ownImage(imageSize, shouldShowTime_, W) : G::ownText(textSize, shouldShowTime_, W);

    timeLabel_->setGeometry(frames.time.toAlignedRect());
    timeLabel_->setText(shouldShowTime_ ? stringWithTime(model_->createTime) : QString());
    timeLabel_->setAccessibleName(timeLabel_->text());
    timeLabel_->setVisible(shouldShowTime_);

    iconView_->setGeometry(frames.avatar.toAlignedRect());
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    const backend::FilePtr head =
        record ? record->objectForKey(QString::fromUtf8(keys::doctor::kHeadImage)).toFile() : nullptr;
    const QUrl avatar = head ? QUrl(head->url()) : QUrl();
    if (iconView_->imageURL() != avatar || iconView_->image().isNull())
        iconView_->setImageWithURL(avatar, ui::Image::named(QString::fromUtf8(consulttexts::kOwnAvatarPlaceholder)));
    iconView_->setAccessibleName(QString::fromUtf8(consulttexts::kOwnAvatarPlaceholder));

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
