#include "realtime/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "realtime/LocalFileStore.h"
#include "servicewatch/ServiceLogLimit.h"
#include "servicewatch/ServiceText.h"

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
  unique_key TEXT,
  member_count INTEGER NOT NULL DEFAULT 0,
  message_count INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS rt_conversations_unique ON rt_conversations(unique_key)
  WHERE unique_key IS NOT NULL;
CREATE TABLE IF NOT EXISTS rt_members(
  conversation_id TEXT NOT NULL,
  client_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  joined_seq INTEGER NOT NULL,
  read_seq INTEGER NOT NULL,
  read_count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(conversation_id, client_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS rt_members_client ON rt_members(client_id);
CREATE INDEX IF NOT EXISTS rt_members_position ON rt_members(conversation_id, position);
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
CREATE TABLE IF NOT EXISTS rt_service(id TEXT NOT NULL);
)";

// A conversation's member count is kept with it, so checking the limit before
// adding someone does not count a group of thousands each time.
constexpr char kMemberCountTriggers[] = R"(
CREATE TRIGGER IF NOT EXISTS rt_members_counted AFTER INSERT ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count + 1 WHERE id = NEW.conversation_id;
END;
CREATE TRIGGER IF NOT EXISTS rt_members_uncounted AFTER DELETE ON rt_members BEGIN
  UPDATE rt_conversations SET member_count = member_count - 1 WHERE id = OLD.conversation_id;
END;
)";

// A member's unread count is its conversation's message count less the
// messages it has read: those up to its read mark, and its own past it. Both
// are kept as messages arrive and marks move, whoever writes them, so reading
// a count never counts the backlog. A new message lies past every read mark
// (sequences only grow, and a mark is always a sequence already used), so it
// is unread to everyone but its sender. Where a member joins or its mark
// moves, only the messages past the new mark are counted: none, as joining,
// reading and sending put the mark at the newest message.
constexpr char kUnreadCountTriggers[] = R"(
CREATE TRIGGER IF NOT EXISTS rt_messages_counted AFTER INSERT ON rt_messages BEGIN
  UPDATE rt_conversations SET message_count = message_count + 1 WHERE id = NEW.conversation_id;
  UPDATE rt_members SET read_count = read_count + 1
    WHERE conversation_id = NEW.conversation_id AND client_id = NEW.sender;
END;
CREATE TRIGGER IF NOT EXISTS rt_members_joined_read AFTER INSERT ON rt_members BEGIN
  UPDATE rt_members SET read_count =
      (SELECT message_count FROM rt_conversations WHERE id = NEW.conversation_id) -
      (SELECT COUNT(*) FROM rt_messages WHERE conversation_id = NEW.conversation_id
         AND seq > NEW.read_seq AND sender <> NEW.client_id)
    WHERE conversation_id = NEW.conversation_id AND client_id = NEW.client_id;
END;
CREATE TRIGGER IF NOT EXISTS rt_members_read AFTER UPDATE OF read_seq ON rt_members BEGIN
  UPDATE rt_members SET read_count =
      (SELECT message_count FROM rt_conversations WHERE id = NEW.conversation_id) -
      (SELECT COUNT(*) FROM rt_messages WHERE conversation_id = NEW.conversation_id
         AND seq > NEW.read_seq AND sender <> NEW.client_id)
    WHERE conversation_id = NEW.conversation_id AND client_id = NEW.client_id;
END;
)";

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Parameters bound by type: texts are copied, whole numbers go as 64 bits
// unless they are plain ints, an empty optional text is NULL.
void bindValue(SQLite::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());
}
void bindValue(SQLite::Statement& st, int index, const std::optional<QString>& value) {
    if (value)
        bindValue(st, index, *value);
    else
        st.bind(index);
}
void bindValue(SQLite::Statement& st, int index, qint64 value) {
    st.bind(index, static_cast<int64_t>(value));
}
void bindValue(SQLite::Statement& st, int index, int value) { st.bind(index, value); }

