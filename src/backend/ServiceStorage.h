#pragma once

// The service's one SQLite connection and what every part of the service
// shares over it: prepared statements, transactions, records and their index
// rows, the stored JSON form, hashes and random ids, and the mapping of
// storage failures to errors.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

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
        // Whether this one began the transaction (and its snapshot).
        bool ownsSnapshot() const { return owner_; }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        ServiceStorage& storage_;
        bool owner_ = false;
        bool done_ = false;
    };

    // Arrays kept apart, by class: see `list_items` in createSchema.
    using ListKeys = QHash<QString, QStringList>;

    ServiceStorage(std::unique_ptr<SQLite::Database> db, std::function<qint64()> clock, ListKeys listsApart = {});
    ~ServiceStorage();

    SQLite::Database& db() { return *db_; }
    qint64 now() const;

    // Query shapes are few in practice; a bound keeps odd callers from growing
    // the cache forever. Call only while no statement is in use.
    void trimCache();

    // The tables of records and their index.
    static void createSchema(SQLite::Database& db);
    // A folder last written before arrays were kept apart, opened for reading
    // only (its schema cannot be brought up to date): its rows read as rows
    // without lists.
    static void readOldSchema(SQLite::Database& db);

    // `lists`: the keys whose arrays the record keeps apart.
    std::optional<StoredRecord> loadRecord(const QString& className, const QString& objectId,
                                           QString* creator = nullptr, QStringList* lists = nullptr);
    // A record's fields from its row: `data` with its arrays kept apart put
    // back in order. `lists` is the row's `lists` column.
    QJsonObject recordData(const QString& className, const QString& objectId, const SQLite::Column& data,
                           const SQLite::Column& lists);
    // Writes a record's row. `listsBefore` are the keys its stored row keeps
    // apart; `changed` the keys this write sets or removes (ignored for a new
    // record). A list kept apart and not changed is left as it stands, however
    // long; a changed array of a key kept apart is stored element by element.
    void insertRecord(const QString& className, const QString& objectId, QJsonObject data, qint64 time,
                      const QString& creator);
    void updateRecord(const QString& className, const QString& objectId, QJsonObject data,
                      const QStringList& listsBefore, const QSet<QString>& changed, qint64 time);
    // Drops a deleted record's rows of lists.
    void removeLists(const QString& className, const QString& objectId);
    // Moves the arrays of the keys named at construction out of every row
    // still holding them, once: what an older folder needs on its first open.
    void moveListsApart();
    // Replaces the index row of one key (null removes it).
    void writeIndex(const QString& className, const QString& objectId, const QString& key,
                    const QJsonValue& value);

    // Appends `value` to the array under `key` of one record unless an equal
    // element is already there (then nothing changes). The array is kept
    // apart from then on (moved there on its first append when the row still
    // holds it), so an append is one insert whatever the array's length.
    // Returns false when the record is missing or `key` holds no array.
    bool appendToArray(const QString& className, const QString& objectId, const QString& key,
                       const QJsonValue& value, bool* appended);

    // Which of `values` the array under `key` of one record holds (equal
    // elements, as appendToArray compares them): an array kept apart is asked
    // by its index, whatever its length. None when the record is missing or
    // `key` holds no array.
    QList<bool> listHolds(const QString& className, const QString& objectId, const QString& key,
                          const QList<QJsonValue>& values);

    // A record as its row holds it: the arrays it keeps apart (named in
    // `lists`) are left out, so a long list costs nothing here.
    std::optional<StoredRecord> loadRow(const QString& className, const QString& objectId, QStringList* lists);
    // Of an array kept apart: the elements at positions [from, from + count)
    // in order, and the whole array's length. Both are read by position,
    // whatever the array's length.
    QJsonArray listElements(const QString& className, const QString& objectId, const QString& key, int from,
                            int count);
    int listLength(const QString& className, const QString& objectId, const QString& key);

    // One field of a record without parsing the others; nothing when the
    // record is missing, null when it lacks the field.
    std::optional<QJsonValue> loadField(const QString& className, const QString& objectId, const QString& key);
    // The same for many records of one class at once, by id: a record that
    // is missing is left out, one that lacks the field is undefined. A text
    // is read from the index, without parsing the record.
    QHash<QString, QJsonValue> loadFieldOfEach(const QString& className, const QStringList& objectIds,
                                               const QString& key);

    // How a stored JSON value is indexed; nothing for null.
    static std::optional<IndexEntry> indexEntryFor(const QJsonValue& value);
    static void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);

    static std::string utf8(const QString& s) { return s.toStdString(); }
    static QString text(const SQLite::Column& column);
    // A push's payload (what does not parse reads as empty).
    static QJsonObject parseData(const std::string& text);
    // A record's stored text, and any other stored text of a record (a list,
    // a field, an element) named by `what`. What does not parse throws,
    // naming the record, so the read that meets it fails.
    static QJsonObject parseRecord(const QString& className, const QString& objectId, const std::string& text);
    static QJsonObject parseRecord(const QString& className, const QString& objectId, const QByteArray& text);
    static QJsonDocument parseStored(const QByteArray& text, const QString& what);
    // How a record's list is named there.
    static QString listName(const QString& className, const QString& objectId, const QString& key);
    static std::string dumpData(const QJsonObject& data);
    // A UTF-8 text as a JSON string, appended to `out`; and a list of texts
    // as a JSON array, for json_each: written directly, as lookups bind a
    // thousand at a time.
    static void appendJsonText(const std::string& text, std::string* out);
    static std::string jsonTextList(const QStringList& texts);

    static QString randomHex(int bytes);
    static QString hashWithSalt(const QString& secret, const QByteArray& salt);
    static QString hashToken(const QString& token) { return hashWithSalt(token, QByteArray()); }

    // Logs a storage failure and maps it to what the caller is told.
    static Error serviceError(const std::exception& e);

private:
    SQLite::Statement& cached(const char* sql);
    static QStringList listKeys(const SQLite::Column& lists);
    // The stored text of one element, the same for equal values.
    static std::string elementText(const QJsonValue& value);
    // The elements a statement's first column holds, row by row, as one
    // array; `what`: the list they are of.
    static QJsonArray elementsOf(SQLite::Statement& query, const QString& what);
    QJsonArray loadList(const QString& className, const QString& objectId, const QString& key);
    void insertList(const QString& className, const QString& objectId, const QString& key, const QJsonArray& items);
    void clearList(const QString& className, const QString& objectId, const QString& key);
    // Takes the arrays to keep apart out of `data` into `list_items`; the
    // answer is the row's `lists` column (null when it keeps none).
    std::optional<std::string> storeLists(const QString& className, const QString& objectId, QJsonObject* data,
                                          const QStringList& listsBefore, const QSet<QString>& changed, bool created);
    static void bindLists(SQLite::Statement& statement, int index, const std::optional<std::string>& lists);
    // Moves one row's array under `key` into `list_items`; false when it holds none.
    bool moveApart(const QString& className, const QString& objectId, const QString& key);

    std::unique_ptr<SQLite::Database> db_;
    std::function<qint64()> clock_;
    ListKeys listsApart_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    int depth_ = 0;  // open transactions
};

}  // namespace backend
