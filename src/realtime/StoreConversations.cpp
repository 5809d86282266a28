// Conversations and their members: creating, finding, joining, listing and updating them.
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <optional>
#include <string>

#include "realtime/Store.h"
#include "realtime/StoreSql.h"

namespace realtime {

namespace storeconversations {

// Stored attributes beyond the bound; `before`: what is stored now, which
// an update may keep at its size.
Error checkAttributes(const QJsonObject& attributes, qint64 before = 0) {
    // Counts the bytes of the compact JSON, which toJson gives as UTF-8. It passes within the
    // bound or at no more than before: with 70,000 bytes stored, shrinking to 68,000 is accepted
    // although past 65,536, while growing to 70,001 is refused. New conversations pass before as 0
    // and so get the plain bound.
    const qint64 size = QJsonDocument(attributes).toJson(QJsonDocument::Compact).size();
    if (size <= kMaximumAttributesBytes || size <= before) return Error::none();
    return storesql::beyondBound(QStringLiteral("the conversation's attributes"), kMaximumAttributesBytes, "bytes");
}

// Sorting and removing duplicates first makes the key ignore order: ["b","a"] and ["a","b","a"]
// both give a, U+001F, b. createConversation uses the key to find the existing one-to-one
// conversation of the same pair.
QString uniqueKeyFor(QStringList members) {
    members.sort();
    members.removeDuplicates();
    return members.join(QChar(0x1f));
}

// New members have read everything up to `joinedSeq` and are handed nothing
// older; positions count on from `firstPosition` in the given order.
// `ignoreExisting` skips client ids that are members already.
void insertMembers(SQLite::Database& db, const QString& conversationId, const QStringList& members,
                   int firstPosition, qint64 joinedSeq, bool ignoreExisting) {
    // One statement is compiled and rebound per member. Without ignoreExisting, an id that is
    // already a member makes exec throw. read_seq equals joined_seq, so a newcomer starts with
    // nothing unread.
    SQLite::Statement add(db, std::string(ignoreExisting ? "INSERT OR IGNORE" : "INSERT") +
                                  " INTO rt_members(conversation_id, client_id, position, "
                                  "joined_seq, read_seq) VALUES(?, ?, ?, ?, ?)");
    for (int i = 0; i < members.size(); ++i) {
        // Positions count on in list order: with firstPosition 3, two newcomers get 3 and 4. With
        // INSERT OR IGNORE, a skipped id still uses up its position number.
        storesql::rebind(add, conversationId, members[i], firstPosition + i, joinedSeq, joinedSeq);
        add.exec();
    }
}

}  // namespace storeconversations

// Fills the ConversationData from three reads: the conversation's row, its members in position
// order, and its latest message. The SQL text depends on countsKept_, so prepared keeps one
// statement for each variant.
Error Store::loadConversation(const QString& conversationId, const QString& viewer,
                              ConversationData* out) {
    // On a folder from before unread counts were kept, the constant 0 is selected in place of the
    // column.
    const char* const counted = countsKept_ ? "message_count" : "0";
    storesql::Reused st(prepared(QStringLiteral("SELECT name, attributes, creator, created_at, updated_at, "
                                                "member_limit, unique_key IS NOT NULL, %1 FROM rt_conversations "
                                                "WHERE id = ?")
                                     .arg(QLatin1String(counted))
                                     .toStdString()),
                        conversationId);
    // A missing row gets the same error as a conversation the caller does not reach.
    if (!st->executeStep()) return storesql::invalidConversation(conversationId);
    ConversationData data;
    data.conversationId = conversationId;
    data.name = storesql::columnText(st->getColumn(0));
    data.attributes = storesql::fromJson(storesql::columnText(st->getColumn(1)));
    data.creator = storesql::columnText(st->getColumn(2));
    data.createAt = st->getColumn(3).getInt64();
    data.updateAt = st->getColumn(4).getInt64();
    data.memberLimit = st->getColumn(5).getInt();
    data.unique = st->getColumn(6).getInt() != 0;
    const qint64 messageCount = st->getColumn(7).getInt64();

    storesql::Reused members(prepared(QStringLiteral("SELECT client_id, read_seq, %1 FROM rt_members "
                                                     "WHERE conversation_id = ? ORDER BY position")
                                          .arg(QLatin1String(countsKept_ ? "read_count" : "0"))
                                          .toStdString()),
                             conversationId);
    // Stays empty when the viewer is not a member, and then no unread count is set here.
    std::optional<qint64> viewerRead;
    qint64 viewerReadCount = 0;
    while (members->executeStep()) {
        const QString member = storesql::columnText(members->getColumn(0));
        data.members.append(member);
        if (member == viewer) {
            viewerRead = members->getColumn(1).getInt64();
            viewerReadCount = members->getColumn(2).getInt64();
        }
    }

    storesql::Reused last(prepared(QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                                  "ORDER BY seq DESC LIMIT 1")
                                       .arg(storesql::kMessageColumns)
                                       .toStdString()),
                          conversationId);
    if (last->executeStep()) data.lastMessage = storesql::messageFromRow(*last);