// A statement with its parameters bound in order.
template <typename... Values>
SQLite::Statement prepare(SQLite::Database& db, const std::string& sql, const Values&... values) {
    SQLite::Statement st(db, sql);
    int index = 0;
    (bindValue(st, ++index, values), ...);
    return st;
}

// Clears the bindings and binds new values in order, for a statement run once per row.
template <typename... Values>
void rebind(SQLite::Statement& st, const Values&... values) {
    st.reset();
    int index = 0;
    (bindValue(st, ++index, values), ...);
}

bool hasColumn(SQLite::Database& db, const char* table, const char* column) {
    auto st = prepare(db, "SELECT COUNT(*) FROM pragma_table_info(?, 'main') WHERE name = ?",
                      QString::fromLatin1(table), QString::fromLatin1(column));
    return st.executeStep() && st.getColumn(0).getInt() > 0;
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

// Runs one piece of storage work: whatever SQLite throws comes back as the
// service's error, never out of the store.
template <typename Work>
Error guarded(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

Error invalidConversation(const QString& id) {
    return Error::make(kErrorConversationInvalid,
                       QStringLiteral("conversation %1 does not exist or may not be joined").arg(id));
}

Error beyondBound(const QString& what, qint64 maximum, const char* unit) {
    return Error::make(kErrorTooLong, QStringLiteral("%1 is longer than %2 %3").arg(what).arg(maximum).arg(
                                          QString::fromLatin1(unit)));
}

// Stored attributes beyond the bound; `before`: what is stored now, which
// an update may keep at its size.
Error checkAttributes(const QJsonObject& attributes, qint64 before = 0) {
    const qint64 size = QJsonDocument(attributes).toJson(QJsonDocument::Compact).size();
    if (size <= kMaximumAttributesBytes || size <= before) return Error::none();
    return beyondBound(QStringLiteral("the conversation's attributes"), kMaximumAttributesBytes, "bytes");
}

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
    SQLite::Statement add(db, std::string(ignoreExisting ? "INSERT OR IGNORE" : "INSERT") +
                                  " INTO rt_members(conversation_id, client_id, position, "
                                  "joined_seq, read_seq) VALUES(?, ?, ?, ?, ?)");
    for (int i = 0; i < members.size(); ++i) {
        rebind(add, conversationId, members[i], firstPosition + i, joinedSeq, joinedSeq);
        add.exec();
    }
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

class Store::Transaction {
public:
    Transaction(Store& store, SQLite::TransactionBehavior behaviour)
        : db_(*store.db_), savepoint_(store.withinCaller_) {
        if (savepoint_) db_.exec("SAVEPOINT rt_store");
        else db_.exec(behaviour == SQLite::TransactionBehavior::IMMEDIATE ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (done_) return;
        try {
            db_.exec(savepoint_ ? "ROLLBACK TO rt_store; RELEASE rt_store" : "ROLLBACK");
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        db_.exec(savepoint_ ? "RELEASE rt_store" : "COMMIT");
        done_ = true;
    }

private:
    SQLite::Database& db_;
    bool savepoint_;
    bool done_ = false;
};

std::unique_ptr<Store> Store::open(const QString& dataDir, Error* error) {
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = dataDir;
    const Error opened = guarded([&] {
        // The service holds every account's data: what it makes only its owner may read
        // (SQLite gives the journal files the database file's mode).
        if (!QFileInfo(dataDir).isDir() &&
            !(QDir().mkpath(dataDir) &&
              QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)))
            throw std::runtime_error("cannot create the service folder");
        if (QFile database(databasePath(dataDir)); !database.exists() &&
            !(database.open(QIODevice::WriteOnly) && database.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
            throw std::runtime_error("cannot create the service's database");
        store->ownDb_ = std::make_unique<SQLite::Database>(
            utf8(databasePath(dataDir)).toStdString(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        store->db_ = store->ownDb_.get();
        store->db_->setBusyTimeout(kBusyTimeoutMs);
        store->db_->exec("PRAGMA journal_mode=WAL");
        store->db_->exec("PRAGMA synchronous=NORMAL");
        servicewatch::ServiceLogLimit::install(store->db_->getHandle(), kBusyTimeoutMs);
        Transaction tx(*store, SQLite::TransactionBehavior::IMMEDIATE);
        store->createSchema();
        tx.commit();
        return Error::none();
    });
    if (error) *error = opened;
    if (opened.isError()) return nullptr;
    return store;
}

void Store::createSchema() {
    db_->exec(kSchema);
    // Folders made before the count was kept: counted once.
    if (!hasColumn(*db_, "rt_conversations", "member_count")) {
        db_->exec("ALTER TABLE rt_conversations ADD COLUMN member_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_conversations SET member_count = "
                  "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = rt_conversations.id)");
    }
    db_->exec(kMemberCountTriggers);
    // Folders made before unread counts were kept: counted once, as they were
    // counted on every read before.
    if (!hasColumn(*db_, "rt_conversations", "message_count")) {
        db_->exec("ALTER TABLE rt_conversations ADD COLUMN message_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_conversations SET message_count = "
                  "(SELECT COUNT(*) FROM rt_messages WHERE conversation_id = rt_conversations.id)");
    }
    if (!hasColumn(*db_, "rt_members", "read_count")) {
        db_->exec("ALTER TABLE rt_members ADD COLUMN read_count INTEGER NOT NULL DEFAULT 0");
        db_->exec("UPDATE rt_members SET read_count = "
                  "(SELECT message_count FROM rt_conversations WHERE id = rt_members.conversation_id) - "
                  "(SELECT COUNT(*) FROM rt_messages WHERE conversation_id = rt_members.conversation_id "
                  "AND seq > rt_members.read_seq AND sender <> rt_members.client_id)");
    }
    db_->exec(kUnreadCountTriggers);
    prepare(*db_, "INSERT INTO rt_service(id) SELECT ? WHERE NOT EXISTS(SELECT 1 FROM rt_service)",
            QUuid::createUuid().toString(QUuid::Id128))
        .exec();
}

std::unique_ptr<Store> Store::within(SQLite::Database& transaction, const QString& dataDir,
                                     Error* error) {
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = dataDir;
    store->db_ = &transaction;
    store->withinCaller_ = true;
    const Error opened = guarded([&] {
        // A reader's connection finds the tables made; only a writer makes them.
        // A folder no writer has opened since unread counts were kept is
        // read as it stands, counting them.
        if (sqlite3_db_readonly(transaction.getHandle(), "main") == 1) {
            store->countsKept_ = hasColumn(transaction, "rt_conversations", "message_count") &&
                                 hasColumn(transaction, "rt_members", "read_count");
            return Error::none();
        }
        Transaction tx(*store, SQLite::TransactionBehavior::IMMEDIATE);
        store->createSchema();
        tx.commit();
        return Error::none();
    });
    if (error) *error = opened;
    if (opened.isError()) return nullptr;
    return store;
}

void Store::setInterruptCheck(std::function<bool()> stop) {
    if (!ownDb_) return;  // a caller's connection is the caller's to stop
    interruptCheck_ = std::move(stop);
    sqlite3_progress_handler(ownDb_->getHandle(), interruptCheck_ ? kInterruptCheckSteps : 0,
                             interruptCheck_ ? &Store::checkInterrupt : nullptr, this);
}

int Store::checkInterrupt(void* store) {
    return static_cast<Store*>(store)->interruptCheck_() ? 1 : 0;
}

bool Store::isValidKey(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(key).hasMatch();
}

bool Store::isValidName(const QString& name) {
    return name.size() <= kMaximumNameLength && servicewatch::ServiceText::isShortText(name);
}

bool Store::isValidMessageId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(id).hasMatch();
}

Error Store::serviceId(QString* out) {
    return guarded([&] {
        SQLite::Statement st(*db_, "SELECT id FROM rt_service LIMIT 1");
        if (!st.executeStep()) throw std::runtime_error("the service has no id");
        *out = columnText(st.getColumn(0));
        return Error::none();
    });
}

qint64 Store::dataVersion(Error* error) {
    qint64 version = -1;
    const Error read = guarded([&] {
        SQLite::Statement st(*db_, "PRAGMA data_version");
        st.executeStep();
        version = st.getColumn(0).getInt64();
        return Error::none();
    });
    if (error) *error = read;
    return read.isError() ? -1 : version;
}

qint64 Store::maxSequence() {
    SQLite::Statement st(*db_, "SELECT COALESCE(MAX(seq), 0) FROM rt_messages");
    st.executeStep();
    return st.getColumn(0).getInt64();
}

Error Store::openSession(const QString& clientId, const QString& tag, bool force,
                         qint64* sessionId) {
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        if (force) {
            prepare(*db_,
                    "UPDATE rt_sessions SET state = 'kicked' "
                    "WHERE client_id = ? AND tag = ? AND state = 'open'",
                    clientId, tag)
                .exec();
        }
        prepare(*db_,
                "INSERT INTO rt_sessions(client_id, tag, state, opened_at, pid) "
                "VALUES(?, ?, 'open', ?, ?)",
                clientId, tag, now(), QCoreApplication::applicationPid())
            .exec();
        *sessionId = db_->getLastInsertRowid();
        tx.commit();
        return Error::none();
    });
}

Error Store::closeSession(qint64 sessionId) {
    return guarded([&] {
        prepare(*db_, "UPDATE rt_sessions SET state = 'closed' WHERE id = ? AND state = 'open'", sessionId)
            .exec();
        return Error::none();
    });
}

Error Store::sessionKicked(qint64 sessionId, bool* kicked) {
    return guarded([&] {
        auto st = prepare(*db_, "SELECT state FROM rt_sessions WHERE id = ?", sessionId);
        *kicked = st.executeStep() && std::string(st.getColumn(0).getText()) == "kicked";
        return Error::none();
    });
}

Error Store::pendingDeliveries(const QString& clientId, qint64 sessionId, qint64* cursor,
                               QList<Delivery>* out, int batch) {
    return guarded([&] {
        // One read transaction, so the upper bound and the rows agree.
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        const qint64 upper = maxSequence();
        if (upper <= *cursor) return Error::none();
        auto st = prepare(*db_,
                          "SELECT m.seq, m.id, m.conversation_id, m.sender, m.media_type, "
                          "m.content, m.sent_at, m.origin_session FROM rt_messages m "
                          "JOIN rt_members mem ON mem.conversation_id = m.conversation_id "
                          "AND mem.client_id = ? "
                          "WHERE m.seq > ? AND m.seq <= ? AND m.seq > mem.joined_seq "
                          "ORDER BY m.seq LIMIT ?",
                          clientId, *cursor, upper, batch);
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
        return Error::none();
    });
}

Error Store::loadConversation(const QString& conversationId, const QString& viewer,
                              ConversationData* out) {
    const char* const counted = countsKept_ ? "message_count" : "0";
    auto st = prepare(*db_,
                      QStringLiteral("SELECT name, attributes, creator, created_at, updated_at, member_limit, "
                                     "unique_key IS NOT NULL, %1 FROM rt_conversations WHERE id = ?")
                          .arg(QLatin1String(counted))
                          .toStdString(),
                      conversationId);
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
    const qint64 messageCount = st.getColumn(7).getInt64();

    auto members = prepare(*db_,
                           QStringLiteral("SELECT client_id, read_seq, %1 FROM rt_members WHERE conversation_id = ? "
                                          "ORDER BY position")
                               .arg(QLatin1String(countsKept_ ? "read_count" : "0"))
                               .toStdString(),
                           conversationId);
    std::optional<qint64> viewerRead;
    qint64 viewerReadCount = 0;
    while (members.executeStep()) {
        const QString member = columnText(members.getColumn(0));
        data.members.append(member);
        if (member == viewer) {
            viewerRead = members.getColumn(1).getInt64();
            viewerReadCount = members.getColumn(2).getInt64();
        }
    }

    auto last = prepare(*db_,
                        QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                       "ORDER BY seq DESC LIMIT 1")
                            .arg(kMessageColumns)
                            .toStdString(),
                        conversationId);
    if (last.executeStep()) data.lastMessage = messageFromRow(last);

    if (viewerRead && countsKept_) {
        data.unreadMessagesCount = int(messageCount - viewerReadCount);
    } else if (viewerRead) {
        auto unread = prepare(*db_,
                              "SELECT COUNT(*) FROM rt_messages WHERE conversation_id = ? "
                              "AND seq > ? AND sender <> ?",
                              conversationId, *viewerRead, viewer);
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
    if (name.size() > kMaximumNameLength) return beyondBound(QStringLiteral("the name"), kMaximumNameLength, "characters");
    if (!isValidName(name))
        return Error::make(kErrorInvalidArgument, QStringLiteral("the name holds a control or direction character"));
    if (const Error e = checkAttributes(attributes); e.isError()) return e;
    const std::optional<QString> uniqueKey =
        unique ? std::optional<QString>(uniqueKeyFor(members)) : std::nullopt;
    return guarded([&] {
        QString conversationId;
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        if (uniqueKey) {
            auto find = prepare(*db_, "SELECT id FROM rt_conversations WHERE unique_key = ?", *uniqueKey);
            if (find.executeStep()) conversationId = columnText(find.getColumn(0));
        }
        if (conversationId.isEmpty()) {
            conversationId = QUuid::createUuid().toString(QUuid::Id128).left(24);
            const qint64 at = now();
            prepare(*db_,
                    "INSERT INTO rt_conversations(id, name, attributes, creator, "
                    "created_at, updated_at, member_limit, unique_key) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                    conversationId, name, toJson(attributes), creator, at, at, kDefaultMemberLimit,
                    uniqueKey)
                .exec();
            insertMembers(*db_, conversationId, members, 0, maxSequence(), false);
        }
        tx.commit();
        return loadConversation(conversationId, creator, out);
    });
}

Error Store::ensureConversation(const QString& conversationId, const QString& name,
                                const QStringList& members, const QJsonObject& attributes,
                                int memberLimit, bool* created) {
    if (conversationId.isEmpty())
        return Error::make(kErrorInvalidArgument, QStringLiteral("a conversation id is required"));
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        const qint64 at = now();
        const bool isNew =
            prepare(*db_,
                    "INSERT INTO rt_conversations(id, name, attributes, creator, "
                    "created_at, updated_at, member_limit) VALUES(?, ?, ?, '', ?, ?, ?) "
                    "ON CONFLICT(id) DO NOTHING",
                    conversationId, name, toJson(attributes), at, at,
                    memberLimit > 0 ? memberLimit : kDefaultMemberLimit)
                .exec() > 0;
        if (isNew) {
            insertMembers(*db_, conversationId, members, 0, maxSequence(), true);
        } else {
            prepare(*db_,
                    "UPDATE rt_conversations SET name = ?, updated_at = ? "
                    "WHERE id = ? AND name <> ?",
                    name, at, conversationId, name)
                .exec();
            // A group made when the service's groups had a client's limit grows to the larger one.
            if (memberLimit > kDefaultMemberLimit)
                prepare(*db_, "UPDATE rt_conversations SET member_limit = ? WHERE id = ? AND member_limit = ?",
                        memberLimit, conversationId, kDefaultMemberLimit)
                    .exec();
        }
        tx.commit();
        if (created) *created = isNew;
        return Error::none();
    });
}

bool Store::reaches(const QString& conversationId, const QString& viewer, const QStringList& opened) {
    auto st = prepare(*db_,
                      "SELECT EXISTS(SELECT 1 FROM rt_members WHERE conversation_id = c.id "
                      "AND client_id = ?) FROM rt_conversations c WHERE id = ?",
                      viewer, conversationId);
    if (!st.executeStep()) return false;
    return st.getColumn(0).getInt() != 0 || opened.contains(conversationId);
}

Error Store::fetchConversation(const QString& conversationId, const QString& viewer,
                               const QStringList& opened, ConversationData* out) {
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        if (!reaches(conversationId, viewer, opened)) return invalidConversation(conversationId);
        return loadConversation(conversationId, viewer, out);
    });
}

