#include "chatkit/ConversationListCell.h"

#include <QDateTime>
#include <QLabel>

#include "chatkit/MessageCell.h"
#include "realtime/Conversation.h"
#include "ui/ImageView.h"

namespace chatkit {

ConversationListCell::ConversationListCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    textLabel()->hide();
    imageView()->hide();
    avatar_ = new ui::ImageView(contentView());
    avatar_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    avatar_->setCornerRadius(6);
    avatar_->setBackgroundColor(QColor(200, 205, 215));
    name_ = new QLabel(contentView());
    name_->setStyleSheet(QStringLiteral("color: #222; font-size: 16px;"));
    message_ = new QLabel(contentView());
    message_->setStyleSheet(QStringLiteral("color: #888; font-size: 13px;"));
    time_ = new QLabel(contentView());
    time_->setStyleSheet(QStringLiteral("color: #aaa; font-size: 11px;"));
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    badge_ = new QLabel(contentView());
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setStyleSheet(
        QStringLiteral("background: #f43530; color: white; font-size: 11px; border-radius: 9px; padding: 0 5px;"));
    badge_->hide();
}

QString ConversationListCell::badgeText(int unreadCount) {
    if (unreadCount <= 0) return {};
    return unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount);
}

void ConversationListCell::configure(const realtime::ConversationPtr& conversation, const QString& title,
                                     const ParticipantPtr& peer, const QString& lastMessageText, int unreadCount) {
    name_->setText(title);
    message_->setToolTip(lastMessageText);
    lastMessageText_ = lastMessageText;
    const auto last = conversation->lastMessage();
    const qint64 when = last ? last->sendTimestamp() : conversation->updateAt();
    time_->setText(when > 0 ? MessageCell::timeText(when) : QString());
    const QString badge = badgeText(unreadCount);
    badge_->setText(badge);
    badge_->setVisible(!badge.isEmpty());
    badge_->setAccessibleName(badge);
    const QUrl avatar = peer ? peer->avatarURL() : QUrl();
    if (avatar.isValid() && !avatar.isEmpty())
        avatar_->setImageWithURL(avatar);
    else
        avatar_->setImage(QImage());
    setAccessibleName(QStringList{title, lastMessageText, time_->text(), badge}.join(QLatin1Char(' ')).trimmed());
    place();
}

void ConversationListCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    avatar_->setImage(QImage());
    badge_->hide();
}

void ConversationListCell::place() {
    const int w = contentView()->width() > 0 ? contentView()->width() : width();
    avatar_->setGeometry(10, 10, 48, 48);
    time_->setGeometry(w - 110, 12, 100, 16);
    name_->setGeometry(68, 10, std::max(0, w - 68 - 115), 24);
    message_->setGeometry(68, 38, std::max(0, w - 68 - 45), 20);
    // Cut to the room the row has now: a row is often filled before the
    // list lays it out at its full width. Its style sheet sets the font.
    message_->ensurePolished();
    message_->setText(message_->fontMetrics().elidedText(lastMessageText_, Qt::ElideRight, message_->width()));
    badge_->adjustSize();
    const int bw = std::max(18, badge_->sizeHint().width());
    badge_->setGeometry(50 - bw / 2 + 6, 4, bw, 18);
    badge_->raise();
}

void ConversationListCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    place();
}

}  // namespace chatkit
