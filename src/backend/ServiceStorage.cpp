/*
 * Keeps records of many classes as JSON rows in SQLite. Chosen array fields are held apart as
 * ordered rows of `list_items`, and a separate `idx` table holds one searchable value per record
 * field. Every query goes through a prepared statement cached per SQL text and borrowed through
 * `Use`, which resets the statement and clears its bindings when done. Nested `Transaction`
 * objects share one depth counter, so only the outermost begins and commits. Loads splice
 * kept-apart arrays back into the record; writes pull them out through `storeLists`; an array
 * moves apart on its first append. Unreadable stored text throws with the record named, and
 * `serviceError` turns exceptions into `Error` codes.
 */
#include "backend/ServiceStorage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>
#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <stdexcept>

#include "backend/Codec.h"

namespace backend {

// Borrows the single cached statement for this SQL text, so a text seen before is not prepared
// again.
ServiceStorage::Use::Use(ServiceStorage& storage, const char* sql) : s_(storage.cached(sql)) {}

// Resets the statement even if stepping stopped partway or threw, so the next `Use` of the same
// SQL starts from the first row.
ServiceStorage::Use::~Use() {
    s_.tryReset();
    try {
        // Cleared so a later borrower cannot inherit this one's parameter values; errors are
        // swallowed because a destructor must not throw.
        s_.clearBindings();
    } catch (...) {
    }
}

// Only the outermost transaction (depth 0) issues BEGIN and owns the commit or rollback; nested
// ones only raise the depth.
ServiceStorage::Transaction::Transaction(ServiceStorage& storage, bool write) : storage_(storage) {
    if (storage_.depth_ == 0) {
        // BEGIN IMMEDIATE takes SQLite's write lock at once rather than at the first write. A
        // read-then-write sequence such as `appendToArray` then cannot fail partway while
        // upgrading its lock.
        storage_.db().exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        owner_ = true;
    }
    ++storage_.depth_;
}

// The depth always drops. Only the owner rolls back, and only when `commit` was never reached, as
// on an exception or an early `return false`.
ServiceStorage::Transaction::~Transaction() {
    --storage_.depth_;
    // tryExec because the destructor may run during unwinding and must not throw.
    if (owner_ && !done_) storage_.db().tryExec("ROLLBACK");
}

// A nested commit only marks itself done; the owner's commit writes everything. If COMMIT throws,
// `done_` stays false and the destructor rolls back.
void ServiceStorage::Transaction::commit() {
    if (owner_ && !done_) storage_.db().exec("COMMIT");
    done_ = true;
}

// Takes ownership of the database. `clock` may be empty, and `listsApart` names, per class, the
// keys of arrays to keep in `list_items`.
ServiceStorage::ServiceStorage(std::unique_ptr<SQLite::Database> db, std::function<qint64()> clock,
                               ListKeys listsApart)
    : db_(std::move(db)), clock_(std::move(clock)), listsApart_(std::move(listsApart)) {}

ServiceStorage::~ServiceStorage() = default;

// An injected clock wins, so stamps can be fixed; otherwise wall-clock milliseconds since the
// epoch.
qint64 ServiceStorage::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// Prepares on first request and keeps the statement, so the returned reference stays valid until
// `trimCache` clears the cache.
SQLite::Statement& ServiceStorage::cached(const char* sql) {
    auto& statement = statements_[sql];
    if (!statement) statement = std::make_unique<SQLite::Statement>(*db_, sql);
    return *statement;
}

// Once more than 256 statements are cached, all are dropped and re-prepared on demand. Call it
// only when no `Use` is alive, since it destroys the statements they refer to.
void ServiceStorage::trimCache() {
    if (statements_.size() > 256) statements_.clear();
}

// `idx` holds at most one entry per class, id and key (see `writeIndex`). `idx_value` serves
// lookups by value; `idx_row` serves per-record lookups. `list_items_value` serves the membership
// checks of `appendToArray` and `listHolds`.
void ServiceStorage::createSchema(SQLite::Database& db) {
    // A record's arrays kept apart (a group's members, say) are rows of
    // `list_items`, one per element in order; the record's row names their
    // keys in its `lists` column (a JSON array) instead of holding them, so
    // growing such an array never rewrites the row.
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS objects (
            rid INTEGER PRIMARY KEY, class TEXT NOT NULL, id TEXT NOT NULL,
            created INTEGER NOT NULL, updated INTEGER NOT NULL, creator TEXT,
            data TEXT NOT NULL, lists TEXT, UNIQUE (class, id));
        CREATE TABLE IF NOT EXISTS idx (
            class TEXT NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, value, id TEXT NOT NULL);
        CREATE INDEX IF NOT EXISTS idx_value ON idx (class, key, kind, value);
        CREATE INDEX IF NOT EXISTS idx_row ON idx (class, id, key);
        CREATE TABLE IF NOT EXISTS list_items (
            class TEXT NOT NULL, id TEXT NOT NULL, key TEXT NOT NULL, pos INTEGER NOT NULL, value TEXT NOT NULL,
            PRIMARY KEY (class, id, key, pos)) WITHOUT ROWID;
        CREATE INDEX IF NOT EXISTS list_items_value ON list_items (class, id, key, value);
    )sql");
    // Folders made before lists were kept apart.
    if (db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('objects', 'main') WHERE name = 'lists'").getInt() == 0)
        db.exec("ALTER TABLE objects ADD COLUMN lists TEXT");
}

// Lets a file without the `lists` column be read unchanged: the same queries then see every record
// with NULL lists and an empty `list_items`, so all arrays come from `data`.
void ServiceStorage::readOldSchema(SQLite::Database& db) {
    // A file that already has the column is read as it stands.
    if (db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('objects', 'main') WHERE name = 'lists'").getInt() != 0)
        return;
    // Temporary objects shadow the main ones for this connection alone and
    // need no write to the file.
    db.exec(R"sql(
        CREATE TEMP VIEW objects AS
            SELECT rid, class, id, created, updated, creator, data, NULL AS lists FROM main.objects;
        CREATE TEMP TABLE list_items (
            class TEXT NOT NULL, id TEXT NOT NULL, key TEXT NOT NULL, pos INTEGER NOT NULL, value TEXT NOT NULL,
            PRIMARY KEY (class, id, key, pos)) WITHOUT ROWID;
    )sql");
}

// Returns the full record, with kept-apart arrays spliced into its data. `creator` and `lists` are
// optional out-parameters.
std::optional<StoredRecord> ServiceStorage::loadRecord(const QString& cls, const QString& id,
                                                       QString* creator, QStringList* lists) {
    Use q(*this, "SELECT created, updated, data, creator, lists FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    // No row: nullopt, and the out-parameters are left untouched.
    if (!q->executeStep()) return std::nullopt;
    StoredRecord r{cls, id, q->getColumn(0).getInt64(), q->getColumn(1).getInt64(),
                   recordData(cls, id, q->getColumn(2), q->getColumn(4))};
    // A NULL creator (stored for an empty one by `insertRecord`) comes back as an empty QString.
    if (creator) *creator = q->getColumn(3).isNull() ? QString() : text(q->getColumn(3));
    if (lists) *lists = listKeys(q->getColumn(4));
    return r;
}

// NULL means nothing is kept apart. Text that is not a JSON array parses to an empty array and so
// also yields no keys.
QStringList ServiceStorage::listKeys(const SQLite::Column& lists) {
    if (lists.isNull()) return {};
    QStringList keys;
    for (const QJsonValue& key : QJsonDocument::fromJson(QByteArray::fromStdString(lists.getString())).array())
        keys << key.toString();
    return keys;
}

// Gives the canonical text of one element as stored in `list_items.value`; for example "a" becomes
// ["a"], and taking the inside leaves "a" with its quotes, while 5 gives 5. Membership checks
// compare these texts byte for byte.
std::string ServiceStorage::elementText(const QJsonValue& value) {
    // A document holds no bare scalar: write an array of one and take its inside.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// Parses the row's inline fields, then overwrites each key named in `lists` with its elements read
// from `list_items`.
QJsonObject ServiceStorage::recordData(const QString& cls, const QString& id, const SQLite::Column& data,
                                       const SQLite::Column& lists) {
    // Parsed where the statement holds the text: rows are read by the thousand.
    const char* text = static_cast<const char*>(data.getBlob());
    // fromRawData copies nothing: the bytes belong to the statement's current row, so parsing must
    // finish before the statement steps or resets.
    QJsonObject fields = parseRecord(cls, id, QByteArray::fromRawData(text, data.getBytes()));
    if (lists.isNull()) return fields;
    // A kept-apart key is normally absent from `data` (`storeLists` and `moveApart` remove it), so
    // inserting adds it.
    for (const QString& key : listKeys(lists)) fields.insert(key, loadList(cls, id, key));
    return fields;
}

// Reads every remaining row of `query` and joins the element texts, for example rows 1 and "x"
// give [1,"x"]; no rows give []. A parse failure throws with `what` in the message.
QJsonArray ServiceStorage::elementsOf(SQLite::Statement& query, const QString& what) {
    // One parse of the whole array rather than one per element.
    QByteArray array("[");
    while (query.executeStep()) {
        // A size above 1 means at least one element follows the opening bracket.
        if (array.size() > 1) array += ',';
        const SQLite::Column value = query.getColumn(0);
        array.append(static_cast<const char*>(value.getBlob()), value.getBytes());
    }
    array += ']';
    return parseStored(array, what).array();
}

// Elements come back in position order, which is the array's order.
QJsonArray ServiceStorage::loadList(const QString& cls, const QString& id, const QString& key) {
    Use q(*this, "SELECT value FROM list_items WHERE class = ? AND id = ? AND key = ? ORDER BY pos");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    q->bind(3, utf8(key));
    return elementsOf(*q, listName(cls, id, key));
}

// Writes elements at positions 0 to n-1 in array order. Earlier rows for this key must be gone
// first, since the primary key (class, id, key, pos) rejects a second row at a position.
void ServiceStorage::insertList(const QString& cls, const QString& id, const QString& key, const QJsonArray& items) {
    Use ins(*this, "INSERT INTO list_items (class, id, key, pos, value) VALUES (?, ?, ?, ?, ?)");
    for (qsizetype i = 0; i < items.size(); ++i) {
        ins->bind(1, utf8(cls));
        ins->bind(2, utf8(id));
        ins->bind(3, utf8(key));
        ins->bind(4, int64_t(i));
        ins->bind(5, elementText(items.at(i)));
        ins->exec();
        ins->reset();
    }
}

// Removes one list's elements, as `storeLists` does before rewriting a touched list.
void ServiceStorage::clearList(const QString& cls, const QString& id, const QString& key) {
    Use del(*this, "DELETE FROM list_items WHERE class = ? AND id = ? AND key = ?");
    del->bind(1, utf8(cls));
    del->bind(2, utf8(id));
    del->bind(3, utf8(key));
    del->exec();
}

// Removes the elements of every kept-apart list of one record.
void ServiceStorage::removeLists(const QString& cls, const QString& id) {
    Use del(*this, "DELETE FROM list_items WHERE class = ? AND id = ?");
    del->bind(1, utf8(cls));
    del->bind(2, utf8(id));
    del->exec();
}

// Takes the kept-apart arrays out of `*data` and returns the JSON key array for the `lists`
// column, or nullopt for NULL. For example, with listsBefore ["members"], changed {"tags"}, and
// the class keeping ["members","tags"] apart: members is untouched and stays; tags is an array, so
// it is written apart. Result: ["members","tags"].
std::optional<std::string> ServiceStorage::storeLists(const QString& cls, const QString& id, QJsonObject* data,
                                                      const QStringList& listsBefore, const QSet<QString>& changed,
                                                      bool created) {
    // Candidates are the keys already apart plus those the class keeps apart; duplicates are
    // removed so no key is handled twice.
    QStringList candidates = listsBefore + listsApart_.value(cls);
    candidates.removeDuplicates();
    QJsonArray kept;
    for (const QString& key : candidates) {
        const bool before = listsBefore.contains(key);
        const bool touched = created || changed.contains(key);
        if (!touched) {
            // An unchanged list stays where it is; an array this write does
            // not touch is moved apart by the owner's migration or append.
            if (before) {
                kept.append(key);
                data->remove(key);
            }
            continue;
        }
        // A touched list is rewritten whole, so its old rows go first, whatever its new value.
        if (before) clearList(cls, id, key);
        const QJsonValue value = data->value(key);
        if (!value.isArray()) continue;  // removed, or no longer an array: the row holds it
        insertList(cls, id, key, value.toArray());
        kept.append(key);
        data->remove(key);
    }
    // No kept keys: the column is NULL, which `listKeys` reads as none.
    if (kept.isEmpty()) return std::nullopt;
    return QJsonDocument(kept).toJson(QJsonDocument::Compact).toStdString();
}

// nullopt binds SQL NULL.
void ServiceStorage::bindLists(SQLite::Statement& statement, int index, const std::optional<std::string>& lists) {
    if (lists) statement.bind(index, *lists);
    else statement.bind(index);
}

// `data` is taken by value, so removing kept-apart arrays does not change the caller's object.
// Created and updated both get `time`.
void ServiceStorage::insertRecord(const QString& cls, const QString& id, QJsonObject data, qint64 time,
                                  const QString& creator) {
    // Must run before `dumpData`, because it strips the arrays written apart; created=true treats
    // every configured key as touched.
    const auto lists = storeLists(cls, id, &data, {}, {}, true);
    Use ins(*this, "INSERT INTO objects (class, id, created, updated, creator, data, lists) VALUES (?, ?, ?, ?, ?, ?, ?)");
    ins->bind(1, utf8(cls));
    ins->bind(2, utf8(id));
    ins->bind(3, int64_t(time));
    ins->bind(4, int64_t(time));
    // An empty creator is stored as NULL.
    if (creator.isEmpty()) ins->bind(5);
    else ins->bind(5, utf8(creator));
    ins->bind(6, dumpData(data));
    bindLists(*ins, 7, lists);
    ins->exec();
}

// `listsBefore` must be the row's current lists (as `loadRecord` or `loadRow` return them), or
// stale rows stay in `list_items`. Created and creator are left as they were.
void ServiceStorage::updateRecord(const QString& cls, const QString& id, QJsonObject data,
                                  const QStringList& listsBefore, const QSet<QString>& changed, qint64 time) {
    const auto lists = storeLists(cls, id, &data, listsBefore, changed, false);
    Use u(*this, "UPDATE objects SET updated = ?, data = ?, lists = ? WHERE class = ? AND id = ?");
    u->bind(1, int64_t(time));
    u->bind(2, dumpData(data));
    bindLists(*u, 3, lists);
    u->bind(4, utf8(cls));
    u->bind(5, utf8(id));
    u->exec();
}

// Moves one array field of a stored record into `list_items` without changing its updated time. It
// opens no transaction of its own; its callers do.
bool ServiceStorage::moveApart(const QString& cls, const QString& id, const QString& key) {
    QStringList lists;
    const auto record = loadRecord(cls, id, nullptr, &lists);
    // False when the record is missing, the key is already apart, or the field is absent or not an
    // array.
    if (!record || lists.contains(key) || !record->data.value(key).isArray()) return false;
    QJsonObject data = record->data;
    // The loaded data has earlier lists spliced in; dropping them keeps only inline fields in the
    // rewritten row.
    for (const QString& apart : lists) data.remove(apart);
    insertList(cls, id, key, data.take(key).toArray());
    lists << key;
    // Where the array is stored is no change of the record: its time stays.
    Use u(*this, "UPDATE objects SET data = ?, lists = ? WHERE class = ? AND id = ?");
    u->bind(1, dumpData(data));
    u->bind(2, QJsonDocument(QJsonArray::fromStringList(lists)).toJson(QJsonDocument::Compact).toStdString());
    u->bind(3, utf8(cls));
    u->bind(4, utf8(id));
    u->exec();
    return true;
}

// Moves every configured array still held inline, all in one write transaction.
void ServiceStorage::moveListsApart() {
    Transaction tx(*this, true);
    for (auto it = listsApart_.cbegin(); it != listsApart_.cend(); ++it) {
        for (const QString& key : it.value()) {
            QStringList ids;
            {
                // A row whose array is already apart no longer holds it in `data`, so it is not
                // selected again; a second run finds nothing more.
                Use q(*this, "SELECT id FROM objects WHERE class = ? AND json_type(data, ?) = 'array'");
                q->bind(1, utf8(it.key()));
                q->bind(2, utf8(QStringLiteral("$.\"%1\"").arg(key)));
                while (q->executeStep()) ids << text(q->getColumn(0));
            }
            // The ids are collected first so the select is reset before `moveApart` runs its own
            // statements against `objects`.
            for (const QString& id : ids) moveApart(it.key(), id, key);
        }
    }
    tx.commit();
}

// Adds `value` to a list once, like a set. Returns false when the record is missing or the field
// is absent or not an array. `*appended` turns true only when a new element is stored; a duplicate
// returns true with no change to the updated time.
bool ServiceStorage::appendToArray(const QString& cls, const QString& id, const QString& key,
                                   const QJsonValue& value, bool* appended) {
    *appended = false;
    Transaction tx(*this, true);
    QStringList lists;
    {
        Use q(*this, "SELECT lists FROM objects WHERE class = ? AND id = ?");
        q->bind(1, utf8(cls));
        q->bind(2, utf8(id));
        // Missing record: nothing is written, and the transaction rolls back on return.
        if (!q->executeStep()) return false;
        lists = listKeys(q->getColumn(0));
    }
    // The first append moves the array apart; later ones find it there.
    if (!lists.contains(key) && !moveApart(cls, id, key)) return false;
    const std::string element = elementText(value);
    {
        Use q(*this, "SELECT 1 FROM list_items WHERE class = ? AND id = ? AND key = ? AND value = ?");
        q->bind(1, utf8(cls));
        q->bind(2, utf8(id));
        q->bind(3, utf8(key));
        q->bind(4, element);
        // Already held. The commit still matters, because `moveApart` may just have moved the
        // array.
        if (q->executeStep()) {
            tx.commit();
            return true;
        }
    }
    {
        // The position is the last position plus one, or 0 for an empty list; for example,
        // positions 0 to 2 give 3. The write lock held since BEGIN IMMEDIATE keeps another writer
        // from taking the same position.
        Use ins(*this, "INSERT INTO list_items (class, id, key, pos, value) VALUES (?, ?, ?, "
                       "(SELECT COALESCE(MAX(pos) + 1, 0) FROM list_items WHERE class = ? AND id = ? AND key = ?), ?)");
        ins->bind(1, utf8(cls));
        ins->bind(2, utf8(id));
        ins->bind(3, utf8(key));
        ins->bind(4, utf8(cls));
        ins->bind(5, utf8(id));
        ins->bind(6, utf8(key));
        ins->bind(7, element);
        ins->exec();
    }
    {
        // Stamped with `now()`, so an injected clock decides it.
        Use u(*this, "UPDATE objects SET updated = ? WHERE class = ? AND id = ?");
        u->bind(1, int64_t(now()));
        u->bind(2, utf8(cls));
        u->bind(3, utf8(id));
        u->exec();
    }
    tx.commit();
    *appended = true;
    return true;
}

// Returns one flag per asked value, in order, telling whether the list holds an element with the
// same text. Everything is false for an empty request, a missing record, or a field that is not an
// array.
QList<bool> ServiceStorage::listHolds(const QString& cls, const QString& id, const QString& key,
                                     const QList<QJsonValue>& values) {
    QList<bool> held(values.size(), false);
    if (values.isEmpty()) return held;
    QHash<QString, QList<qsizetype>> wanted;  // element text -> where it was asked
    // A value asked twice maps to both indexes, so both are marked.
    for (qsizetype i = 0; i < values.size(); ++i) wanted[QString::fromStdString(elementText(values.at(i)))] << i;
    QStringList lists;
    {
        Use q(*this, "SELECT lists FROM objects WHERE class = ? AND id = ?");
        q->bind(1, utf8(cls));
        q->bind(2, utf8(id));
        // Missing record: all false.
        if (!q->executeStep()) return held;
        lists = listKeys(q->getColumn(0));
    }
    const auto mark = [&](const QString& text) {
        for (const qsizetype i : wanted.value(text)) held[i] = true;
    };
    if (!lists.contains(key)) {
        // The record's row still holds the array (a folder opened for reading only).
        const auto field = loadField(cls, id, key);
        if (!field || !field->isArray()) return held;
        for (const QJsonValue& element : field->toArray()) mark(QString::fromStdString(elementText(element)));
        return held;
    }
    // One query for all values: json_each over a JSON array of the wanted texts yields each text
    // as an SQL string, matched against the stored element texts.
    Use q(*this, "SELECT value FROM list_items WHERE class = ? AND id = ? AND key = ? AND value IN "
                 "(SELECT value FROM json_each(?))");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    q->bind(3, utf8(key));
    // For example, values 5 and "a" bind as ["5","\"a\""].
    q->bind(4, QJsonDocument(QJsonArray::fromStringList(wanted.keys())).toJson(QJsonDocument::Compact).toStdString());
    while (q->executeStep()) mark(text(q->getColumn(0)));
    return held;
}

// Unlike `loadRecord`, the data holds only the row's inline fields, with no kept-apart arrays
// spliced in, and no creator is read.
std::optional<StoredRecord> ServiceStorage::loadRow(const QString& cls, const QString& id, QStringList* lists) {
    Use q(*this, "SELECT created, updated, data, lists FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    if (!q->executeStep()) return std::nullopt;
    if (lists) *lists = listKeys(q->getColumn(3));
    return StoredRecord{cls, id, q->getColumn(0).getInt64(), q->getColumn(1).getInt64(),
                        parseRecord(cls, id, q->getColumn(2).getString())};
}

// Reads the elements at positions from to from+count-1; for example, from 10 and count 5 read
// positions 10 to 14. A count of zero or less gives an empty array.
QJsonArray ServiceStorage::listElements(const QString& cls, const QString& id, const QString& key, int from,
                                        int count) {
    Use q(*this, "SELECT value FROM list_items WHERE class = ? AND id = ? AND key = ? AND pos >= ? AND pos < ? "
                 "ORDER BY pos");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    q->bind(3, utf8(key));
    q->bind(4, int64_t(from));
    // Summed in 64 bits so a large count cannot overflow int.
    q->bind(5, int64_t(from) + int64_t(count));
    return elementsOf(*q, listName(cls, id, key));
}

int ServiceStorage::listLength(const QString& cls, const QString& id, const QString& key) {
    // Positions run from 0 without gaps (a list is written whole, or grows at
    // its end), so the last one tells the length without counting the rest.
    Use q(*this, "SELECT MAX(pos) FROM list_items WHERE class = ? AND id = ? AND key = ?");
    q->bind(1, utf8(cls));
    q->bind(2, utf8(id));
    q->bind(3, utf8(key));
    // MAX over no rows yields one NULL row: an empty or absent list has length 0.
    if (!q->executeStep() || q->getColumn(0).isNull()) return 0;
    return int(q->getColumn(0).getInt64() + 1);
}

// Reads one field without parsing the whole record: nullopt for a missing record, an array for a
// kept-apart key, and null for a missing field.
std::optional<QJsonValue> ServiceStorage::loadField(const QString& cls, const QString& id, const QString& key) {
    // json_array keeps the extracted value's JSON type, so even a bare string or number comes back
    // as a one-element JSON array that QJsonDocument can parse; a missing field gives [null].
    Use q(*this, "SELECT json_array(json_extract(data, ?)), lists FROM objects WHERE class = ? AND id = ?");
    q->bind(1, utf8(QStringLiteral("$.\"%1\"").arg(key)));
    q->bind(2, utf8(cls));
    q->bind(3, utf8(id));
    if (!q->executeStep()) return std::nullopt;
    // A kept-apart key is absent from `data`, so its elements come from `list_items`.
    if (listKeys(q->getColumn(1)).contains(key)) return loadList(cls, id, key);
    const QString what = QStringLiteral("field '%1' of record %2/%3").arg(key, cls, id);
    return parseStored(QByteArray::fromStdString(q->getColumn(0).getString()), what).array().at(0);
}

// Maps each id to the field's value. Ids of missing records are left out; a record without the
// field maps to an undefined QJsonValue.
QHash<QString, QJsonValue> ServiceStorage::loadFieldOfEach(const QString& cls, const QStringList& ids,
                                                           const QString& key) {
    QHash<QString, QJsonValue> values;
    if (ids.isEmpty()) return values;
    values.reserve(ids.size());
    // A text field is in the index as it is in the record (every write of
    // the record writes both): read there, no record is parsed.
    {
        // Each id looked up in turn, not copied into a temporary index first.
        Use q(*this, "SELECT i.id, i.value FROM json_each(?) j CROSS JOIN idx i INDEXED BY idx_row "
                     "WHERE i.class = ? AND i.id = j.value AND i.key = ? AND i.kind = 0");
        // The ids are bound as one JSON text array for json_each. CROSS JOIN keeps json_each as
        // the outer loop in SQLite, so each id probes `idx_row`.
        q->bind(1, jsonTextList(ids));
        q->bind(2, utf8(cls));
        q->bind(3, utf8(key));
        while (q->executeStep()) values.insert(text(q->getColumn(0)), text(q->getColumn(1)));
    }
    // Any other value, a record without the field and a missing record, as a load tells them.
    for (const QString& id : ids) {
        if (values.contains(id)) continue;
        // Ids not answered from the index are loaded whole; a missing record adds nothing.
        if (const auto record = loadRecord(cls, id)) values.insert(id, record->data.value(key));
    }
    return values;
}

// Keeps at most one index entry per class, id and key: the old one is always deleted, and null or
// undefined values leave none. Each record write must call it for `loadFieldOfEach` to hold.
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

// Maps a value to its index kind and SQL value. Null and undefined give no entry. Arrays and plain
// objects get a kind with a NULL value, so only the field's kind can be matched.
std::optional<ServiceStorage::IndexEntry> ServiceStorage::indexEntryFor(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    // Booleans index as the numbers 1 and 0.
    case QJsonValue::Bool: return IndexEntry{kKindNumber, qint64(v.toBool() ? 1 : 0)};
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole doubles within the qint64 range index as integers, so 3.0 stores as 3; 2.5 stays a
        // real.
        if (std::floor(d) == d && std::fabs(d) < 9.2e18) return IndexEntry{kKindNumber, qint64(v.toInteger())};
        return IndexEntry{kKindNumber, d};
    }
    case QJsonValue::String: return IndexEntry{kKindText, utf8(v.toString())};
    // Pointers index as class and object id joined by "/", for example "Team/x1"; dates index as
    // milliseconds since the epoch.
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
    // Reached only for a value type outside the cases above.
    return std::nullopt;
}

// A monostate binds SQL NULL.
void ServiceStorage::bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
    if (std::holds_alternative<qint64>(value)) statement.bind(index, int64_t(std::get<qint64>(value)));
    else if (std::holds_alternative<double>(value)) statement.bind(index, std::get<double>(value));
    else if (std::holds_alternative<std::string>(value)) statement.bind(index, std::get<std::string>(value));
    else statement.bind(index);
}

// Copies the column's UTF-8 text into a QString.
QString ServiceStorage::text(const SQLite::Column& c) { return QString::fromStdString(c.getString()); }

// Unlike `parseRecord`, text that does not parse or is not an object gives an empty object, with
// no error.
QJsonObject ServiceStorage::parseData(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// On failure the message holds `what`, the parser's error and the byte offset against the total
// size, for example "at byte 17 of 40"; the stored text itself is never included.
QJsonDocument ServiceStorage::parseStored(const QByteArray& text, const QString& what) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) return document;
    // Never a record without fields: the read fails, and the log and the
    // operator are told which record to mend. Its text stays out of both.
    throw std::runtime_error(QStringLiteral("the stored %1 cannot be read: %2 at byte %3 of %4")
                                 .arg(what, error.errorString())
                                 .arg(error.offset)
                                 .arg(text.size())
                                 .toStdString());
}

// Wraps the string without copying; the string outlives the call.
QJsonObject ServiceStorage::parseRecord(const QString& cls, const QString& id, const std::string& text) {
    return parseRecord(cls, id, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Only a JSON object is accepted. An array, for example, throws "is not an object", while a syntax
// error throws the detailed `parseStored` message.
QJsonObject ServiceStorage::parseRecord(const QString& cls, const QString& id, const QByteArray& text) {
    // The record's name is written out only for a failure.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) return document.object();
    const QString what = QStringLiteral("record %1/%2").arg(cls, id);
    // The parse fails again there, so `parseStored` throws and the line below is reached only for
    // a non-object.
    if (error.error != QJsonParseError::NoError) parseStored(text, what);
    throw std::runtime_error(QStringLiteral("the stored %1 is not an object").arg(what).toStdString());
}

QString ServiceStorage::listName(const QString& cls, const QString& id, const QString& key) {
    return QStringLiteral("list '%1' of record %2/%3").arg(key, cls, id);
}

// Compact output keeps rows small and is the form `json_extract` and `json_type` read.
std::string ServiceStorage::dumpData(const QJsonObject& data) {
    return QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
}

void ServiceStorage::appendJsonText(const std::string& text, std::string* out) {
    static const char hex[] = "0123456789abcdef";
    *out += '"';
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            *out += '\\';
            *out += ch;
        } else if (byte < 0x20) {
            *out += "\\u00";
            *out += hex[byte >> 4];
            *out += hex[byte & 0xf];
        } else {
            *out += ch;  // UTF-8 as it is
        }
    }
    *out += '"';
}

// Builds a JSON array of strings without a Qt document, for example ["a","b"]; an empty list gives
// [].
std::string ServiceStorage::jsonTextList(const QStringList& texts) {
    std::string list = "[";
    for (const QString& text : texts) {
        if (list.size() > 1) list += ',';
        appendJsonText(utf8(text), &list);
    }
    list += ']';
    return list;
}

// Fills `bytes` random bytes from libsodium and returns them as hex, two characters per byte, so
// 16 gives 32 characters.
QString ServiceStorage::randomHex(int bytes) {
    QByteArray buffer(bytes, '\0');
    randombytes_buf(buffer.data(), size_t(bytes));
    return QString::fromLatin1(buffer.toHex());
}

// Hashes the UTF-8 secret with libsodium's generic hash (BLAKE2b) into 32 bytes, using the salt as
// the key. The result is 64 hex characters, the same for the same secret and salt.
QString ServiceStorage::hashWithSalt(const QString& secret, const QByteArray& salt) {
    unsigned char out[32];
    const QByteArray bytes = secret.toUtf8();
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       size_t(salt.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(out), sizeof out).toHex());
}

// Logs every exception, then builds the `Error` shown to the user; the cause joins a plain phrase
// with the original message.
Error ServiceStorage::serviceError(const std::exception& e) {
    spdlog::warn("backend service: {}", e.what());
    // A service that cannot be reached in time is, to the person using the
    // app, what a network failure is to a hosted service. The operator is told
    // what really happened.
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        const char* what = "the service's store failed";
        Error::Code code = Error::ServiceError;
        // Masking keeps the primary result code, so an extended I/O code falls into SQLITE_IOERR.
        // Full, busy, locked, I/O and cannot-open become NetworkError; corrupt, not-a-database,
        // read-only and permission errors stay ServiceError with their own phrase.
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