Error Store::insertMember(const QString& conversationId, const QString& clientId) {
    auto st = prepare(*db_,
                      "SELECT member_limit, unique_key IS NOT NULL, member_count, "
                      "(SELECT COUNT(*) FROM rt_members WHERE conversation_id = c.id "
                      "AND client_id = ?), "
                      "(SELECT COALESCE(MAX(position) + 1, 0) FROM rt_members "
                      "WHERE conversation_id = c.id) "
                      "FROM rt_conversations c WHERE id = ?",
                      clientId, conversationId);
    if (!st.executeStep()) return invalidConversation(conversationId);
    if (st.getColumn(3).getInt() > 0) return {};
    // Someone else's one-to-one conversation is never open to a third party.
    if (st.getColumn(1).getInt() != 0) return invalidConversation(conversationId);
    if (st.getColumn(2).getInt() >= st.getColumn(0).getInt())
        return Error::make(kErrorConversationFull,
                           QStringLiteral("conversation %1 is full").arg(conversationId));
    insertMembers(*db_, conversationId, {clientId}, st.getColumn(4).getInt(), maxSequence(), false);
    prepare(*db_, "UPDATE rt_conversations SET updated_at = ? WHERE id = ?", now(), conversationId)
        .exec();
    return {};
}

Error Store::joinConversation(const QString& conversationId, const QString& clientId,
                              const QStringList& opened, ConversationData* out) {
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        if (!reaches(conversationId, clientId, opened)) return invalidConversation(conversationId);
        Error error = insertMember(conversationId, clientId);
        if (!error.isError()) error = loadConversation(conversationId, clientId, out);
        if (!error.isError()) tx.commit();
        return error;
    });
}

