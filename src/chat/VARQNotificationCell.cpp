/*
 * Builds the row model for a consultation with a new answer from its conversation's attributes,
 * and draws it as a cell: the expert group's icon and name, the time, the answer, and the question
 * in a grey rounded box beneath. The constructor creates the subviews once. setModel and each
 * resize rerun layoutSubviews, which places every subview from the content view's width and fills
 * in its text. Until setModel is called, layout does nothing and the labels stay empty.
 */
#include "chat/VARQNotificationCell.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQConsultTimeText.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Conversation.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

std::shared_ptr<VARQNotificationMessageModel> VARQNotificationMessageModel::modelWithConversation(
    const realtime::ConversationPtr& conversation) {
    auto model = std::make_shared<VARQNotificationMessageModel>();
    // A null conversation still yields a model, with empty texts and time 0, so callers always get
    // a row to show.
    if (!conversation) return model;
    const QJsonObject attributes = conversation->attributes();
    model->question = attributes.value(QString::fromUtf8(consult::kMyQuestion)).toString();
    model->answer = attributes.value(QString::fromUtf8(consult::kLastMessageContent)).toString();
    // The last message's time is read as a double and truncated to qint64; a missing key gives 0.
    model->time = qint64(attributes.value(QString::fromUtf8(consult::kLastMessageTime)).toDouble(0));
    return model;
}

VARQNotificationCell::VARQNotificationCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kNotificationCellIdentifier), parent) {
    iconView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(consulttexts::kExpertIcon)), contentView());
    iconView_->setAccessibleName(QString::fromUtf8(consulttexts::kExpertGroupName));
    nicknameLabel_ = new ui::Label(QString::fromUtf8(consulttexts::kExpertGroupName), contentView());
    nicknameLabel_->setFontSize(15);
    nicknameLabel_->setTextColor(palette::kTextDark);
    nicknameLabel_->setAccessibleName(nicknameLabel_->text());
    timeLabel_ = new ui::Label(contentView());
    timeLabel_->setFontSize(12);
    timeLabel_->setTextColor(palette::kHintGrey);
    timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    contentLabel_ = new ui::Label(contentView());
    contentLabel_->setFontSize(15);
    contentLabel_->setTextColor(palette::kTextDark);
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineSpacing(1);
    contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    myConsultBGView_ = new QWidget(contentView());
    myConsultBGView_->setAutoFillBackground(true);
    QPalette p = myConsultBGView_->palette();
    p.setColor(QPalette::Window, palette::kFormGrey);
    myConsultBGView_->setPalette(p);
    myConsultLabel_ = new ui::Label(myConsultBGView_);
    myConsultLabel_->setFontSize(13);
    myConsultLabel_->setTextColor(palette::kTextGrey);
    // Called here because the cell is built in code; it needs iconView_ and myConsultBGView_,
    // which are created above.
    awakeFromNib();
}

VARQNotificationCell::~VARQNotificationCell() = default;

void VARQNotificationCell::awakeFromNib() {
    setSelectionStyle(SelectionStyle::None);
    // A radius of half the 40-point size, 20, makes the icon round.
    iconView_->setCornerRadius(kIconSize / 2.0);
    // The question's box: grey with rounded corners.
    myConsultBGView_->setAttribute(Qt::WA_StyledBackground, true);
    myConsultBGView_->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius: 5px;").arg(palette::kFormGrey.name()));
}

QSizeF VARQNotificationCell::contentLabelSize(const QString& text) {
    // Measured against the screen width less 100, while layoutSubviews gives the label the content
    // view's width less 100; the two agree when the content view is as wide as the screen.
    return VARQConsultBubbleGeometry::contentLabelSize(text, ui::Screen::logicalSize().width() - 100);
}

QString VARQNotificationCell::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

void VARQNotificationCell::setModel(const std::shared_ptr<VARQNotificationMessageModel>& model) {
    model_ = model;
    layoutSubviews();
}

void VARQNotificationCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    // Every geometry depends on the width, so layout runs again on each resize.
    layoutSubviews();
}

void VARQNotificationCell::layoutSubviews() {
    // With no model there is nothing to place or fill in.
    if (!model_) return;
    const int w = contentView()->width();
    iconView_->setGeometry(15, 15, kIconSize, kIconSize);
    // The name ends 120 points before the right edge, so it stays clear of the time label at w −
    // 115. For w = 375 the name spans 65 to 255 and the time 260 to 360.
    nicknameLabel_->setGeometry(kContentLeft, 15, std::max(0, w - kContentLeft - 120), 20);
    timeLabel_->setGeometry(w - 115, 15, 100, 20);
    const QSizeF answer = contentLabelSize(model_->answer);
    const int contentWidth = std::max(0, w - 100);
    // The height is the measured answer height rounded up, for example 37.2 becomes 38.
    contentLabel_->setGeometry(kContentLeft, 42, contentWidth, int(std::ceil(answer.height())));
    contentLabel_->setText(model_->answer);
    contentLabel_->setAccessibleName(model_->answer);
    timeLabel_->setText(stringWithTime(model_->time));
    timeLabel_->setAccessibleName(timeLabel_->text());
    // QRect::bottom() is top + height − 1. An answer at 42 with height 38 has bottom 79, so the
    // box starts at 90, with a 15-point right margin.
    myConsultBGView_->setGeometry(kContentLeft, contentLabel_->geometry().bottom() + 11,
                                  std::max(0, w - kContentLeft - 15), kQuestionHeight);
    myConsultLabel_->setGeometry(10, 0, std::max(0, myConsultBGView_->width() - 20), kQuestionHeight);
    myConsultLabel_->setText(model_->question);
    myConsultLabel_->setAccessibleName(model_->question);
    // The cell as a whole is read out as the answer.
    setAccessibleName(model_->answer);
}

}  // namespace mirvale
