#include "realtime/OperatorConversations.h"

#include "realtime/LocalFileStore.h"
#include "realtime/Store.h"

namespace realtime {

Error OperatorConversations::ensureConversation(const QString& dataDir,
                                               const QString& conversationId, const QString& name,
                                               const QStringList& members,
                                               const QJsonObject& attributes, bool* created) {
    Error error;
    auto store = Store::open(dataDir, &error);
    if (!store) return error;
    return store->ensureConversation(conversationId, name, members, attributes,
                                     kGroupMemberLimit, created);
}

Error OperatorConversations::addMembers(const QString& dataDir, const QString& conversationId,
                                        const QStringList& members) {
    Error error;
    auto store = Store::open(dataDir, &error);
    if (!store) return error;
    return store->addMembers(conversationId, members);
}

Error OperatorConversations::ensureGroupWithin(SQLite::Database& transaction, const QString& dataDir,
                                              const QString& conversationId, const QString& name,
                                              const QStringList& members, int memberLimit) {
    Error error;
    auto store = Store::within(transaction, dataDir, &error);
    if (!store) return error;
    error = store->ensureConversation(conversationId, name, {}, {}, memberLimit, nullptr);
    if (error.isError()) return error;
    return store->addMembers(conversationId, members);
}

Error OperatorConversations::say(const QString& dataDir, const QString& from, const QString& peer,
                                const QString& conversationId, const Message& message,
                                Message* stored) {
    if (from.isEmpty() || peer.isEmpty() == conversationId.isEmpty())
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a sender and either a peer or a conversation are required"));
    Error error;
    auto store = Store::open(dataDir, &error);
    if (!store) return error;
    QString target = conversationId;
    if (!peer.isEmpty()) {
        ConversationData conversation;
        error = store->createConversation(from, QString(), {from, peer}, {}, true, &conversation);
        if (error.isError()) return error;
        target = conversation.conversationId;
    } else {
        // The operator is the service: it may hear why, where a client only hears "no such conversation".
        ConversationData conversation;
        error = store->fetchConversation(target, from, {target}, &conversation);
        if (error.isError()) return error;
        if (!conversation.members.contains(from))
            return Error::make(kErrorNotMember,
                               QStringLiteral("%1 is not a member of conversation %2").arg(from, target));
    }
    Message outgoing = message;
    if (outgoing.mediaType() == kMediaTypeImage && !outgoing.localFilePath().isEmpty()) {
        const StoredFile file = LocalFileStore::storeImage(dataDir, outgoing.localFilePath());
        if (file.error.isError()) return file.error;
        outgoing.setFile(file.url, file.width, file.height);
    }
    error = store->sendMessage(target, from, 0, &outgoing);
    if (!error.isError() && stored) *stored = outgoing;
    return error;
}

Error OperatorConversations::conversationsOf(const QString& dataDir, const QString& clientId,
                                            int limit, QList<ConversationData>* out) {
    Error error;
    auto store = Store::open(dataDir, &error);
    if (!store) return error;
    ConversationFilter filter;
    filter.memberId = clientId;
    filter.limit = limit;
    return store->queryConversations(filter, clientId, {}, out);
}

Error OperatorConversations::conversationsOf(SQLite::Database& connection, const QString& dataDir,
                                             const QString& clientId, int limit,
                                             QList<ConversationData>* out) {
    Error error;
    auto store = Store::within(connection, dataDir, &error);
    if (!store) return error;
    ConversationFilter filter;
    filter.memberId = clientId;
    filter.limit = limit;
    return store->queryConversations(filter, clientId, {}, out);
}

}  // namespace realtime
