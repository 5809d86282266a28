#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include "realtime/Client.h"
#include "realtime/ConversationData.h"

namespace realtime {

// A conversation as one client sees it. The client keeps one object per id
// and refreshes it from every answer and every delivered message, so its
// attributes always equal the stored ones as last seen.
class Conversation {
public:
    Conversation(Client* client, const ConversationData& data);

    // Set once, when the object is made: any thread may read it while the
    // client's thread refreshes the rest.
    QString conversationId() const { return id_; }
    QString name() const { return data_.name; }
    QStringList members() const { return data_.members; }
    QJsonObject attributes() const { return data_.attributes; }
    QString creator() const { return data_.creator; }
    qint64 createAt() const { return data_.createAt; }
    qint64 updateAt() const { return data_.updateAt; }
    int memberLimit() const { return data_.memberLimit; }
    bool isUnique() const { return data_.unique; }
    // For the client's own id; 0 unless unread counts are on.
    int unreadMessagesCount() const { return data_.unreadMessagesCount; }
    // The one kept here, not a copy: good until the conversation is next refreshed.
    const std::optional<Message>& lastMessage() const { return data_.lastMessage; }
    Client* imClient() const { return client_; }

    // Adds the client to the members: 4401 for a conversation that does not
    // exist or may not be joined, 4304 for a full one.
    void join(BooleanCallback callback);
    // Merges the update into the stored attributes: each key given replaces
    // the stored value, a key with a null value is removed, other keys stay.
    void update(const QJsonObject& attributes, BooleanCallback callback);
    // Image messages with a local file are uploaded first.
    void sendMessage(const Message& message, SendCallback callback);
    // The latest messages, oldest first.
    void queryMessagesWithLimit(int limit, MessagesCallback callback);
    // Messages older than the given message (or, when it is not found, than
    // the timestamp in milliseconds), oldest first.
    void queryMessagesBeforeId(const QString& messageId, qint64 timestamp, int limit,
                               MessagesCallback callback);
    // The client's unread count of this conversation drops to zero.
    void markAsRead(BooleanCallback callback);

    void apply(const ConversationData& data) { data_ = data; }
    void setLastMessage(const Message& message) { data_.lastMessage = message; }

private:
    // The client when it is there and open; otherwise null, `fail` being called later.
    Client* openClient(const std::function<void(const Error&)>& fail);
    // A store change that answers this conversation, reported as success or failure.
    void changeOnService(Client::ConversationWork work, BooleanCallback callback);

    QPointer<Client> client_;
    const QString id_;
    ConversationData data_;
};

}  // namespace realtime