    // With kept counts, unread is message_count minus the viewer's read_count: 42 messages and 39
    // read give 3.
    if (viewerRead && countsKept_) {
        data.unreadMessagesCount = int(messageCount - viewerReadCount);
    } else if (viewerRead) {
        // Without kept counts, it counts messages past the viewer's read_seq that someone else
        // sent, so the viewer's own messages never count as unread.
        storesql::Reused unread(prepared("SELECT COUNT(*) FROM rt_messages WHERE conversation_id = ? "
                                         "AND seq > ? AND sender <> ?"),
                                conversationId, *viewerRead, viewer);
        unread->executeStep();
        data.unreadMessagesCount = unread->getColumn(0).getInt();
    }
    *out = data;
    return {};
}

// Members are normalised before any check: empty ids and duplicates are dropped and the creator is
// put first when missing. So a creator plus 500 other ids is refused (501 > 500), and a unique
// conversation from creator "a" with members ["b"] has exactly its two.
Error Store::createConversation(const QString& creator, const QString& name, QStringList members,
                                const QJsonObject& attributes, bool unique,
                                ConversationData* out) {
    members.removeAll(QString());
    members.removeDuplicates();
    if (!creator.isEmpty() && !members.contains(creator)) members.prepend(creator);
    if (members.size() > kDefaultMemberLimit)
        return Error::make(kErrorConversationFull, QStringLiteral("too many members"));
    if (unique && members.size() != 2)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a one-to-one conversation has exactly two members"));
    // The length is tested before isValidName, so an overlong name gets the too-long error rather
    // than the invalid-argument one.
    if (name.size() > kMaximumNameLength) return storesql::beyondBound(QStringLiteral("the name"), kMaximumNameLength, "characters");
    if (!isValidName(name))
        return Error::make(kErrorInvalidArgument, QStringLiteral("the name holds a control or direction character"));
    if (const Error e = storeconversations::checkAttributes(attributes); e.isError()) return e;
    if (const Error e = storesql::nestedTooDeep(attributes, QStringLiteral("the conversation's attribute")); e.isError())
        return e;
    const std::optional<QString> uniqueKey =
        unique ? std::optional<QString>(storeconversations::uniqueKeyFor(members)) : std::nullopt;
    return storesql::guarded([&] {
        QString conversationId;
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        // Looking up and inserting share one immediate transaction, so two processes cannot both
        // create the same pair's conversation. An existing one is returned as it stands, keeping
        // its name and attributes.
        if (uniqueKey) {
            auto find = storesql::prepare(*db_, "SELECT id FROM rt_conversations WHERE unique_key = ?", *uniqueKey);
            if (find.executeStep()) conversationId = storesql::columnText(find.getColumn(0));
        }
        if (conversationId.isEmpty()) {
            // Id128 gives 32 hex digits with no braces; the first 24 of them become the id.
            conversationId = QUuid::createUuid().toString(QUuid::Id128).left(24);
            const qint64 at = storesql::now();
            storesql::prepare(*db_,
                    "INSERT INTO rt_conversations(id, name, attributes, creator, "
                    "created_at, updated_at, member_limit, unique_key) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                    conversationId, name, storesql::toJson(attributes), creator, at, at, kDefaultMemberLimit,
                    uniqueKey)
                .exec();
            // New members start at the current highest sequence, so every earlier message counts
            // as read and none is handed to them.
            storeconversations::insertMembers(*db_, conversationId, members, 0, maxSequence(), false);
        }
        tx.commit();
        // Loaded with the creator as viewer; an empty creator matches no member, so no unread
        // count is set.
        return loadConversation(conversationId, creator, out);
    });
}

