#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "realtime/Message.h"

namespace realtime {

// The stored state of one conversation as one viewer sees it (the unread
// count is that viewer's).
struct ConversationData {
    QString conversationId;
    QString name;
    QStringList members;
    QJsonObject attributes;
    QString creator;
    qint64 createAt = 0;   // milliseconds since 1970
    qint64 updateAt = 0;   // milliseconds since 1970; moves on every change of the record
    int memberLimit = 0;
    bool unique = false;   // a one-to-one conversation: found again by its members, never joined
    int unreadMessagesCount = 0;
    std::optional<Message> lastMessage;
};

// A message handed to a session, with its conversation as stored at that time.
struct Delivery {
    ConversationData conversation;
    Message message;
};

}  // namespace realtime
