#pragma once

#include <QObject>
#include <QString>

#include "realtime/Client.h"

namespace chatkit {

class ChatKit;

// Finds conversations for the screens and the program: by id, or the
// one-to-one conversation with a peer (made on first use).
class ConversationService : public QObject {
    Q_OBJECT
public:
    explicit ConversationService(ChatKit& kit, QObject* parent = nullptr);

    // Fails with 4101 while the chat session is not open, 4401 when there is no such conversation.
    void fetchConversationWithConversationId(const QString& conversationId, realtime::ConversationCallback callback);
    // The one conversation of the current client and the peer, created when missing.
    void fetchConversationWithPeerId(const QString& peerId, realtime::ConversationCallback callback);
    void insertRecentConversation(const realtime::ConversationPtr& conversation);
    // A group is anything but a one-to-one conversation of two members.
    bool isGroupConversation(const realtime::ConversationPtr& conversation) const;
    // The other member of a one-to-one conversation, or empty.
    QString peerIdOfConversation(const realtime::ConversationPtr& conversation) const;

private:
    ChatKit& kit_;
};

}  // namespace chatkit
