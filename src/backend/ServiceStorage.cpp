#include "backend/ServiceStorage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>
#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include <cmath>

#include "backend/Codec.h"

namespace backend {

ServiceStorage::Use::Use(ServiceStorage& storage, const char* sql) : s_(storage.cached(sql)) {}

ServiceStorage::Use::~Use() {
    s_.tryReset();
    try {
        s_.clearBindings();
    } catch (...) {
    }
}

ServiceStorage::Transaction::Transaction(ServiceStorage& storage, bool write) : storage_(storage) {
    if (storage_.depth_ == 0) {
        storage_.db().exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        owner_ = true;
    }
    ++storage_.depth_;
}

ServiceStorage::Transaction::~Transaction() {
    --storage_.depth_;
    if (owner_ && !done_) storage_.db().tryExec("ROLLBACK");
}

void ServiceStorage::Transaction::commit() {
    if (owner_ && !done_) storage_.db().exec("COMMIT");
    done_ = true;
}

ServiceStorage::ServiceStorage(std::unique_ptr<SQLite::Database> db, std::function<qint64()> clock)
    : db_(std::move(db)), clock_(std::move(clock)) {}

ServiceStorage::~ServiceStorage() = default;

qint64 ServiceStorage::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

SQLite::Statement& ServiceStorage::cached(const char* sql) {
    auto& statement = statements_[sql];
    if (!statement) statement = std::make_unique<SQLite::Statement>(*db_, sql);
    return *statement;
}

void ServiceStorage::trimCache() {
    if (statements_.size() > 256) statements_.clear();
}

void ServiceStorage::createSchema(SQLite::Database& db) {
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS objects (
            rid INTEGER PRIMARY KEY, class TEXT NOT NULL, id TEXT NOT NULL,
            created INTEGER NOT NULL, updated INTEGER NOT NULL, creator TEXT,
            data TEXT NOT NULL, UNIQUE (class, id));
        CREATE TABLE IF NOT EXISTS idx (
            class TEXT NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, value, id TEXT NOT NULL);
        CREATE INDEX IF NOT EXISTS idx_value ON idx (class, key, kind, value);
        CREATE INDEX IF NOT EXISTS idx_row ON idx (class, id, key);
    )sql");
}

std::optional<StoredRecord> ServiceStorage::loadRecord(const QString& cls, const QString& id,
                                                       QString* creator) {
    Use q(*this, "SELECT created, updated, data, creator FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    if (!q->executeStep()) return std::nullopt;
    StoredRecord r{cls, id, q->getColumn(0).getInt64(), q->getColumn(1).getInt64(),
                   parseData(q->getColumn(2).getString())};
    if (creator) *creator = q->getColumn(3).isNull() ? QString() : text(q->getColumn(3));
    return r;
}

bool ServiceStorage::appendToArray(const QString& cls, const QString& id, const QString& key,
                                   const QJsonValue& value, bool* appended) {
    *appended = false;
    const QString path = QStringLiteral("$.\"%1\"").arg(key);
    const std::string element = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    {
        // The element goes in as an array of one so that scalars and objects bind alike.
        Use u(*this, "UPDATE objects SET updated = ?, data = json_insert(data, ? || '[#]', json(?) -> 0) "
                     "WHERE class = ? AND id = ? AND json_type(data, ?) = 'array' AND NOT EXISTS "
                     "(SELECT 1 FROM json_each(objects.data, ?) WHERE json_quote(value) = json(?) -> 0)");
        u->bind(1, int64_t(now()));
        u->bind(2, utf8(path));
        u->bind(3, element);
        u->bind(4, utf8(cls));
        u->bind(5, utf8(id));
        u->bind(6, utf8(path));
        u->bind(7, utf8(path));
        u->bind(8, element);
        *appended = u->exec() == 1;
    }
    if (*appended) return true;
    Use q(*this, "SELECT 1 FROM objects WHERE class = ? AND id = ? AND json_type(data, ?) = 'array'");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    q->bind(3, utf8(path));
    return q->executeStep();
}

std::optional<QJsonValue> ServiceStorage::loadField(const QString& cls, const QString& id, const QString& key) {
    Use q(*this, "SELECT json_array(json_extract(data, ?)) FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(QStringLiteral("$.\"%1\"").arg(key)));
    q->bind(2, utf8(cls));
    q->bind(3, utf8(id));
    if (!q->executeStep()) return std::nullopt;
    return QJsonDocument::fromJson(QByteArray::fromStdString(q->getColumn(0).getString())).array().at(0);
}

