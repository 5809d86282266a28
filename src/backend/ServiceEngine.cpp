#include "backend/ServiceEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>
#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "backend/AccessRules.h"
#include "backend/Codec.h"

namespace backend {

namespace {

constexpr int kKindText = 0;
constexpr int kKindNumber = 1;
constexpr int kKindDate = 2;
constexpr int kKindPointer = 3;
constexpr int kKindOther = 9;

// A value as SQLite compares it.
using SqlValue = std::variant<std::monostate, qint64, double, std::string>;

struct IndexEntry {
    int kind = kKindOther;
    SqlValue value;
};

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
    if (std::holds_alternative<qint64>(value)) statement.bind(index, int64_t(std::get<qint64>(value)));
    else if (std::holds_alternative<double>(value)) statement.bind(index, std::get<double>(value));
    else if (std::holds_alternative<std::string>(value)) statement.bind(index, std::get<std::string>(value));
    else statement.bind(index);
}

std::string utf8(const QString& s) { return s.toStdString(); }
QString qstr(const SQLite::Column& c) { return QString::fromStdString(c.getString()); }

// How a stored JSON value is indexed; nothing for null.
std::optional<IndexEntry> indexEntryFor(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    case QJsonValue::Bool: return IndexEntry{kKindNumber, qint64(v.toBool() ? 1 : 0)};
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.2e18) return IndexEntry{kKindNumber, qint64(v.toInteger())};
        return IndexEntry{kKindNumber, d};
    }
    case QJsonValue::String: return IndexEntry{kKindText, utf8(v.toString())};
    case QJsonValue::Array: return IndexEntry{kKindOther, std::monostate{}};
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        const QString type = o.value("__type").toString();
        if (type == "Pointer")
            return IndexEntry{kKindPointer,
                              utf8(o.value("className").toString() + "/" + o.value("objectId").toString())};
        if (type == "Date") {
            const QDateTime d = Codec::parseIsoDate(o.value("iso").toString());
            return IndexEntry{kKindDate, qint64(d.toMSecsSinceEpoch())};
        }
        return IndexEntry{kKindOther, std::monostate{}};
    }
    }
    return std::nullopt;
}

QString randomHex(int bytes) {
    QByteArray buffer(bytes, '\0');
    randombytes_buf(buffer.data(), size_t(bytes));
    return QString::fromLatin1(buffer.toHex());
}

QString hashWithSalt(const QString& secret, const QByteArray& salt) {
    unsigned char out[32];
    const QByteArray bytes = secret.toUtf8();
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       size_t(salt.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(out), sizeof out).toHex());
}

QString hashToken(const QString& token) { return hashWithSalt(token, QByteArray()); }

bool validPhone(const QString& phone) {
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]{5,20}$"));
    return pattern.match(phone).hasMatch();
}

QJsonObject parseData(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string dumpData(const QJsonObject& data) {
    return QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
}

Error serviceError(const std::exception& e) {
    spdlog::warn("backend service: {}", e.what());
    // A service that cannot be reached in time is, to the person using the
    // app, what a network failure is to a hosted service.
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        switch (sqlite->getErrorCode() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
            return Error::make(Error::NetworkError);
        default:
            break;
        }
    }
    return Error::make(Error::ServiceError);
}

}  // namespace