// An empty id is refused before any transaction opens.
Error Store::ensureConversation(const QString& conversationId, const QString& name,
                                const QStringList& members, const QJsonObject& attributes,
                                int memberLimit, bool* created) {
    if (conversationId.isEmpty())
        return Error::make(kErrorInvalidArgument, QStringLiteral("a conversation id is required"));
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        const qint64 at = storesql::now();
        // ON CONFLICT DO NOTHING makes exec report 0 changed rows for an id that exists, which is
        // how isNew is found, in one statement. A limit of zero or less falls back to
        // kDefaultMemberLimit.
        const bool isNew =
            storesql::prepare(*db_,
                    "INSERT INTO rt_conversations(id, name, attributes, creator, "
                    "created_at, updated_at, member_limit) VALUES(?, ?, ?, '', ?, ?, ?) "
                    "ON CONFLICT(id) DO NOTHING",
                    conversationId, name, storesql::toJson(attributes), at, at,
                    memberLimit > 0 ? memberLimit : kDefaultMemberLimit)
                .exec() > 0;
        if (isNew) {
            // ignoreExisting skips repeated ids in members instead of failing on them. The member
            // list is not checked against the limit here.
            storeconversations::insertMembers(*db_, conversationId, members, 0, maxSequence(), true);
        } else {
            // The name <> ? condition moves updated_at only when the name really changes, so
            // running this again unchanged does not lift the conversation in newest-first
            // listings.
            storesql::prepare(*db_,
                    "UPDATE rt_conversations SET name = ?, updated_at = ? "
                    "WHERE id = ? AND name <> ?",
                    name, at, conversationId, name)
                .exec();
            // A group made when the service's groups had a client's limit grows to the larger one.
            if (memberLimit > kDefaultMemberLimit)
                storesql::prepare(*db_, "UPDATE rt_conversations SET member_limit = ? WHERE id = ? AND member_limit = ?",
                        memberLimit, conversationId, kDefaultMemberLimit)
                    .exec();
        }
        tx.commit();
        if (created) *created = isNew;
        return Error::none();
    });
}

// A conversation that does not exist gives false even when its id is in opened, so opened never
// makes a missing one appear.
bool Store::reaches(const QString& conversationId, const QString& viewer, const QStringList& opened) {
    auto st = storesql::prepare(*db_,
                      "SELECT EXISTS(SELECT 1 FROM rt_members WHERE conversation_id = c.id "
                      "AND client_id = ?) FROM rt_conversations c WHERE id = ?",
                      viewer, conversationId);
    if (!st.executeStep()) return false;
    return st.getColumn(0).getInt() != 0 || opened.contains(conversationId);
}

Error Store::fetchConversation(const QString& conversationId, const QString& viewer,
                               const QStringList& opened, ConversationData* out) {
    // The reach check and the load read from one snapshot of the deferred transaction.
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        if (!reaches(conversationId, viewer, opened)) return storesql::invalidConversation(conversationId);
        return loadConversation(conversationId, viewer, out);
    });
}

// One query reads the limit, the one-to-one flag, the stored member_count, whether clientId is a
// member already, and the next position.
Error Store::insertMember(const QString& conversationId, const QString& clientId) {
    auto st = storesql::prepare(*db_,
                      "SELECT member_limit, unique_key IS NOT NULL, member_count, "
                      "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = c.id "
                      "AND client_id = ?), "
                      "(SELECT COALESCE(MAX(position) + 1, 0) FROM rt_members "
                      "WHERE conversation_id = c.id) "
                      "FROM rt_conversations c WHERE id = ?",
                      clientId, conversationId);
    if (!st.executeStep()) return storesql::invalidConversation(conversationId);
    // An existing member succeeds with nothing written, before the one-to-one and capacity checks.
    if (st.getColumn(3).getInt() > 0) return {};
    // Someone else's one-to-one conversation is never open to a third party.
    if (st.getColumn(1).getInt() != 0) return storesql::invalidConversation(conversationId);
    // Full once the count reaches the limit: a limit of 500 with 500 members refuses a 501st.
    if (st.getColumn(2).getInt() >= st.getColumn(0).getInt())
        return Error::make(kErrorConversationFull,
                           QStringLiteral("conversation %1 is full").arg(conversationId));
    // The new member goes after the highest position; an empty conversation's first member gets 0.
    storeconversations::insertMembers(*db_, conversationId, {clientId}, st.getColumn(4).getInt(), maxSequence(), false);
    // Moving updated_at lifts the conversation in listings ordered by updateAt.
    storesql::prepare(*db_, "UPDATE rt_conversations SET updated_at = ? WHERE id = ?", storesql::now(), conversationId)
        .exec();
    return {};
}

Error Store::joinConversation(const QString& conversationId, const QString& clientId,
                              const QStringList& opened, ConversationData* out) {
    // Commits only when both the insert and the load succeed.
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        if (!reaches(conversationId, clientId, opened)) return storesql::invalidConversation(conversationId);
        Error error = insertMember(conversationId, clientId);
        if (!error.isError()) error = loadConversation(conversationId, clientId, out);
        if (!error.isError()) tx.commit();
        return error;
    });
}

