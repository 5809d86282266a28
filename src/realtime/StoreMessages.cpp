// Messages: sending them, reading a conversation's history, marking it read,
// and what is pending delivery to a session.
#include <QHash>
#include <QUuid>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <limits>

#include "realtime/LocalFileStore.h"
#include "realtime/Store.h"
#include "realtime/StoreSql.h"

namespace realtime {

Error Store::pendingDeliveries(const QString& clientId, qint64 sessionId, qint64* cursor,
                               QList<Delivery>* out, int batch) {
    return storesql::guarded([&] {
        // One read transaction, so the upper bound and the rows agree.
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        const qint64 newest = maxSequence();
        if (newest <= *cursor) return Error::none();
        // The messages are walked in their order from the cursor (the
        // sequence is the table's own key), each looked up in the client's
        // memberships, until the batch is full: a read costs what it finds,
        // however many conversations the client is in (starting from the
        // memberships would seek each of a doctor's thousands of
        // conversations and sort what they hold, every batch). The walk goes
        // at most so far, so a client in few of the service's conversations
        // reads on in bounded steps.
        const qint64 upper = std::min(newest, *cursor + qint64(batch) * kPendingWalkPerBatch);
        QList<QPair<Message, qint64>> found;
        int rows = 0;
        qint64 last = *cursor;
        {
            // CROSS JOIN keeps the messages outside: the planner would
            // otherwise start from the client's memberships.
            storesql::Reused st(prepared("SELECT m.seq, m.id, m.conversation_id, m.sender, m.media_type, "
                                         "m.content, m.sent_at, m.origin_session FROM rt_messages m "
                                         "CROSS JOIN rt_members mem ON mem.conversation_id = m.conversation_id "
                                         "AND mem.client_id = ? "
                                         "WHERE m.seq > ? AND m.seq <= ? AND m.seq > mem.joined_seq "
                                         "ORDER BY m.seq LIMIT ?"),
                                clientId, *cursor, upper, batch);
            while (st->executeStep()) {
                ++rows;
                last = st->getColumn(0).getInt64();
                found.append({storesql::messageFromRow(*st), st->getColumn(7).getInt64()});
            }
        }
        // What an earlier batch loaded stands as long as nothing was written
        // since: the same snapshot of the database would load the same.
        Error versionError;
        const qint64 version = dataVersion(&versionError);
        if (versionError.isError()) return versionError;
        const int changes = db_->getTotalChanges();
        if (version != loaded_.dataVersion || changes != loaded_.ownChanges || clientId != loaded_.viewer ||
            loaded_.byId.size() > kLoadedConversationsKept) {
            loaded_.byId.clear();
            loaded_.dataVersion = version;
            loaded_.ownChanges = changes;
            loaded_.viewer = clientId;
        }
        for (const auto& [message, origin] : found) {
            if (origin == sessionId) continue;  // a session never gets its own messages back
            const QString id = message.conversationId();
            auto known = loaded_.byId.constFind(id);
            if (known == loaded_.byId.cend()) {
                ConversationData data;
                const Error error = loadConversation(id, clientId, &data);
                if (error.isError()) return error;
                known = loaded_.byId.insert(id, data);
            }
            out->append({known.value(), message});
        }
        tx.commit();
        *cursor = rows == batch ? last : upper;
        // Caught up: nothing is kept for a next batch that may be long in coming.
        if (*cursor >= newest) loaded_.byId.clear();
        return Error::none();
    });
}

Error Store::markAsRead(const QString& conversationId, const QString& clientId) {
    return storesql::guarded([&] {
        storesql::Reused st(prepared("UPDATE rt_members SET read_seq = (SELECT COALESCE(MAX(seq), 0) FROM "
                                     "rt_messages WHERE conversation_id = ?) "
                                     "WHERE conversation_id = ? AND client_id = ?"),
                            conversationId, conversationId, clientId);
        if (st->exec() == 0) return storesql::invalidConversation(conversationId);
        return Error::none();
    });
}

Error Store::sendMessage(const QString& conversationId, const QString& sender, qint64 sessionId,
                         Message* message) {
    // Every reader's device opens the picture: it can only be one the service keeps.
    if (message->mediaType() == kMediaTypeImage && !message->fileUrl().isEmpty() &&
        !LocalFileStore::isStoreAddress(dataDir_, message->fileUrl()))
        return Error::make(kErrorInvalidArgument, QStringLiteral("an image message may only name a file of the service's own store"));
    if (message->text().size() > kMaximumTextLength)
        return storesql::beyondBound(QStringLiteral("the message's text"), kMaximumTextLength, "characters");
    if (message->nestsDeeperThan(kMaximumNesting))
        return Error::make(kErrorTooLong,
                           QStringLiteral("the message is nested deeper than %1 levels").arg(kMaximumNesting));
    const QString content = message->storedContent();
    if (content.size() > kMaximumMessageBytes / 3 && content.toUtf8().size() > kMaximumMessageBytes)
        return storesql::beyondBound(QStringLiteral("the message"), kMaximumMessageBytes, "bytes");
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        bool isMember = false;
        {
            // Done with before the commit (Reused resets it): a statement left
            // mid-step keeps its snapshot past the commit, and no checkpoint
            // then empties the log.
            storesql::Reused member(prepared("SELECT EXISTS(SELECT 1 FROM rt_conversations WHERE id = ?), "
                                             "EXISTS(SELECT 1 FROM rt_members WHERE conversation_id = ? AND client_id = ?)"),
                                    conversationId, conversationId, sender);
            member->executeStep();
            isMember = member->getColumn(0).getInt() != 0 && member->getColumn(1).getInt() != 0;
        }
        // Only members post; to anyone else the conversation does not exist.
        if (!isMember) return storesql::invalidConversation(conversationId);
        QString id = message->messageId();
        if (id.isEmpty()) {
            id = QUuid::createUuid().toString(QUuid::Id128);
        } else if (!isValidMessageId(id)) {
            return Error::make(kErrorInvalidArgument, QStringLiteral("invalid message id"));
        } else {
            storesql::Reused known(prepared(std::string("SELECT ") + storesql::kMessageColumns +
                                            " FROM rt_messages WHERE id = ?"),
                                   id);
            if (known->executeStep()) {
                // The same message again (its first send's answer was lost):
                // nothing new is stored, and the sender gets the stored one.
                Message stored = storesql::messageFromRow(*known);
                if (stored.conversationId() != conversationId || stored.clientId() != sender)
                    return Error::make(kErrorInvalidArgument,
                                       QStringLiteral("message id %1 is taken").arg(id));
                *message = stored;
                return Error::none();
            }
        }
        const qint64 at = storesql::now();
        // Prepared once: each compiles the unread counts' triggers with it.
        storesql::Reused(prepared("INSERT INTO rt_messages(id, conversation_id, sender, media_type, "
                                  "content, sent_at, origin_session) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                         id, conversationId, sender, message->mediaType(), content, at, sessionId)
            ->exec();
        const qint64 seq = db_->getLastInsertRowid();
        // The sender has read its own conversation up to here.
        storesql::Reused(prepared("UPDATE rt_members SET read_seq = ? WHERE conversation_id = ? AND client_id = ?"),
                         seq, conversationId, sender)
            ->exec();
        tx.commit();
        message->setStored(id, conversationId, sender, at, seq);
        return Error::none();
    });
}

Error Store::queryMessages(const QString& conversationId, const QString& viewer,
                           const QStringList& opened, const QString& beforeMessageId,
                           qint64 beforeTimestamp, int limit, QList<Message>* out) {
    if (limit < 1 || limit > kMaxQueryLimit)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a message limit lies between 1 and %1").arg(kMaxQueryLimit));
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        if (!reaches(conversationId, viewer, opened)) return storesql::invalidConversation(conversationId);
        qint64 beforeSeq = std::numeric_limits<qint64>::max();
        if (!beforeMessageId.isEmpty()) {
            auto find = storesql::prepare(*db_, "SELECT seq FROM rt_messages WHERE id = ? AND conversation_id = ?",
                                beforeMessageId, conversationId);
            if (find.executeStep()) beforeSeq = find.getColumn(0).getInt64();
        }
        const bool byTime = beforeSeq == std::numeric_limits<qint64>::max() && beforeTimestamp > 0;
        auto st = storesql::prepare(*db_,
                          QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                         "AND seq < ? AND (? = 0 OR sent_at < ?) "
                                         "ORDER BY seq DESC LIMIT ?")
                              .arg(storesql::kMessageColumns)
                              .toStdString(),
                          conversationId, beforeSeq, byTime ? 1 : 0, beforeTimestamp, limit);
        QList<Message> newestFirst;
        while (st.executeStep()) newestFirst.append(storesql::messageFromRow(st));
        std::reverse(newestFirst.begin(), newestFirst.end());
        *out = newestFirst;
        tx.commit();
        return Error::none();
    });
}

}  // namespace realtime