Error Store::addMember(const QString& conversationId, const QString& clientId) {
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        const Error error = insertMember(conversationId, clientId);
        if (!error.isError()) tx.commit();
        return error;
    });
}

Error Store::addMembers(const QString& conversationId, const QStringList& clientIds) {
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        auto conversation = prepare(*db_,
                                    "SELECT member_limit, unique_key IS NOT NULL, member_count, "
                                    "(SELECT COALESCE(MAX(position) + 1, 0) FROM rt_members WHERE conversation_id = c.id) "
                                    "FROM rt_conversations c WHERE id = ?",
                                    conversationId);
        if (!conversation.executeStep()) return invalidConversation(conversationId);
        const int limit = conversation.getColumn(0).getInt();
        if (conversation.getColumn(1).getInt() != 0) return invalidConversation(conversationId);
        const qint64 present = conversation.getColumn(2).getInt64();
        const int nextPosition = conversation.getColumn(3).getInt();
        conversation.reset();
        // Only the newcomers are looked up (by the primary key); the members
        // already there are neither read nor counted.
        QSet<QString> asked;
        QStringList newcomers;
        auto isMember = prepare(*db_, "SELECT 1 FROM rt_members WHERE conversation_id = ? AND client_id = ?",
                                conversationId, QString());
        for (const QString& id : clientIds) {
            if (id.isEmpty() || asked.contains(id)) continue;
            asked.insert(id);
            rebind(isMember, conversationId, id);
            if (!isMember.executeStep()) newcomers.append(id);
        }
        isMember.reset();
        if (newcomers.isEmpty()) return Error::none();
        const qint64 total = present + newcomers.size();
        if (total > limit)
            return Error::make(kErrorConversationFull,
                               QStringLiteral("conversation %1 is full: %2 members would be more than its %3")
                                   .arg(conversationId)
                                   .arg(total)
                                   .arg(limit));
        insertMembers(*db_, conversationId, newcomers, nextPosition, maxSequence(), false);
        prepare(*db_, "UPDATE rt_conversations SET updated_at = ? WHERE id = ?", now(), conversationId).exec();
        tx.commit();
        return Error::none();
    });
}