// Needs no reach check, unlike joinConversation, but still refuses one-to-one and full
// conversations.
Error Store::addMember(const QString& conversationId, const QString& clientId) {
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        const Error error = insertMember(conversationId, clientId);
        if (!error.isError()) tx.commit();
        return error;
    });
}

Error Store::addMembers(const QString& conversationId, const QStringList& clientIds) {
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        auto conversation = storesql::prepare(*db_,
                                    "SELECT member_limit, unique_key IS NOT NULL, member_count, "
                                    "(SELECT COALESCE(MAX(position) + 1, 0) FROM rt_members WHERE conversation_id = c.id) "
                                    "FROM rt_conversations c WHERE id = ?",
                                    conversationId);
        if (!conversation.executeStep()) return storesql::invalidConversation(conversationId);
        const int limit = conversation.getColumn(0).getInt();
        if (conversation.getColumn(1).getInt() != 0) return storesql::invalidConversation(conversationId);
        const qint64 present = conversation.getColumn(2).getInt64();
        const int nextPosition = conversation.getColumn(3).getInt();
        // The conversation's row is read once and its statement reset before the membership
        // lookups run.
        conversation.reset();
        // Only the newcomers are looked up (by the primary key); the members
        // already there are neither read nor counted.
        QSet<QString> asked;
        QStringList newcomers;
        auto isMember = storesql::prepare(*db_, "SELECT 1 FROM rt_members WHERE conversation_id = ? AND client_id = ?",
                                conversationId, QString());
        // Empty ids and repeats are skipped: ["a","","a","b"] looks up "a" and "b" once each.
        for (const QString& id : clientIds) {
            if (id.isEmpty() || asked.contains(id)) continue;
            asked.insert(id);
            storesql::rebind(isMember, conversationId, id);
            if (!isMember.executeStep()) newcomers.append(id);
        }
        isMember.reset();
        // With no newcomers it returns success without moving updated_at.
        if (newcomers.isEmpty()) return Error::none();
        // The limit covers stored members plus newcomers: 49,990 present and 20 new give 50,010,
        // beyond 50,000, so nothing is inserted.
        const qint64 total = present + newcomers.size();
        if (total > limit)
            return Error::make(kErrorConversationFull,
                               QStringLiteral("conversation %1 is full: %2 members would be more than its %3")
                                   .arg(conversationId)
                                   .arg(total)
                                   .arg(limit));
        // The newcomers were checked in this same transaction, so the plain INSERT finds none of
        // them present.
        storeconversations::insertMembers(*db_, conversationId, newcomers, nextPosition, maxSequence(), false);
        storesql::prepare(*db_, "UPDATE rt_conversations SET updated_at = ? WHERE id = ?", storesql::now(), conversationId).exec();
        tx.commit();
        return Error::none();
    });
}

