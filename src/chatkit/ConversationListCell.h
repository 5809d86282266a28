#pragma once

#include "chatkit/Participant.h"
#include "realtime/Client.h"
#include "ui/TableViewCell.h"

class QLabel;

namespace ui {
class ImageView;
}

namespace chatkit {

// A row of the conversation list: avatar, name, last message, its time and
// the unread badge.
class ConversationListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "chatkit.conversation";
    static constexpr int kHeight = 68;

    explicit ConversationListCell(QWidget* parent = nullptr);

    // `title` is what the list decided to call the conversation; `peer` gives the avatar when one-to-one.
    void configure(const realtime::ConversationPtr& conversation, const QString& title, const ParticipantPtr& peer,
                   const QString& lastMessageText, int unreadCount);

    QLabel* nameLabel() const { return name_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* badgeLabel() const { return badge_; }
    ui::ImageView* avatarView() const { return avatar_; }

    void prepareForReuse() override;
    static QString badgeText(int unreadCount);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    ui::ImageView* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* badge_ = nullptr;
    QString lastMessageText_;
};

}  // namespace chatkit