void ServiceStorage::writeIndex(const QString& cls, const QString& id, const QString& key,
                                const QJsonValue& value) {
    Use del(*this, "DELETE FROM idx WHERE class = ? AND id = ? AND key = ?");
    del->bind(1, utf8(cls));
    del->bind(2, utf8(id));
    del->bind(3, utf8(key));
    del->exec();
    const auto entry = indexEntryFor(value);
    if (!entry) return;
    Use ins(*this, "INSERT INTO idx (class, key, kind, value, id) VALUES (?, ?, ?, ?, ?)");
    ins->bind(1, utf8(cls));
    ins->bind(2, utf8(key));
    ins->bind(3, entry->kind);
    bindValue(*ins, 4, entry->value);
    ins->bind(5, utf8(id));
    ins->exec();
}

std::optional<ServiceStorage::IndexEntry> ServiceStorage::indexEntryFor(const QJsonValue& v) {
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

void ServiceStorage::bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
    if (std::holds_alternative<qint64>(value)) statement.bind(index, int64_t(std::get<qint64>(value)));
    else if (std::holds_alternative<double>(value)) statement.bind(index, std::get<double>(value));
    else if (std::holds_alternative<std::string>(value)) statement.bind(index, std::get<std::string>(value));
    else statement.bind(index);
}

QString ServiceStorage::text(const SQLite::Column& c) { return QString::fromStdString(c.getString()); }

QJsonObject ServiceStorage::parseData(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string ServiceStorage::dumpData(const QJsonObject& data) {
    return QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
}

QString ServiceStorage::randomHex(int bytes) {
    QByteArray buffer(bytes, '\0');
    randombytes_buf(buffer.data(), size_t(bytes));
    return QString::fromLatin1(buffer.toHex());
}

QString ServiceStorage::hashWithSalt(const QString& secret, const QByteArray& salt) {
    unsigned char out[32];
    const QByteArray bytes = secret.toUtf8();
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       size_t(salt.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(out), sizeof out).toHex());
}

Error ServiceStorage::serviceError(const std::exception& e) {
    spdlog::warn("backend service: {}", e.what());
    // A service that cannot be reached in time is, to the person using the
    // app, what a network failure is to a hosted service. The operator is told
    // what really happened.
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        const char* what = "the service's store failed";
        Error::Code code = Error::ServiceError;
        switch (sqlite->getErrorCode() & 0xff) {
        case SQLITE_FULL: what = "the disk is full"; code = Error::NetworkError; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            what = "another process held the service's write lock too long";
            code = Error::NetworkError;
            break;
        case SQLITE_IOERR: what = "reading or writing service.db failed"; code = Error::NetworkError; break;
        case SQLITE_CANTOPEN: what = "service.db cannot be opened"; code = Error::NetworkError; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: what = "service.db is damaged or not a service database"; break;
        case SQLITE_READONLY:
        case SQLITE_PERM: what = "service.db may not be written here"; break;
        default: break;
        }
        Error error = Error::make(code);
        error.cause = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), QString::fromUtf8(e.what()));
        return error;
    }
    Error error = Error::make(Error::ServiceError);
    error.cause = QString::fromUtf8(e.what());
    return error;
}

}  // namespace backend