Error Store::queryConversations(const ConversationFilter& filter, const QString& viewer,
                                const QStringList& opened, QList<ConversationData>* out) {
    // The limit is checked before any SQL is built.
    if (filter.limit < 1 || filter.limit > kMaxQueryLimit)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a query limit lies between 1 and %1").arg(kMaxQueryLimit));
    // Only what the viewer reaches: its own conversations and those opened to it.
    QString sql = QStringLiteral("SELECT c.id FROM rt_conversations c WHERE (EXISTS(SELECT 1 FROM "
                                 "rt_members v WHERE v.conversation_id = c.id AND v.client_id = ?)");
    // Each opened id gets its own placeholder: ["x","y"] adds " OR c.id IN (?, ?" and the next
    // line closes both parentheses. With none, only the opening one is closed.
    for (qsizetype i = 0; i < opened.size(); ++i)
        sql += i == 0 ? QStringLiteral(" OR c.id IN (?") : QStringLiteral(", ?");
    sql += opened.isEmpty() ? QStringLiteral(")") : QStringLiteral("))");
    // The memberId filter is separate from the viewer's reach: a conversation must hold both.
    if (!filter.memberId.isEmpty())
        sql += QStringLiteral(" AND EXISTS(SELECT 1 FROM rt_members m WHERE "
                              "m.conversation_id = c.id AND m.client_id = ?)");
    for (const auto& [key, value] : filter.attributeEquals) {
        // One invalid key refuses the whole query before anything is read.
        if (!isValidKey(key))
            return Error::make(kErrorInvalidArgument,
                               QStringLiteral("invalid attribute key '%1'").arg(key));
        // json_extract gives NULL both for a missing key and for a stored null, so a null value
        // matches either.
        sql += value.isNull() ? QStringLiteral(" AND json_extract(c.attributes, ?) IS NULL")
                              : QStringLiteral(" AND json_extract(c.attributes, ?) = ?");
    }
    // The rowid tie-break fixes the order among conversations with equal timestamps, so pages read
    // with skip follow a single order.
    sql += filter.orderByCreateAt ? QStringLiteral(" ORDER BY c.created_at DESC, c.rowid DESC")
                                  : QStringLiteral(" ORDER BY c.updated_at DESC, c.rowid DESC");
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        SQLite::Statement st(*db_, sql.toStdString());
        // Values are bound in the order the SQL was built: viewer, opened ids, memberId, then each
        // attribute's path and value.
        int index = 1;
        storesql::bindValue(st, index++, viewer);
        for (const QString& id : opened) storesql::bindValue(st, index++, id);
        if (!filter.memberId.isEmpty()) storesql::bindValue(st, index++, filter.memberId);
        for (const auto& [key, value] : filter.attributeEquals) {
            storesql::bindValue(st, index++, QStringLiteral("$.") + key);
            if (value.isNull()) continue;
            // json_extract returns true and false as 1 and 0, so a bool is bound as an integer.
            // Numbers are bound as doubles, and arrays or objects as compact JSON text.
            if (value.isString())
                storesql::bindValue(st, index++, value.toString());
            else if (value.isBool())
                st.bind(index++, value.toBool() ? 1 : 0);
            else if (value.isDouble())
                st.bind(index++, value.toDouble());
            else
                storesql::bindValue(st, index++, QString::fromUtf8(QJsonDocument::fromVariant(
                                           value.toVariant()).toJson(QJsonDocument::Compact)));
        }
        st.bind(index++, filter.limit);
        // A negative skip reads from the start.
        st.bind(index, std::max(0, filter.skip));
        QStringList ids;
        while (st.executeStep()) ids.append(storesql::columnText(st.getColumn(0)));
        // The ids are all read before any load, so the listing statement is done before
        // loadConversation's statements run, all inside the same deferred transaction.
        for (const QString& id : ids) {
            ConversationData data;
            const Error error = loadConversation(id, viewer, &data);
            if (error.isError()) return error;
            out->append(data);
        }
        tx.commit();
        return Error::none();
    });
}

Error Store::updateAttributes(const QString& conversationId, const QString& clientId,
                              const QJsonObject& update, ConversationData* out) {
    // Only the values this update sets: one stored before the bound stays as it is.
    if (const Error e = storesql::nestedTooDeep(update, QStringLiteral("the conversation's attribute")); e.isError())
        return e;
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        auto st = storesql::prepare(*db_,
                          "SELECT attributes, EXISTS(SELECT 1 FROM rt_members WHERE "
                          "conversation_id = c.id AND client_id = ?) "
                          "FROM rt_conversations c WHERE id = ?",
                          clientId, conversationId);
        // Only members change a conversation; to anyone else it does not exist.
        if (!st.executeStep() || st.getColumn(1).getInt() == 0) return storesql::invalidConversation(conversationId);
        const QString stored = storesql::columnText(st.getColumn(0));
        st.reset();  // no snapshot held past the commit
        QJsonObject attributes = storesql::fromJson(stored);
        // The merge is by top-level key only: {"a":{"x":1}} updated with {"a":{"y":2}} becomes
        // {"a":{"y":2}}. A null or undefined value removes its key.
        for (auto it = update.begin(); it != update.end(); ++it) {
            if (it.value().isNull() || it.value().isUndefined())
                attributes.remove(it.key());
            else
                attributes.insert(it.key(), it.value());
        }
        // before is the stored text's UTF-8 size, so attributes already past the bound may stay at
        // that size or shrink, but not grow.
        if (const Error e = storeconversations::checkAttributes(attributes, stored.toUtf8().size()); e.isError()) return e;
        // updated_at moves on every accepted update, even one that leaves the attributes as they
        // were.
        storesql::prepare(*db_, "UPDATE rt_conversations SET attributes = ?, updated_at = ? WHERE id = ?",
                storesql::toJson(attributes), storesql::now(), conversationId)
            .exec();
        // Loaded inside the transaction before the commit, so it shows the attributes just
        // written.
        const Error error = loadConversation(conversationId, clientId, out);
        tx.commit();
        return error;
    });
}

}  // namespace realtime
