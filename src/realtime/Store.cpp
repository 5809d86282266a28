#include "realtime/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <exception>

namespace realtime {

namespace {

constexpr int kBusyTimeoutMs = 5000;

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS rt_conversations(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  attributes TEXT NOT NULL DEFAULT '{}',
  creator TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  member_limit INTEGER NOT NULL,
  unique_key TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS rt_conversations_unique ON rt_conversations(unique_key)
  WHERE unique_key IS NOT NULL;
CREATE TABLE IF NOT EXISTS rt_members(
  conversation_id TEXT NOT NULL,
  client_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  joined_seq INTEGER NOT NULL,
  read_seq INTEGER NOT NULL,
  PRIMARY KEY(conversation_id, client_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS rt_members_client ON rt_members(client_id);
CREATE TABLE IF NOT EXISTS rt_messages(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL,
  sender TEXT NOT NULL,
  media_type INTEGER NOT NULL,
  content TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  origin_session INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS rt_messages_conversation ON rt_messages(conversation_id, seq);
CREATE TABLE IF NOT EXISTS rt_sessions(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  client_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  state TEXT NOT NULL,
  opened_at INTEGER NOT NULL,
  pid INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS rt_sessions_client ON rt_sessions(client_id, tag, state);
CREATE TABLE IF NOT EXISTS rt_cursors(
  client_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  last_seq INTEGER NOT NULL,
  PRIMARY KEY(client_id, tag)) WITHOUT ROWID;
)";

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QByteArray utf8(const QString& s) { return s.toUtf8(); }

void bindText(SQLite::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());  // as text, copied
}

QString columnText(const SQLite::Column& column) {
    return QString::fromUtf8(column.getText());
}

QString toJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject fromJson(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

Error storageError(const std::exception& e) {
    return Error::make(kErrorServiceUnavailable,
                       QStringLiteral("realtime service storage failed: %1")
                           .arg(QString::fromUtf8(e.what())));
}

Error invalidConversation(const QString& id) {
    return Error::make(kErrorConversationInvalid,
                       QStringLiteral("conversation %1 does not exist or may not be joined").arg(id));
}

QString uniqueKeyFor(QStringList members) {
    members.sort();
    members.removeDuplicates();
    return members.join(QChar(0x1f));
}

Message messageFromRow(SQLite::Statement& st) {
    // Columns: seq, id, conversation_id, sender, media_type, content, sent_at.
    Message message = Message::fromStored(st.getColumn(4).getInt(), columnText(st.getColumn(5)));
    message.setStored(columnText(st.getColumn(1)), columnText(st.getColumn(2)),
                      columnText(st.getColumn(3)), st.getColumn(6).getInt64(),
                      st.getColumn(0).getInt64());
    return message;
}

constexpr char kMessageColumns[] = "seq, id, conversation_id, sender, media_type, content, sent_at";

}  // namespace

Store::~Store() = default;

QString Store::databasePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("service.db"));
}

std::unique_ptr<Store> Store::open(const QString& dataDir, Error* error) {
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = dataDir;
    try {
        if (!QDir().mkpath(dataDir)) throw std::runtime_error("cannot create the service folder");
        store->db_ = std::make_unique<SQLite::Database>(
            utf8(databasePath(dataDir)).toStdString(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        store->db_->setBusyTimeout(kBusyTimeoutMs);
        store->db_->exec("PRAGMA journal_mode=WAL");
        store->db_->exec("PRAGMA synchronous=NORMAL");
        SQLite::Transaction tx(*store->db_, SQLite::TransactionBehavior::IMMEDIATE);
        store->db_->exec(kSchema);
        tx.commit();
    } catch (const std::exception& e) {
        if (error) *error = storageError(e);
        return nullptr;
    }
    if (error) *error = Error::none();
    return store;
}

bool Store::isValidKey(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(key).hasMatch();
}

qint64 Store::dataVersion(Error* error) {
    try {
        SQLite::Statement st(*db_, "PRAGMA data_version");
        st.executeStep();
        if (error) *error = Error::none();
        return st.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        if (error) *error = storageError(e);
        return -1;
    }
}

qint64 Store::maxSequence() {
    SQLite::Statement st(*db_, "SELECT COALESCE(MAX(seq), 0) FROM rt_messages");
    st.executeStep();
    return st.getColumn(0).getInt64();
}

Error Store::openSession(const QString& clientId, const QString& tag, bool force,
                         qint64* sessionId, qint64* cursor) {
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        if (force) {
            SQLite::Statement kick(*db_,
                                   "UPDATE rt_sessions SET state = 'kicked' "
                                   "WHERE client_id = ? AND tag = ? AND state = 'open'");
            bindText(kick, 1, clientId);
            bindText(kick, 2, tag);
            kick.exec();
        }
        SQLite::Statement insert(*db_,
                                 "INSERT INTO rt_sessions(client_id, tag, state, opened_at, pid) "
                                 "VALUES(?, ?, 'open', ?, ?)");
        bindText(insert, 1, clientId);
        bindText(insert, 2, tag);
        insert.bind(3, static_cast<int64_t>(now()));
        insert.bind(4, static_cast<int64_t>(QCoreApplication::applicationPid()));
        insert.exec();
        *sessionId = db_->getLastInsertRowid();
        SQLite::Statement read(*db_, "SELECT last_seq FROM rt_cursors WHERE client_id = ? AND tag = ?");
        bindText(read, 1, clientId);
        bindText(read, 2, tag);
        // A client id and tag seen for the first time gets every message of its
        // conversations since it joined them.
        *cursor = read.executeStep() ? read.getColumn(0).getInt64() : 0;
        tx.commit();
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::closeSession(qint64 sessionId) {
    try {
        SQLite::Statement st(*db_, "UPDATE rt_sessions SET state = 'closed' WHERE id = ? AND state = 'open'");
        st.bind(1, static_cast<int64_t>(sessionId));
        st.exec();
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::sessionKicked(qint64 sessionId, bool* kicked) {
    try {
        SQLite::Statement st(*db_, "SELECT state FROM rt_sessions WHERE id = ?");
        st.bind(1, static_cast<int64_t>(sessionId));
        *kicked = st.executeStep() && std::string(st.getColumn(0).getText()) == "kicked";
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::saveCursor(const QString& clientId, const QString& tag, qint64 cursor) {
    try {
        SQLite::Statement st(*db_,
                             "INSERT INTO rt_cursors(client_id, tag, last_seq) VALUES(?, ?, ?) "
                             "ON CONFLICT(client_id, tag) DO UPDATE SET "
                             "last_seq = MAX(last_seq, excluded.last_seq)");
        bindText(st, 1, clientId);
        bindText(st, 2, tag);
        st.bind(3, static_cast<int64_t>(cursor));
        st.exec();
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::pendingDeliveries(const QString& clientId, qint64 sessionId, qint64* cursor,
                               QList<Delivery>* out, int batch) {
    try {
        // One read transaction, so the upper bound and the rows agree.
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::DEFERRED);
        const qint64 upper = maxSequence();
        if (upper <= *cursor) return {};
        SQLite::Statement st(*db_,
                             "SELECT m.seq, m.id, m.conversation_id, m.sender, m.media_type, "
                             "m.content, m.sent_at, m.origin_session FROM rt_messages m "
                             "JOIN rt_members mem ON mem.conversation_id = m.conversation_id "
                             "AND mem.client_id = ? "
                             "WHERE m.seq > ? AND m.seq <= ? AND m.seq > mem.joined_seq "
                             "ORDER BY m.seq LIMIT ?");
        bindText(st, 1, clientId);
        st.bind(2, static_cast<int64_t>(*cursor));
        st.bind(3, static_cast<int64_t>(upper));
        st.bind(4, batch);
        QHash<QString, ConversationData> conversations;
        int rows = 0;
        qint64 last = *cursor;
        QList<QPair<Message, qint64>> found;
        while (st.executeStep()) {
            ++rows;
            last = st.getColumn(0).getInt64();
            found.append({messageFromRow(st), st.getColumn(7).getInt64()});
        }
        for (const auto& [message, origin] : found) {
            if (origin == sessionId) continue;  // a session never gets its own messages back
            const QString id = message.conversationId();
            if (!conversations.contains(id)) {
                ConversationData data;
                const Error error = loadConversation(id, clientId, &data);
                if (error.isError()) return error;
                conversations.insert(id, data);
            }
            out->append({conversations.value(id), message});
        }
        tx.commit();
        *cursor = rows == batch ? last : upper;
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::loadConversation(const QString& conversationId, const QString& viewer,
                              ConversationData* out) {
    SQLite::Statement st(*db_,
                         "SELECT name, attributes, creator, created_at, updated_at, member_limit, "
                         "unique_key IS NOT NULL FROM rt_conversations WHERE id = ?");
    bindText(st, 1, conversationId);
    if (!st.executeStep()) return invalidConversation(conversationId);
    ConversationData data;
    data.conversationId = conversationId;
    data.name = columnText(st.getColumn(0));
    data.attributes = fromJson(columnText(st.getColumn(1)));
    data.creator = columnText(st.getColumn(2));
    data.createAt = st.getColumn(3).getInt64();
    data.updateAt = st.getColumn(4).getInt64();
    data.memberLimit = st.getColumn(5).getInt();
    data.unique = st.getColumn(6).getInt() != 0;

    SQLite::Statement members(*db_,
                              "SELECT client_id, read_seq FROM rt_members WHERE conversation_id = ? "
                              "ORDER BY position");
    bindText(members, 1, conversationId);
    std::optional<qint64> viewerRead;
    while (members.executeStep()) {
        const QString member = columnText(members.getColumn(0));
        data.members.append(member);
        if (member == viewer) viewerRead = members.getColumn(1).getInt64();
    }

    SQLite::Statement last(*db_, QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                                "ORDER BY seq DESC LIMIT 1")
                                     .arg(kMessageColumns)
                                     .toStdString());
    bindText(last, 1, conversationId);
    if (last.executeStep()) data.lastMessage = messageFromRow(last);

    if (viewerRead) {
        SQLite::Statement unread(*db_,
                                 "SELECT COUNT(*) FROM rt_messages WHERE conversation_id = ? "
                                 "AND seq > ? AND sender <> ?");
        bindText(unread, 1, conversationId);
        unread.bind(2, static_cast<int64_t>(*viewerRead));
        bindText(unread, 3, viewer);
        unread.executeStep();
        data.unreadMessagesCount = unread.getColumn(0).getInt();
    }
    *out = data;
    return {};
}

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
    QString conversationId;
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        if (unique) {
            SQLite::Statement find(*db_, "SELECT id FROM rt_conversations WHERE unique_key = ?");
            bindText(find, 1, uniqueKeyFor(members));
            if (find.executeStep()) conversationId = columnText(find.getColumn(0));
        }
        if (conversationId.isEmpty()) {
            conversationId = QUuid::createUuid().toString(QUuid::Id128).left(24);
            const qint64 at = now();
            SQLite::Statement insert(*db_,
                                     "INSERT INTO rt_conversations(id, name, attributes, creator, "
                                     "created_at, updated_at, member_limit, unique_key) "
                                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
            bindText(insert, 1, conversationId);
            bindText(insert, 2, name);
            bindText(insert, 3, toJson(attributes));
            bindText(insert, 4, creator);
            insert.bind(5, static_cast<int64_t>(at));
            insert.bind(6, static_cast<int64_t>(at));
            insert.bind(7, kDefaultMemberLimit);
            if (unique)
                bindText(insert, 8, uniqueKeyFor(members));
            else
                insert.bind(8);
            insert.exec();
            const qint64 joined = maxSequence();
            SQLite::Statement add(*db_,
                                  "INSERT INTO rt_members(conversation_id, client_id, position, "
                                  "joined_seq, read_seq) VALUES(?, ?, ?, ?, ?)");
            for (int i = 0; i < members.size(); ++i) {
                add.reset();
                bindText(add, 1, conversationId);
                bindText(add, 2, members[i]);
                add.bind(3, i);
                add.bind(4, static_cast<int64_t>(joined));
                add.bind(5, static_cast<int64_t>(joined));
                add.exec();
            }
        }
        tx.commit();
        return loadConversation(conversationId, creator, out);
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

Error Store::ensureConversation(const QString& conversationId, const QString& name,
                                const QStringList& members, const QJsonObject& attributes,
                                int memberLimit, bool* created) {
    if (conversationId.isEmpty())
        return Error::make(kErrorInvalidArgument, QStringLiteral("a conversation id is required"));
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        const qint64 at = now();
        SQLite::Statement insert(*db_,
                                 "INSERT INTO rt_conversations(id, name, attributes, creator, "
                                 "created_at, updated_at, member_limit) VALUES(?, ?, ?, '', ?, ?, ?) "
                                 "ON CONFLICT(id) DO NOTHING");
        bindText(insert, 1, conversationId);
        bindText(insert, 2, name);
        bindText(insert, 3, toJson(attributes));
        insert.bind(4, static_cast<int64_t>(at));
        insert.bind(5, static_cast<int64_t>(at));
        insert.bind(6, memberLimit > 0 ? memberLimit : kDefaultMemberLimit);
        const bool isNew = insert.exec() > 0;
        if (isNew) {
            const qint64 joined = maxSequence();
            SQLite::Statement add(*db_,
                                  "INSERT OR IGNORE INTO rt_members(conversation_id, client_id, "
                                  "position, joined_seq, read_seq) VALUES(?, ?, ?, ?, ?)");
            for (int i = 0; i < members.size(); ++i) {
                add.reset();
                bindText(add, 1, conversationId);
                bindText(add, 2, members[i]);
                add.bind(3, i);
                add.bind(4, static_cast<int64_t>(joined));
                add.bind(5, static_cast<int64_t>(joined));
                add.exec();
            }
        } else {
            SQLite::Statement rename(*db_,
                                     "UPDATE rt_conversations SET name = ?, updated_at = ? "
                                     "WHERE id = ? AND name <> ?");
            bindText(rename, 1, name);
            rename.bind(2, static_cast<int64_t>(at));
            bindText(rename, 3, conversationId);
            bindText(rename, 4, name);
            rename.exec();
        }
        tx.commit();
        if (created) *created = isNew;
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::fetchConversation(const QString& conversationId, const QString& viewer,
                               ConversationData* out) {
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::DEFERRED);
        return loadConversation(conversationId, viewer, out);
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

Error Store::joinConversation(const QString& conversationId, const QString& clientId,
                              ConversationData* out) {
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement st(*db_,
                             "SELECT member_limit, unique_key IS NOT NULL, "
                             "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = c.id), "
                             "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = c.id "
                             "AND client_id = ?), "
                             "(SELECT COALESCE(MAX(position) + 1, 0) FROM rt_members "
                             "WHERE conversation_id = c.id) "
                             "FROM rt_conversations c WHERE id = ?");
        bindText(st, 1, clientId);
        bindText(st, 2, conversationId);
        if (!st.executeStep()) return invalidConversation(conversationId);
        const bool member = st.getColumn(3).getInt() > 0;
        if (!member) {
            // Someone else's one-to-one conversation is never open to a third party.
            if (st.getColumn(1).getInt() != 0) return invalidConversation(conversationId);
            if (st.getColumn(2).getInt() >= st.getColumn(0).getInt())
                return Error::make(kErrorConversationFull,
                                   QStringLiteral("conversation %1 is full").arg(conversationId));
            const qint64 joined = maxSequence();
            SQLite::Statement add(*db_,
                                  "INSERT INTO rt_members(conversation_id, client_id, position, "
                                  "joined_seq, read_seq) VALUES(?, ?, ?, ?, ?)");
            bindText(add, 1, conversationId);
            bindText(add, 2, clientId);
            add.bind(3, st.getColumn(4).getInt());
            add.bind(4, static_cast<int64_t>(joined));
            add.bind(5, static_cast<int64_t>(joined));
            add.exec();
            SQLite::Statement touch(*db_, "UPDATE rt_conversations SET updated_at = ? WHERE id = ?");
            touch.bind(1, static_cast<int64_t>(now()));
            bindText(touch, 2, conversationId);
            touch.exec();
        }
        const Error error = loadConversation(conversationId, clientId, out);
        tx.commit();
        return error;
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

Error Store::queryConversations(const ConversationFilter& filter, const QString& viewer,
                                QList<ConversationData>* out) {
    if (filter.limit < 1 || filter.limit > kMaxQueryLimit)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a query limit lies between 1 and %1").arg(kMaxQueryLimit));
    QString sql = QStringLiteral("SELECT c.id FROM rt_conversations c WHERE 1");
    if (!filter.memberId.isEmpty())
        sql += QStringLiteral(" AND EXISTS(SELECT 1 FROM rt_members m WHERE "
                              "m.conversation_id = c.id AND m.client_id = ?)");
    for (const auto& [key, value] : filter.attributeEquals) {
        if (!isValidKey(key))
            return Error::make(kErrorInvalidArgument,
                               QStringLiteral("invalid attribute key '%1'").arg(key));
        sql += value.isNull() ? QStringLiteral(" AND json_extract(c.attributes, ?) IS NULL")
                              : QStringLiteral(" AND json_extract(c.attributes, ?) = ?");
    }
    sql += filter.orderByCreateAt ? QStringLiteral(" ORDER BY c.created_at DESC, c.rowid DESC")
                                  : QStringLiteral(" ORDER BY c.updated_at DESC, c.rowid DESC");
    sql += QStringLiteral(" LIMIT ?");
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::DEFERRED);
        SQLite::Statement st(*db_, sql.toStdString());
        int index = 1;
        if (!filter.memberId.isEmpty()) bindText(st, index++, filter.memberId);
        for (const auto& [key, value] : filter.attributeEquals) {
            bindText(st, index++, QStringLiteral("$.") + key);
            if (value.isNull()) continue;
            if (value.isString())
                bindText(st, index++, value.toString());
            else if (value.isBool())
                st.bind(index++, value.toBool() ? 1 : 0);
            else if (value.isDouble())
                st.bind(index++, value.toDouble());
            else
                bindText(st, index++, QString::fromUtf8(QJsonDocument::fromVariant(
                                          value.toVariant()).toJson(QJsonDocument::Compact)));
        }
        st.bind(index, filter.limit);
        QStringList ids;
        while (st.executeStep()) ids.append(columnText(st.getColumn(0)));
        for (const QString& id : ids) {
            ConversationData data;
            const Error error = loadConversation(id, viewer, &data);
            if (error.isError()) return error;
            out->append(data);
        }
        tx.commit();
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::updateAttributes(const QString& conversationId, const QString& clientId,
                              const QJsonObject& update, ConversationData* out) {
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement st(*db_,
                             "SELECT attributes, EXISTS(SELECT 1 FROM rt_members WHERE "
                             "conversation_id = c.id AND client_id = ?) "
                             "FROM rt_conversations c WHERE id = ?");
        bindText(st, 1, clientId);
        bindText(st, 2, conversationId);
        if (!st.executeStep()) return invalidConversation(conversationId);
        if (st.getColumn(1).getInt() == 0)
            return Error::make(kErrorNotMember,
                               QStringLiteral("only members change a conversation"));
        QJsonObject attributes = fromJson(columnText(st.getColumn(0)));
        for (auto it = update.begin(); it != update.end(); ++it) {
            if (it.value().isNull() || it.value().isUndefined())
                attributes.remove(it.key());
            else
                attributes.insert(it.key(), it.value());
        }
        SQLite::Statement write(*db_,
                                "UPDATE rt_conversations SET attributes = ?, updated_at = ? WHERE id = ?");
        bindText(write, 1, toJson(attributes));
        write.bind(2, static_cast<int64_t>(now()));
        bindText(write, 3, conversationId);
        write.exec();
        const Error error = loadConversation(conversationId, clientId, out);
        tx.commit();
        return error;
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

Error Store::markAsRead(const QString& conversationId, const QString& clientId) {
    try {
        SQLite::Statement st(*db_,
                             "UPDATE rt_members SET read_seq = (SELECT COALESCE(MAX(seq), 0) FROM "
                             "rt_messages WHERE conversation_id = ?) "
                             "WHERE conversation_id = ? AND client_id = ?");
        bindText(st, 1, conversationId);
        bindText(st, 2, conversationId);
        bindText(st, 3, clientId);
        if (st.exec() == 0)
            return Error::make(kErrorNotMember, QStringLiteral("not a member of this conversation"));
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::sendMessage(const QString& conversationId, const QString& sender, qint64 sessionId,
                         Message* message) {
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement member(*db_,
                                 "SELECT EXISTS(SELECT 1 FROM rt_conversations WHERE id = ?), "
                                 "EXISTS(SELECT 1 FROM rt_members WHERE conversation_id = ? AND client_id = ?)");
        bindText(member, 1, conversationId);
        bindText(member, 2, conversationId);
        bindText(member, 3, sender);
        member.executeStep();
        if (member.getColumn(0).getInt() == 0) return invalidConversation(conversationId);
        if (member.getColumn(1).getInt() == 0)
            return Error::make(kErrorNotMember,
                               QStringLiteral("%1 is not a member of conversation %2")
                                   .arg(sender, conversationId));
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        const qint64 at = now();
        SQLite::Statement insert(*db_,
                                 "INSERT INTO rt_messages(id, conversation_id, sender, media_type, "
                                 "content, sent_at, origin_session) VALUES(?, ?, ?, ?, ?, ?, ?)");
        bindText(insert, 1, id);
        bindText(insert, 2, conversationId);
        bindText(insert, 3, sender);
        insert.bind(4, message->mediaType());
        bindText(insert, 5, message->storedContent());
        insert.bind(6, static_cast<int64_t>(at));
        insert.bind(7, static_cast<int64_t>(sessionId));
        insert.exec();
        const qint64 seq = db_->getLastInsertRowid();
        // The sender has read its own conversation up to here.
        SQLite::Statement read(*db_,
                               "UPDATE rt_members SET read_seq = ? WHERE conversation_id = ? AND client_id = ?");
        read.bind(1, static_cast<int64_t>(seq));
        bindText(read, 2, conversationId);
        bindText(read, 3, sender);
        read.exec();
        tx.commit();
        message->setStored(id, conversationId, sender, at, seq);
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

Error Store::queryMessages(const QString& conversationId, const QString& beforeMessageId,
                           qint64 beforeTimestamp, int limit, QList<Message>* out) {
    if (limit < 1 || limit > kMaxQueryLimit)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a message limit lies between 1 and %1").arg(kMaxQueryLimit));
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::DEFERRED);
        qint64 beforeSeq = std::numeric_limits<qint64>::max();
        if (!beforeMessageId.isEmpty()) {
            SQLite::Statement find(*db_, "SELECT seq FROM rt_messages WHERE id = ? AND conversation_id = ?");
            bindText(find, 1, beforeMessageId);
            bindText(find, 2, conversationId);
            if (find.executeStep()) beforeSeq = find.getColumn(0).getInt64();
        }
        const bool byTime = beforeSeq == std::numeric_limits<qint64>::max() && beforeTimestamp > 0;
        SQLite::Statement st(*db_, QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                                  "AND seq < ? AND (? = 0 OR sent_at < ?) "
                                                  "ORDER BY seq DESC LIMIT ?")
                                       .arg(kMessageColumns)
                                       .toStdString());
        bindText(st, 1, conversationId);
        st.bind(2, static_cast<int64_t>(beforeSeq));
        st.bind(3, byTime ? 1 : 0);
        st.bind(4, static_cast<int64_t>(beforeTimestamp));
        st.bind(5, limit);
        QList<Message> newestFirst;
        while (st.executeStep()) newestFirst.append(messageFromRow(st));
        std::reverse(newestFirst.begin(), newestFirst.end());
        *out = newestFirst;
        tx.commit();
    } catch (const std::exception& e) {
        return storageError(e);
    }
    return {};
}

}  // namespace realtime