namespace {

// Prepared statements of the hot paths, kept for the connection's life.
class StatementCache {
public:
    explicit StatementCache(SQLite::Database& db) : db_(db) {}
    SQLite::Database& db() { return db_; }
    // Query shapes are few in practice; a bound keeps odd callers from growing
    // the cache forever. Call only while no statement is in use.
    void trim() {
        if (statements_.size() > 256) statements_.clear();
    }
    SQLite::Statement& get(const char* sql) {
        auto& statement = statements_[sql];
        if (!statement) statement = std::make_unique<SQLite::Statement>(db_, sql);
        return *statement;
    }

private:
    SQLite::Database& db_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};

// One use of a cached statement. Resetting it afterwards matters: a statement
// left mid-step would hold its read snapshot and hide other processes' writes.
class Use {
public:
    Use(StatementCache& cache, const char* sql) : s_(cache.get(sql)) {}
    ~Use() {
        s_.tryReset();
        try {
            s_.clearBindings();
        } catch (...) {
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    SQLite::Statement* operator->() { return &s_; }

private:
    SQLite::Statement& s_;
};

}  // namespace

struct ServiceEngine::Impl {
    std::unique_ptr<SQLite::Database> db;
    std::unique_ptr<StatementCache> cache;
    int depth = 0;  // open transactions; only the outermost begins and commits
};

namespace {

// A write (IMMEDIATE: takes the lock at once, so two processes queue on the
// busy timeout instead of failing on upgrade) or read transaction. Inside
// runInTransaction it joins the outer one.
class Tx {
public:
    Tx(SQLite::Database& db, int& depth, bool write) : db_(db), depth_(depth) {
        if (depth_ == 0) {
            db_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
            owner_ = true;
        }
        ++depth_;
    }
    ~Tx() {
        --depth_;
        if (owner_ && !done_) db_.tryExec("ROLLBACK");
    }
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    void commit() {
        if (owner_ && !done_) db_.exec("COMMIT");
        done_ = true;
    }

private:
    SQLite::Database& db_;
    int& depth_;
    bool owner_ = false;
    bool done_ = false;
};

}  // namespace

Error ServiceEngine::runInTransaction(const std::function<Error()>& body) {
    try {
        Tx tx(*d->db, d->depth, true);
        const Error e = body();
        if (!e) tx.commit();
        return e;
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

ServiceEngine::ServiceEngine(const QString& folder, const Options& options)
    : d(std::make_unique<Impl>()), folder_(folder), options_(options) {}

ServiceEngine::~ServiceEngine() = default;

SQLite::Database& ServiceEngine::database() { return *d->db; }

qint64 ServiceEngine::now() const {
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

bool ServiceEngine::isValidName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString ServiceEngine::newObjectId() { return randomHex(12); }

std::unique_ptr<ServiceEngine> ServiceEngine::open(const QString& folder, Error* error) {
    return open(folder, Options{}, error);
}

std::unique_ptr<ServiceEngine> ServiceEngine::open(const QString& folder, const Options& options,
                                                   Error* error) {
    if (sodium_init() < 0) {
        if (error) *error = Error::make(Error::ServiceError);
        return nullptr;
    }
    if (!QDir().mkpath(folder) || !QDir().mkpath(QDir(folder).filePath("files"))) {
        if (error) *error = Error::make(Error::ServiceError);
        return nullptr;
    }
    std::unique_ptr<ServiceEngine> engine(new ServiceEngine(folder, options));
    try {
        engine->d->db = std::make_unique<SQLite::Database>(
            utf8(QDir(folder).filePath("service.db")), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        auto& db = *engine->d->db;
        // Other processes may hold the write lock for a moment: wait, don't fail.
        db.setBusyTimeout(options.busyTimeoutMs);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec("PRAGMA synchronous=NORMAL");
        db.exec("PRAGMA foreign_keys=ON");
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec(R"sql(
            CREATE TABLE IF NOT EXISTS service (key TEXT PRIMARY KEY, value TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS objects (
                rid INTEGER PRIMARY KEY, class TEXT NOT NULL, id TEXT NOT NULL,
                created INTEGER NOT NULL, updated INTEGER NOT NULL, creator TEXT,
                data TEXT NOT NULL, UNIQUE (class, id));
            CREATE TABLE IF NOT EXISTS idx (
                class TEXT NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, value, id TEXT NOT NULL);
            CREATE INDEX IF NOT EXISTS idx_value ON idx (class, key, kind, value);
            CREATE INDEX IF NOT EXISTS idx_row ON idx (class, id, key);
            CREATE TABLE IF NOT EXISTS credentials (user_id TEXT PRIMARY KEY, password_hash TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS sessions (
                token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, created INTEGER NOT NULL);
            CREATE INDEX IF NOT EXISTS sessions_user ON sessions (user_id);
            CREATE TABLE IF NOT EXISTS sms_codes (
                id INTEGER PRIMARY KEY, phone TEXT NOT NULL, purpose TEXT NOT NULL, user_id TEXT,
                code_hash TEXT NOT NULL, salt BLOB NOT NULL, created INTEGER NOT NULL,
                tries INTEGER NOT NULL DEFAULT 0, used INTEGER NOT NULL DEFAULT 0);
            CREATE INDEX IF NOT EXISTS sms_codes_phone ON sms_codes (phone, purpose);
            CREATE TABLE IF NOT EXISTS sms_outbox (
                id INTEGER PRIMARY KEY, phone TEXT NOT NULL, code TEXT NOT NULL,
                purpose TEXT NOT NULL, sent INTEGER NOT NULL);
            CREATE TABLE IF NOT EXISTS verified_phones (phone TEXT PRIMARY KEY, verified INTEGER NOT NULL);
            CREATE TABLE IF NOT EXISTS files (
                id TEXT PRIMARY KEY, name TEXT, path TEXT NOT NULL, mime TEXT, size INTEGER, created INTEGER);
            CREATE TABLE IF NOT EXISTS push_queue (
                id INTEGER PRIMARY KEY, installation TEXT NOT NULL, payload TEXT NOT NULL,
                created INTEGER NOT NULL);
            CREATE INDEX IF NOT EXISTS push_queue_installation ON push_queue (installation);
        )sql");
        tx.commit();
    } catch (const std::exception& e) {
        if (error) *error = serviceError(e);
        return nullptr;
    }
    engine->d->cache = std::make_unique<StatementCache>(*engine->d->db);
    if (error) *error = {};
    return engine;
}

bool ServiceEngine::isInitialised() {
    try {
        SQLite::Statement q(*d->db, "SELECT 1 FROM service WHERE key = 'applicationId'");
        return q.executeStep();
    } catch (const std::exception& e) {
        serviceError(e);
        return false;
    }
}

Error ServiceEngine::initialise(const QString& applicationId, const QString& clientKey) {
    try {
        Tx tx(*d->db, d->depth, true);
        SQLite::Statement q(*d->db, "INSERT OR REPLACE INTO service (key, value) VALUES (?, ?)");
        q.bind(1, "applicationId");
        q.bind(2, utf8(applicationId));
        q.exec();
        q.reset();
        q.bind(1, "clientKeyHash");
        q.bind(2, utf8(hashToken(clientKey)));
        q.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::checkCredentials(const QString& applicationId, const QString& clientKey) {
    try {
        SQLite::Statement q(*d->db, "SELECT key, value FROM service");
        QString storedId, storedKeyHash;
        while (q.executeStep()) {
            const std::string key = q.getColumn(0).getString();
            if (key == "applicationId") storedId = qstr(q.getColumn(1));
            if (key == "clientKeyHash") storedKeyHash = qstr(q.getColumn(1));
        }
        if (storedId.isEmpty()) return Error::make(Error::NotInitialised);
        if (storedId != applicationId || storedKeyHash != hashToken(clientKey))
            return Error::make(Error::BadCredentials);
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::actorForSession(const QString& sessionToken, Actor* actor) {
    *actor = {};
    if (sessionToken.isEmpty()) return {};
    try {
        Use q(*d->cache, "SELECT user_id FROM sessions WHERE token_hash = ?");
        q->bind(1, utf8(hashToken(sessionToken)));
        if (!q->executeStep()) return Error::make(Error::SessionInvalid);
        *actor = Actor::user(qstr(q->getColumn(0)));
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

// ---------------------------------------------------------------------------
// Records

namespace {

std::optional<StoredRecord> loadRecord(StatementCache& cache, const QString& cls, const QString& id,
                                       QString* creator = nullptr) {
    Use q(cache, "SELECT created, updated, data, creator FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    if (!q->executeStep()) return std::nullopt;
    StoredRecord r{cls, id, q->getColumn(0).getInt64(), q->getColumn(1).getInt64(),
                   parseData(q->getColumn(2).getString())};
    if (creator) *creator = q->getColumn(3).isNull() ? QString() : qstr(q->getColumn(3));
    return r;
}

void writeIndex(StatementCache& cache, const QString& cls, const QString& id, const QString& key,
                const QJsonValue& value) {
    Use del(cache, "DELETE FROM idx WHERE class = ? AND id = ? AND key = ?");
    del->bind(1, utf8(cls));
    del->bind(2, utf8(id));
    del->bind(3, utf8(key));
    del->exec();
    const auto entry = indexEntryFor(value);
    if (!entry) return;
    Use ins(cache, "INSERT INTO idx (class, key, kind, value, id) VALUES (?, ?, ?, ?, ?)");
    ins->bind(1, utf8(cls));
    ins->bind(2, utf8(key));
    ins->bind(3, entry->kind);
    bindValue(*ins.operator->(), 4, entry->value);
    ins->bind(5, utf8(id));
    ins->exec();
}

bool namesValid(const SaveOp& op) {
    if (!ServiceEngine::isValidName(op.className)) return false;
    for (auto it = op.set.begin(); it != op.set.end(); ++it)
        if (!ServiceEngine::isValidName(it.key())) return false;
    for (const QString& key : op.removed)
        if (!ServiceEngine::isValidName(key)) return false;
    return true;
}

const QStringList kReservedKeys = {"objectId", "createdAt", "updatedAt", "className"};

}  // namespace

Error ServiceEngine::save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results) {
    results->clear();
    for (const SaveOp& op : ops) {
        if (!namesValid(op)) return Error::make(Error::InvalidName);
        for (const QString& key : kReservedKeys)
            if (op.set.contains(key) || op.removed.contains(key)) return Error::make(Error::InvalidName);
        if (op.objectId.isEmpty()) return Error::make(Error::ObjectNotFound);
    }
    auto& db = *d->db;
    auto& cache = *d->cache;
    AccessRules rules([&cache](const QString& c, const QString& i) { return loadRecord(cache, c, i); });
    try {
        Tx tx(db, d->depth, true);
        const qint64 t = now();
        QList<SaveResult> done;
        for (const SaveOp& op : ops) {
            QString creator;
            std::optional<StoredRecord> existing = loadRecord(cache, op.className, op.objectId, &creator);
            if (op.isNew && existing) return Error::make(Error::InvalidValue);
            if (!op.isNew && !existing) return Error::make(Error::ObjectNotFound);
            if (op.isNew && op.className == "_user" && actor.kind != Actor::Kind::Service)
                return Error::make(Error::Forbidden);
            if (Error e = rules.checkSave(actor, op, existing, creator)) return e;
            QJsonObject data = existing ? existing->data : QJsonObject();
            for (auto it = op.set.begin(); it != op.set.end(); ++it) data.insert(it.key(), *it);
            for (const QString& key : op.removed) data.remove(key);
            SaveResult r{op.objectId, existing ? existing->createdMs : t, t};
            if (existing) {
                Use u(cache, "UPDATE objects SET updated = ?, data = ? WHERE class = ? AND id = ?");
                u->bind(1, int64_t(t));
                u->bind(2, dumpData(data));
                u->bind(3, utf8(op.className));
                u->bind(4, utf8(op.objectId));
                u->exec();
            } else {
                Use ins(cache,
                    "INSERT INTO objects (class, id, created, updated, creator, data) VALUES (?, ?, ?, ?, ?, ?)");
                ins->bind(1, utf8(op.className));
                ins->bind(2, utf8(op.objectId));
                ins->bind(3, int64_t(t));
                ins->bind(4, int64_t(t));
                if (actor.kind == Actor::Kind::User) ins->bind(5, utf8(actor.userId));
                else ins->bind(5);
                ins->bind(6, dumpData(data));
                ins->exec();
            }
            for (auto it = op.set.begin(); it != op.set.end(); ++it)
                writeIndex(cache, op.className, op.objectId, it.key(), *it);
            for (const QString& key : op.removed)
                writeIndex(cache, op.className, op.objectId, key, QJsonValue::Null);
            done << r;
        }
        tx.commit();
        *results = done;
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::remove(const Actor& actor, const QString& className, const QString& objectId) {
    if (!isValidName(className)) return Error::make(Error::InvalidName);
    auto& db = *d->db;
    auto& cache = *d->cache;
    AccessRules rules([&cache](const QString& c, const QString& i) { return loadRecord(cache, c, i); });
    try {
        Tx tx(db, d->depth, true);
        QString creator;
        const auto existing = loadRecord(cache, className, objectId, &creator);
        if (!existing) return Error::make(Error::ObjectNotFound);
        if (Error e = rules.checkDelete(actor, *existing, creator)) return e;
        for (const char* sql : {"DELETE FROM objects WHERE class = ? AND id = ?",
                                "DELETE FROM idx WHERE class = ? AND id = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, utf8(className));
            q.bind(2, utf8(objectId));
            q.exec();
        }
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::get(const QString& className, const QString& objectId, StoredRecord* record) {
    if (!isValidName(className)) return Error::make(Error::InvalidName);
    try {
        const auto found = loadRecord(*d->cache, className, objectId);
        if (!found) return Error::make(Error::ObjectNotFound);
        *record = *found;
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

namespace {

// Builds the WHERE clause of a query over alias `o`; nested queries get their own alias.
struct SqlBuilder {
    std::vector<SqlValue> binds;
    int aliasCounter = 0;
    Error error;

    static bool comparable(const QJsonValue& value, IndexEntry* entry) {
        const auto e = indexEntryFor(value);
        if (!e || e->kind == kKindOther) return false;
        *entry = *e;
        return true;
    }

    QString conditions(const StoredQuery& q, const QString& alias) {
        if (!ServiceEngine::isValidName(q.className)) {
            error = Error::make(Error::InvalidName);
            return {};
        }
        QStringList parts;
        parts << alias + ".class = ?";
        binds.push_back(utf8(q.className));
        for (const auto& c : q.conditions) {
            if (!ServiceEngine::isValidName(c.key)) {
                error = Error::make(Error::InvalidName);
                return {};
            }
            parts << condition(q.className, c, alias);
            if (error) return {};
        }
        return parts.join(" AND ");
    }

    QString condition(const QString& cls, const StoredQuery::Condition& c, const QString& alias) {
        using Op = StoredQuery::Condition::Op;
        if (c.op == Op::MatchesQuery) {
            if (!c.inner) {
                error = Error::make(Error::InvalidQuery);
                return {};
            }
            const QString inner = QStringLiteral("m%1").arg(++aliasCounter);
            binds.push_back(utf8(cls));
            binds.push_back(utf8(c.key));
            binds.push_back(utf8(c.inner->className + "/"));
            const QString where = conditions(*c.inner, inner);
            return QStringLiteral(
                       "%1.id IN (SELECT id FROM idx WHERE class = ? AND key = ? AND kind = 3 AND value IN "
                       "(SELECT ? || %2.id FROM objects %2 WHERE %3))")
                .arg(alias, inner, where);
        }
        const bool equal = c.op == Op::Equal;
        const bool isNull = c.value.isNull() || c.value.isUndefined();
        // The record's own values live in `objects`.
        if (c.key == "objectId" || c.key == "createdAt" || c.key == "updatedAt") {
            const QString column = c.key == "objectId" ? "id" : c.key == "createdAt" ? "created" : "updated";
            if (isNull) return equal ? "0" : "1";
            SqlValue v;
            if (c.key == "objectId") {
                if (!c.value.isString()) return equal ? "0" : "1";
                v = utf8(c.value.toString());
            } else {
                IndexEntry e;
                if (!comparable(c.value, &e) || e.kind != kKindDate) return equal ? "0" : "1";
                v = e.value;
            }
            binds.push_back(v);
            return QStringLiteral("%1.%2 %3 ?").arg(alias, column, equal ? "=" : "!=");
        }
        binds.push_back(utf8(cls));
        binds.push_back(utf8(c.key));
        if (isNull) {
            return QStringLiteral("%1.id %2 IN (SELECT id FROM idx WHERE class = ? AND key = ?)")
                .arg(alias, equal ? "NOT" : "");
        }
        IndexEntry e;
        if (!comparable(c.value, &e)) {
            error = Error::make(Error::InvalidQuery);
            return {};
        }
        binds.push_back(qint64(e.kind));
        binds.push_back(e.value);
        return QStringLiteral(
                   "%1.id %2 IN (SELECT id FROM idx WHERE class = ? AND key = ? AND kind = ? AND value = ?)")
            .arg(alias, equal ? "" : "NOT");
    }

    QString orderBy(const StoredQuery& q) {
        QStringList parts;
        for (const auto& o : q.order) {
            const QString dir = o.descending ? "DESC" : "ASC";
            if (o.key == "createdAt") parts << "o.created " + dir;
            else if (o.key == "updatedAt") parts << "o.updated " + dir;
            else if (o.key == "objectId") parts << "o.id " + dir;
            else if (ServiceEngine::isValidName(o.key)) {
                parts << "(SELECT value FROM idx WHERE class = o.class AND id = o.id AND key = ? AND kind < 9) " + dir;
                binds.push_back(utf8(o.key));
            } else {
                error = Error::make(Error::InvalidName);
            }
        }
        parts << "o.rid ASC";
        return parts.join(", ");
    }
};

void collectPointers(const QJsonValue& value, QHash<QString, QSet<QString>>* targets) {
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) collectPointers(v, targets);
        return;
    }
    const QJsonObject o = value.toObject();
    if (o.value("__type") == "Pointer" && !o.value("objectId").toString().isEmpty())
        (*targets)[o.value("className").toString()].insert(o.value("objectId").toString());
}

}  // namespace

Error ServiceEngine::find(const StoredQuery& query, QueryResult* result) {
    *result = {};
    SqlBuilder b;
    const QString where = b.conditions(query, "o");
    const QString order = b.orderBy(query);
    if (b.error) return b.error;
    for (const QString& path : query.includes)
        for (const QString& part : path.split('.'))
            if (!isValidName(part)) return Error::make(Error::InvalidName);
    const int limit = std::clamp(query.limit, 0, StoredQuery::kMaximumLimit);
    const int skip = std::max(0, query.skip);
    const QString sql = QStringLiteral(
                            "SELECT o.id, o.created, o.updated, o.data FROM objects o WHERE %1 "
                            "ORDER BY %2 LIMIT ? OFFSET ?")
                            .arg(where, order);
    b.binds.push_back(qint64(limit));
    b.binds.push_back(qint64(skip));
    auto& db = *d->db;
    try {
        d->cache->trim();
        // Rows and their includes come from one state; a lone statement is one already.
        std::optional<Tx> tx;
        if (!query.includes.isEmpty()) tx.emplace(db, d->depth, false);
        {
            // Queries of one shape repeat (only their values differ): keep them prepared.
            Use q(*d->cache, utf8(sql).c_str());
            for (size_t i = 0; i < b.binds.size(); ++i) bindValue(*q.operator->(), int(i + 1), b.binds[i]);
            while (q->executeStep())
                result->rows << StoredRecord{query.className, qstr(q->getColumn(0)), q->getColumn(1).getInt64(),
                                             q->getColumn(2).getInt64(), parseData(q->getColumn(3).getString())};
        }
        // Includes: walk each dotted path level by level; one statement per class and level.
        for (const QString& path : query.includes) {
            QList<StoredRecord> level = result->rows;
            for (const QString& key : path.split('.')) {
                QHash<QString, QSet<QString>> targets;
                for (const StoredRecord& r : level) collectPointers(r.data.value(key), &targets);
                QList<StoredRecord> next;
                for (auto it = targets.begin(); it != targets.end(); ++it) {
                    if (!isValidName(it.key())) continue;
                    QJsonArray ids;
                    for (const QString& id : *it) ids.append(id);
                    SQLite::Statement fetch(db,
                        "SELECT id, created, updated, data FROM objects WHERE class = ? AND id IN "
                        "(SELECT value FROM json_each(?))");
                    fetch.bind(1, utf8(it.key()));
                    fetch.bind(2, QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
                    while (fetch.executeStep()) {
                        StoredRecord r{it.key(), qstr(fetch.getColumn(0)), fetch.getColumn(1).getInt64(),
                                       fetch.getColumn(2).getInt64(), parseData(fetch.getColumn(3).getString())};
                        result->included.insert(r.className + "/" + r.objectId, r);
                        next << r;
                    }
                }
                level = next;
            }
        }
        if (tx) tx->commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

// ---------------------------------------------------------------------------
// Users

namespace {

std::optional<StoredRecord> userByKey(StatementCache& cache, const char* key, const QString& value) {
    SQLite::Statement q(cache.db(), "SELECT id FROM idx WHERE class = '_user' AND key = ? AND kind = 0 AND value = ? LIMIT 1");
    q.bind(1, key);
    q.bind(2, utf8(value));
    if (!q.executeStep()) return std::nullopt;
    const QString id = qstr(q.getColumn(0));
    q.reset();
    return loadRecord(cache, "_user", id);
}

}  // namespace

namespace {

QString hashPassword(const QString& password, bool fast) {
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = password.toUtf8();
    const auto ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, bytes.constData(), size_t(bytes.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool checkPassword(const QString& hash, const QString& password) {
    const QByteArray bytes = password.toUtf8();
    const QByteArray stored = hash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

QString newSession(SQLite::Database& db, const QString& userId, qint64 t) {
    const QString token = randomHex(32);
    SQLite::Statement q(db, "INSERT INTO sessions (token_hash, user_id, created) VALUES (?, ?, ?)");
    q.bind(1, utf8(hashToken(token)));
    q.bind(2, utf8(userId));
    q.bind(3, int64_t(t));
    q.exec();
    return token;
}

void insertUser(StatementCache& cache, const QString& id, const QJsonObject& data, qint64 t,
                const QString& passwordHash) {
    SQLite::Statement ins(cache.db(),
        "INSERT INTO objects (class, id, created, updated, creator, data) VALUES ('_user', ?, ?, ?, ?, ?)");
    ins.bind(1, utf8(id));
    ins.bind(2, int64_t(t));
    ins.bind(3, int64_t(t));
    ins.bind(4, utf8(id));
    ins.bind(5, dumpData(data));
    ins.exec();
    for (auto it = data.begin(); it != data.end(); ++it) writeIndex(cache, "_user", id, it.key(), *it);
    SQLite::Statement cred(cache.db(), "INSERT INTO credentials (user_id, password_hash) VALUES (?, ?)");
    cred.bind(1, utf8(id));
    cred.bind(2, utf8(passwordHash));
    cred.exec();
}

}  // namespace

Error ServiceEngine::signUp(const QString& username, const QString& password,
                            const QString& mobilePhoneNumber, const QJsonObject& otherFields,
                            SessionResult* result) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    if (!validPhone(mobilePhoneNumber)) return Error::make(Error::InvalidMobile);
    for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
        if (!isValidName(it.key())) return Error::make(Error::InvalidName);
    // Hash before taking the write lock: it is the slow part.
    const QString hash = hashPassword(password, options_.fastPasswordHashing);
    if (hash.isEmpty()) return Error::make(Error::ServiceError);
    auto& db = *d->db;
    try {
        Tx tx(db, d->depth, true);
        const qint64 t = now();
        SQLite::Statement v(db, "SELECT verified FROM verified_phones WHERE phone = ?");
        v.bind(1, utf8(mobilePhoneNumber));
        if (!v.executeStep() || t - v.getColumn(0).getInt64() > kVerificationWindowMs)
            return Error::make(Error::MobileNotVerified);
        v.reset();
        if (userByKey(*d->cache, "username", username)) return Error::make(Error::UsernameTaken);
        if (userByKey(*d->cache, "mobilePhoneNumber", mobilePhoneNumber)) return Error::make(Error::MobileTaken);
        QJsonObject data;
        for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
            if (!QStringList{"password", "sessionToken", "objectId", "createdAt", "updatedAt"}.contains(it.key()))
                data.insert(it.key(), *it);
        data.insert("username", username);
        data.insert("mobilePhoneNumber", mobilePhoneNumber);
        data.insert("mobilePhoneVerified", true);
        const QString id = newObjectId();
        insertUser(*d->cache, id, data, t, hash);
        // A verification signs up one account only.
        SQLite::Statement consume(db, "DELETE FROM verified_phones WHERE phone = ?");
        consume.bind(1, utf8(mobilePhoneNumber));
        consume.exec();
        result->sessionToken = newSession(db, id, t);
        result->user = StoredRecord{"_user", id, t, t, data};
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::createUserAsService(const QString& username, const QString& password,
                                         const QString& mobilePhoneNumber, StoredRecord* user) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    const QString hash = hashPassword(password, options_.fastPasswordHashing);
    auto& db = *d->db;
    try {
        Tx tx(db, d->depth, true);
        if (userByKey(*d->cache, "username", username)) return Error::make(Error::UsernameTaken);
        const qint64 t = now();
        QJsonObject data{{"username", username}, {"mobilePhoneNumber", mobilePhoneNumber},
                         {"mobilePhoneVerified", true}};
        const QString id = newObjectId();
        insertUser(*d->cache, id, data, t, hash);
        tx.commit();
        if (user) *user = StoredRecord{"_user", id, t, t, data};
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::logIn(const QString& username, const QString& password, SessionResult* result) {
    if (username.isEmpty()) return Error::make(Error::EmptyUsername);
    if (password.isEmpty()) return Error::make(Error::EmptyPassword);
    auto& db = *d->db;
    try {
        const auto user = userByKey(*d->cache, "username", username);
        if (!user) return Error::make(Error::NoSuchUser);
        SQLite::Statement q(db, "SELECT password_hash FROM credentials WHERE user_id = ?");
        q.bind(1, utf8(user->objectId));
        if (!q.executeStep() || !checkPassword(qstr(q.getColumn(0)), password))
            return Error::make(Error::WrongPassword);
        q.reset();
        Tx tx(db, d->depth, true);
        result->sessionToken = newSession(db, user->objectId, now());
        result->user = *user;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::logOut(const QString& sessionToken) {
    try {
        SQLite::Statement q(*d->db, "DELETE FROM sessions WHERE token_hash = ?");
        q.bind(1, utf8(hashToken(sessionToken)));
        q.exec();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

namespace {

// Sends a new code of `purpose` to `phone`: older codes of that purpose die.
Error sendCode(SQLite::Database& db, const QString& phone, const char* purpose, const QString& userId,
               qint64 t) {
    SQLite::Statement gap(db, "SELECT MAX(sent) FROM sms_outbox WHERE phone = ?");
    gap.bind(1, utf8(phone));
    if (gap.executeStep() && !gap.getColumn(0).isNull() &&
        t - gap.getColumn(0).getInt64() < ServiceEngine::kResendGapMs)
        return Error::make(Error::SendTooOften);
    gap.reset();
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    QByteArray salt(16, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    SQLite::Statement old(db, "UPDATE sms_codes SET used = 1 WHERE phone = ? AND purpose = ?");
    old.bind(1, utf8(phone));
    old.bind(2, purpose);
    old.exec();
    SQLite::Statement ins(db,
        "INSERT INTO sms_codes (phone, purpose, user_id, code_hash, salt, created) VALUES (?, ?, ?, ?, ?, ?)");
    ins.bind(1, utf8(phone));
    ins.bind(2, purpose);
    if (userId.isEmpty()) ins.bind(3);
    else ins.bind(3, utf8(userId));
    ins.bind(4, utf8(hashWithSalt(code, salt)));
    ins.bind(5, salt.constData(), int(salt.size()));
    ins.bind(6, int64_t(t));
    ins.exec();
    // The outbox is the stand-in's SMS gateway: what it holds is what the phone receives.
    SQLite::Statement out(db, "INSERT INTO sms_outbox (phone, code, purpose, sent) VALUES (?, ?, ?, ?)");
    out.bind(1, utf8(phone));
    out.bind(2, utf8(code));
    out.bind(3, purpose);
    out.bind(4, int64_t(t));
    out.exec();
    return {};
}

struct CodeRow {
    qint64 id;
    QString userId;
    QString hash;
    QByteArray salt;
    int tries;
};

}  // namespace

Error ServiceEngine::requestSmsCode(const QString& phone) {
    if (!validPhone(phone)) return Error::make(Error::InvalidMobile);
    try {
        Tx tx(*d->db, d->depth, true);
        if (Error e = sendCode(*d->db, phone, "verify", {}, now())) return e;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::requestPasswordReset(const QString& phone) {
    if (!validPhone(phone)) return Error::make(Error::InvalidMobile);
    auto& db = *d->db;
    try {
        Tx tx(db, d->depth, true);
        const auto user = userByKey(*d->cache, "mobilePhoneNumber", phone);
        if (!user) return Error::make(Error::NoSuchUser);
        if (Error e = sendCode(db, phone, "reset", user->objectId, now())) return e;
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::verifySmsCode(const QString& phone, const QString& code) {
    auto& db = *d->db;
    try {
        Tx tx(db, d->depth, true);
        const qint64 t = now();
        SQLite::Statement q(db,
            "SELECT id, code_hash, salt, tries FROM sms_codes WHERE phone = ? AND purpose = 'verify' "
            "AND used = 0 AND created >= ? ORDER BY id DESC LIMIT 1");
        q.bind(1, utf8(phone));
        q.bind(2, int64_t(t - kCodeLifetimeMs));
        if (!q.executeStep()) return Error::make(Error::CodeWrongOrExpired);
        const qint64 id = q.getColumn(0).getInt64();
        const QString hash = qstr(q.getColumn(1));
        const QByteArray salt(static_cast<const char*>(q.getColumn(2).getBlob()), q.getColumn(2).getBytes());
        const int tries = q.getColumn(3).getInt();
        q.reset();
        if (tries >= kMaximumCodeTries) return Error::make(Error::TooManyTries);
        if (hashWithSalt(code, salt) != hash) {
            SQLite::Statement u(db, "UPDATE sms_codes SET tries = tries + 1 WHERE id = ?");
            u.bind(1, int64_t(id));
            u.exec();
            tx.commit();
            return Error::make(tries + 1 >= kMaximumCodeTries ? Error::TooManyTries
                                                             : Error::CodeWrongOrExpired);
        }
        SQLite::Statement used(db, "UPDATE sms_codes SET used = 1 WHERE id = ?");
        used.bind(1, int64_t(id));
        used.exec();
        SQLite::Statement v(db, "INSERT OR REPLACE INTO verified_phones (phone, verified) VALUES (?, ?)");
        v.bind(1, utf8(phone));
        v.bind(2, int64_t(t));
        v.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::resetPassword(const QString& code, const QString& newPassword,
                                   const QString& phoneHint) {
    if (newPassword.isEmpty()) return Error::make(Error::EmptyPassword);
    const QString hash = hashPassword(newPassword, options_.fastPasswordHashing);
    if (hash.isEmpty()) return Error::make(Error::ServiceError);
    auto& db = *d->db;
    try {
        Tx tx(db, d->depth, true);
        const qint64 t = now();
        SQLite::Statement q(db, phoneHint.isEmpty()
            ? "SELECT id, user_id, code_hash, salt, tries FROM sms_codes WHERE purpose = 'reset' "
              "AND used = 0 AND created >= ?"
            : "SELECT id, user_id, code_hash, salt, tries FROM sms_codes WHERE purpose = 'reset' "
              "AND used = 0 AND created >= ? AND phone = ?");
        q.bind(1, int64_t(t - kCodeLifetimeMs));
        if (!phoneHint.isEmpty()) q.bind(2, utf8(phoneHint));
        QList<CodeRow> candidates;
        while (q.executeStep())
            candidates << CodeRow{q.getColumn(0).getInt64(), qstr(q.getColumn(1)), qstr(q.getColumn(2)),
                                  QByteArray(static_cast<const char*>(q.getColumn(3).getBlob()),
                                             q.getColumn(3).getBytes()),
                                  q.getColumn(4).getInt()};
        q.reset();
        bool anyLive = false;
        for (const CodeRow& c : candidates) {
            if (c.tries >= kMaximumCodeTries) continue;
            anyLive = true;
            if (hashWithSalt(code, c.salt) != c.hash) continue;
            SQLite::Statement u(db, "UPDATE credentials SET password_hash = ? WHERE user_id = ?");
            u.bind(1, utf8(hash));
            u.bind(2, utf8(c.userId));
            u.exec();
            // A new password ends every session of the account.
            SQLite::Statement s(db, "DELETE FROM sessions WHERE user_id = ?");
            s.bind(1, utf8(c.userId));
            s.exec();
            SQLite::Statement used(db, "UPDATE sms_codes SET used = 1 WHERE purpose = 'reset' AND user_id = ?");
            used.bind(1, utf8(c.userId));
            used.exec();
            tx.commit();
            return {};
        }
        // A wrong code counts against every code it could have been meant for.
        bool exhausted = false;
        for (const CodeRow& c : candidates) {
            if (c.tries >= kMaximumCodeTries) {
                exhausted = true;
                continue;
            }
            SQLite::Statement u(db, "UPDATE sms_codes SET tries = tries + 1 WHERE id = ?");
            u.bind(1, int64_t(c.id));
            u.exec();
            if (c.tries + 1 >= kMaximumCodeTries) exhausted = true;
        }
        tx.commit();
        if (!candidates.isEmpty() && (exhausted || !anyLive)) return Error::make(Error::TooManyTries);
        return Error::make(Error::CodeWrongOrExpired);
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

QList<SmsMessage> ServiceEngine::smsOutbox(const QString& phone) {
    QList<SmsMessage> out;
    try {
        SQLite::Statement q(*d->db, phone.isEmpty()
            ? "SELECT phone, code, purpose, sent FROM sms_outbox ORDER BY id"
            : "SELECT phone, code, purpose, sent FROM sms_outbox WHERE phone = ? ORDER BY id");
        if (!phone.isEmpty()) q.bind(1, utf8(phone));
        while (q.executeStep())
            out << SmsMessage{qstr(q.getColumn(0)), qstr(q.getColumn(1)), qstr(q.getColumn(2)),
                              q.getColumn(3).getInt64()};
    } catch (const std::exception& e) {
        serviceError(e);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Files

Error ServiceEngine::saveFile(const QByteArray& data, const QString& name, StoredFile* file) {
    const QString id = newObjectId();
    const QMimeType mime = name.isEmpty() ? QMimeDatabase().mimeTypeForData(data)
                                          : QMimeDatabase().mimeTypeForFileNameAndData(name, data);
    // The stored name is ours alone: the given name never becomes a path.
    QString suffix = QFileInfo(name).suffix();
    static const QRegularExpression safeSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (!safeSuffix.match(suffix).hasMatch()) suffix = mime.preferredSuffix();
    const QString fileName = suffix.isEmpty() ? id : id + "." + suffix;
    const QString path = QDir(folder_).filePath("files/" + fileName);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        return Error::make(Error::FileFailed);
    try {
        SQLite::Statement q(*d->db,
            "INSERT INTO files (id, name, path, mime, size, created) VALUES (?, ?, ?, ?, ?, ?)");
        q.bind(1, utf8(id));
        q.bind(2, utf8(name));
        q.bind(3, utf8("files/" + fileName));
        q.bind(4, utf8(mime.name()));
        q.bind(5, int64_t(data.size()));
        q.bind(6, int64_t(now()));
        q.exec();
    } catch (const std::exception& e) {
        QFile::remove(path);
        return serviceError(e);
    }
    *file = StoredFile{id, name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(),
                       mime.name()};
    return {};
}

// ---------------------------------------------------------------------------
// Push queue

Error ServiceEngine::enqueuePush(const QString& installationId, const QVariantMap& payload) {
    try {
        SQLite::Statement q(*d->db, "INSERT INTO push_queue (installation, payload, created) VALUES (?, ?, ?)");
        q.bind(1, utf8(installationId));
        q.bind(2, QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact).toStdString());
        q.bind(3, int64_t(now()));
        q.exec();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

Error ServiceEngine::takePushes(const QString& installationId, QList<PushMessage>* messages) {
    messages->clear();
    auto& db = *d->db;
    try {
        // Cheap when empty: the poll runs every second.
        SQLite::Statement peek(db, "SELECT 1 FROM push_queue WHERE installation = ? LIMIT 1");
        peek.bind(1, utf8(installationId));
        if (!peek.executeStep()) return {};
        peek.reset();
        Tx tx(db, d->depth, true);
        SQLite::Statement q(db, "SELECT id, payload FROM push_queue WHERE installation = ? ORDER BY id");
        q.bind(1, utf8(installationId));
        while (q.executeStep())
            *messages << PushMessage{q.getColumn(0).getInt64(), installationId,
                                     parseData(q.getColumn(1).getString()).toVariantMap()};
        SQLite::Statement del(db, "DELETE FROM push_queue WHERE installation = ?");
        del.bind(1, utf8(installationId));
        del.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return serviceError(e);
    }
}

}  // namespace backend