Error Store::queryConversations(const ConversationFilter& filter, const QString& viewer,
                                const QStringList& opened, QList<ConversationData>* out) {
    if (filter.limit < 1 || filter.limit > kMaxQueryLimit)
        return Error::make(kErrorInvalidArgument,
                           QStringLiteral("a query limit lies between 1 and %1").arg(kMaxQueryLimit));
    // Only what the viewer reaches: its own conversations and those opened to it.
    QString sql = QStringLiteral("SELECT c.id FROM rt_conversations c WHERE (EXISTS(SELECT 1 FROM "
                                 "rt_members v WHERE v.conversation_id = c.id AND v.client_id = ?)");
    for (qsizetype i = 0; i < opened.size(); ++i)
        sql += i == 0 ? QStringLiteral(" OR c.id IN (?") : QStringLiteral(", ?");
    sql += opened.isEmpty() ? QStringLiteral(")") : QStringLiteral("))");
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
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        SQLite::Statement st(*db_, sql.toStdString());
        int index = 1;
        bindValue(st, index++, viewer);
        for (const QString& id : opened) bindValue(st, index++, id);
        if (!filter.memberId.isEmpty()) bindValue(st, index++, filter.memberId);
        for (const auto& [key, value] : filter.attributeEquals) {
            bindValue(st, index++, QStringLiteral("$.") + key);
            if (value.isNull()) continue;
            if (value.isString())
                bindValue(st, index++, value.toString());
            else if (value.isBool())
                st.bind(index++, value.toBool() ? 1 : 0);
            else if (value.isDouble())
                st.bind(index++, value.toDouble());
            else
                bindValue(st, index++, QString::fromUtf8(QJsonDocument::fromVariant(
                                           value.toVariant()).toJson(QJsonDocument::Compact)));
        }
        st.bind(index++, filter.limit);
        st.bind(index, std::max(0, filter.skip));
        QStringList ids;
        while (st.executeStep()) ids.append(columnText(st.getColumn(0)));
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
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        auto st = prepare(*db_,
                          "SELECT attributes, EXISTS(SELECT 1 FROM rt_members WHERE "
                          "conversation_id = c.id AND client_id = ?) "
                          "FROM rt_conversations c WHERE id = ?",
                          clientId, conversationId);
        // Only members change a conversation; to anyone else it does not exist.
        if (!st.executeStep() || st.getColumn(1).getInt() == 0) return invalidConversation(conversationId);
        const QString stored = columnText(st.getColumn(0));
        st.reset();  // no snapshot held past the commit
        QJsonObject attributes = fromJson(stored);
        for (auto it = update.begin(); it != update.end(); ++it) {
            if (it.value().isNull() || it.value().isUndefined())
                attributes.remove(it.key());
            else
                attributes.insert(it.key(), it.value());
        }
        if (const Error e = checkAttributes(attributes, stored.toUtf8().size()); e.isError()) return e;
        prepare(*db_, "UPDATE rt_conversations SET attributes = ?, updated_at = ? WHERE id = ?",
                toJson(attributes), now(), conversationId)
            .exec();
        const Error error = loadConversation(conversationId, clientId, out);
        tx.commit();
        return error;
    });
}

