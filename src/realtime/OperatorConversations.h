#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "realtime/ConversationData.h"
#include "realtime/Error.h"
#include "realtime/Message.h"
#include "realtime/Store.h"

namespace SQLite {
class Database;
}

namespace realtime {

// The service's own side of the realtime engine, for the operator tool: it
// acts as the service, so it needs no signed-in user. Synchronous.
class OperatorConversations {
public:
    // Creates the group conversation with this id and name when it is missing
    // (department and chat-group conversations); an existing one is renamed
    // and keeps its members.
    static Error ensureConversation(const QString& dataDir, const QString& conversationId,
                                    const QString& name, const QStringList& members = {},
                                    const QJsonObject& attributes = {}, bool* created = nullptr);

    // Makes each client id a member of the group conversation (already
    // members are left as they are); all or none.
    static Error addMembers(const QString& dataDir, const QString& conversationId,
                            const QStringList& members);

    // ensureConversation and addMembers on the caller's own connection to the
    // folder's service.db, inside a transaction the caller holds: the
    // conversation commits or rolls back with the caller's records. A group
    // larger than `memberLimit` is refused whole (kErrorConversationFull).
    static Error ensureGroupWithin(SQLite::Database& transaction, const QString& dataDir,
                                   const QString& conversationId, const QString& name,
                                   const QStringList& members, int memberLimit = kGroupMemberLimit);

    // Posts a message from `from`, either to the one-to-one conversation with
    // `peer` (created when missing) or into `conversationId`, where `from` must
    // be a member. An image message's local file is stored in the service's files.
    static Error say(const QString& dataDir, const QString& from, const QString& peer,
                     const QString& conversationId, const Message& message,
                     Message* stored = nullptr);

    // The conversations of a client id, latest updated first, with its unread counts.
    static Error conversationsOf(const QString& dataDir, const QString& clientId, int limit,
                                 QList<ConversationData>* out);
    // The same on the caller's own connection to the folder's service.db,
    // which may be a read-only one.
    static Error conversationsOf(SQLite::Database& connection, const QString& dataDir,
                                 const QString& clientId, int limit, QList<ConversationData>* out);
};

}  // namespace realtime
