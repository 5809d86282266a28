#pragma once

// The service's one SQLite connection and what every part of the service
// shares over it: prepared statements, transactions, records and their index
// rows, the stored JSON form, hashes and random ids, and the mapping of
// storage failures to errors.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"

namespace SQLite {
class Column;
class Database;
class Statement;
}  // namespace SQLite

namespace backend {

class ServiceStorage {
public:
    // How an `idx` row's value compares.
    static constexpr int kKindText = 0;
    static constexpr int kKindNumber = 1;
    static constexpr int kKindDate = 2;
    static constexpr int kKindPointer = 3;
    static constexpr int kKindOther = 9;

    // A value as SQLite compares it.
    using SqlValue = std::variant<std::monostate, qint64, double, std::string>;
    struct IndexEntry {
        int kind = kKindOther;
        SqlValue value;
    };

    // One use of a cached statement. Resetting it afterwards matters: a
    // statement left mid-step would hold its read snapshot and hide other
    // processes' writes.
    class Use {
    public:
        Use(ServiceStorage& storage, const char* sql);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        SQLite::Statement* operator->() { return &s_; }
        SQLite::Statement& operator*() { return s_; }

    private:
        SQLite::Statement& s_;
    };

    // A write (IMMEDIATE: takes the lock at once, so two processes queue on
    // the busy timeout instead of failing on upgrade) or read transaction.
    // Inside an outer one it joins it: only the outermost begins and commits.
    class Transaction {
    public:
        Transaction(ServiceStorage& storage, bool write);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        ServiceStorage& storage_;
        bool owner_ = false;
        bool done_ = false;
    };

    ServiceStorage(std::unique_ptr<SQLite::Database> db, std::function<qint64()> clock);
    ~ServiceStorage();

    SQLite::Database& db() { return *db_; }
    qint64 now() const;

    // Query shapes are few in practice; a bound keeps odd callers from growing
    // the cache forever. Call only while no statement is in use.
    void trimCache();

    // The tables of records and their index.
    static void createSchema(SQLite::Database& db);

    std::optional<StoredRecord> loadRecord(const QString& className, const QString& objectId,
                                           QString* creator = nullptr);
    // Replaces the index row of one key (null removes it).
    void writeIndex(const QString& className, const QString& objectId, const QString& key,
                    const QJsonValue& value);

    // Appends `value` to the array under `key` of one record, in place, unless
    // an equal element is already there (then nothing changes). The record's
    // other fields are not parsed or rewritten here, so a long array does not
    // make each append dearer on our side. Returns false when the record is
    // missing or `key` holds no array.
    bool appendToArray(const QString& className, const QString& objectId, const QString& key,
                       const QJsonValue& value, bool* appended);

    // One field of a record without parsing the others; nothing when the
    // record is missing, null when it lacks the field.
    std::optional<QJsonValue> loadField(const QString& className, const QString& objectId, const QString& key);

    // How a stored JSON value is indexed; nothing for null.
    static std::optional<IndexEntry> indexEntryFor(const QJsonValue& value);
    static void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);

    static std::string utf8(const QString& s) { return s.toStdString(); }
    static QString text(const SQLite::Column& column);
    static QJsonObject parseData(const std::string& text);
    static std::string dumpData(const QJsonObject& data);

    static QString randomHex(int bytes);
    static QString hashWithSalt(const QString& secret, const QByteArray& salt);
    static QString hashToken(const QString& token) { return hashWithSalt(token, QByteArray()); }

    // Logs a storage failure and maps it to what the caller is told.
    static Error serviceError(const std::exception& e);

private:
    SQLite::Statement& cached(const char* sql);

    std::unique_ptr<SQLite::Database> db_;
    std::function<qint64()> clock_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    int depth_ = 0;  // open transactions
};

}  // namespace backend