Error Store::markAsRead(const QString& conversationId, const QString& clientId) {
    return guarded([&] {
        auto st = prepare(*db_,
                          "UPDATE rt_members SET read_seq = (SELECT COALESCE(MAX(seq), 0) FROM "
                          "rt_messages WHERE conversation_id = ?) "
                          "WHERE conversation_id = ? AND client_id = ?",
                          conversationId, conversationId, clientId);
        if (st.exec() == 0) return invalidConversation(conversationId);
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
        return beyondBound(QStringLiteral("the message's text"), kMaximumTextLength, "characters");
    const QString content = message->storedContent();
    if (content.size() > kMaximumMessageBytes / 3 && content.toUtf8().size() > kMaximumMessageBytes)
        return beyondBound(QStringLiteral("the message"), kMaximumMessageBytes, "bytes");
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        auto member = prepare(*db_,
                              "SELECT EXISTS(SELECT 1 FROM rt_conversations WHERE id = ?), "
                              "EXISTS(SELECT 1 FROM rt_members WHERE conversation_id = ? AND client_id = ?)",
                              conversationId, conversationId, sender);
        member.executeStep();
        const bool isMember = member.getColumn(0).getInt() != 0 && member.getColumn(1).getInt() != 0;
        // Done with before the commit: a statement left mid-step keeps its
        // snapshot past the commit, and no checkpoint then empties the log.
        member.reset();
        // Only members post; to anyone else the conversation does not exist.
        if (!isMember) return invalidConversation(conversationId);
        QString id = message->messageId();
        if (id.isEmpty()) {
            id = QUuid::createUuid().toString(QUuid::Id128);
        } else if (!isValidMessageId(id)) {
            return Error::make(kErrorInvalidArgument, QStringLiteral("invalid message id"));
        } else {
            auto known = prepare(*db_,
                                 QStringLiteral("SELECT %1 FROM rt_messages WHERE id = ?")
                                     .arg(kMessageColumns)
                                     .toStdString(),
                                 id);
            if (known.executeStep()) {
                // The same message again (its first send's answer was lost):
                // nothing new is stored, and the sender gets the stored one.
                Message stored = messageFromRow(known);
                if (stored.conversationId() != conversationId || stored.clientId() != sender)
                    return Error::make(kErrorInvalidArgument,
                                       QStringLiteral("message id %1 is taken").arg(id));
                *message = stored;
                return Error::none();
            }
        }
        const qint64 at = now();
        prepare(*db_,
                "INSERT INTO rt_messages(id, conversation_id, sender, media_type, "
                "content, sent_at, origin_session) VALUES(?, ?, ?, ?, ?, ?, ?)",
                id, conversationId, sender, message->mediaType(), content, at, sessionId)
            .exec();
        const qint64 seq = db_->getLastInsertRowid();
        // The sender has read its own conversation up to here.
        prepare(*db_, "UPDATE rt_members SET read_seq = ? WHERE conversation_id = ? AND client_id = ?",
                seq, conversationId, sender)
            .exec();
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
    return guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::DEFERRED);
        if (!reaches(conversationId, viewer, opened)) return invalidConversation(conversationId);
        qint64 beforeSeq = std::numeric_limits<qint64>::max();
        if (!beforeMessageId.isEmpty()) {
            auto find = prepare(*db_, "SELECT seq FROM rt_messages WHERE id = ? AND conversation_id = ?",
                                beforeMessageId, conversationId);
            if (find.executeStep()) beforeSeq = find.getColumn(0).getInt64();
        }
        const bool byTime = beforeSeq == std::numeric_limits<qint64>::max() && beforeTimestamp > 0;
        auto st = prepare(*db_,
                          QStringLiteral("SELECT %1 FROM rt_messages WHERE conversation_id = ? "
                                         "AND seq < ? AND (? = 0 OR sent_at < ?) "
                                         "ORDER BY seq DESC LIMIT ?")
                              .arg(kMessageColumns)
                              .toStdString(),
                          conversationId, beforeSeq, byTime ? 1 : 0, beforeTimestamp, limit);
        QList<Message> newestFirst;
        while (st.executeStep()) newestFirst.append(messageFromRow(st));
        std::reverse(newestFirst.begin(), newestFirst.end());
        *out = newestFirst;
        tx.commit();
        return Error::none();
    });
}

}  // namespace realtime
