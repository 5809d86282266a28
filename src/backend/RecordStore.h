#pragma once

// The service's records: saves and deletes (with the write rules), gets and
// queries with their includes (with the read rules), over the shared storage.
// Installations are the built-in class bound to devices: a client creates one
// with its device's credential, and only a request with that credential may
// change it afterwards.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "backend/Error.h"
#include "backend/RuleContext.h"
#include "backend/ServiceTypes.h"
#include "backend/StoredQuery.h"

namespace SQLite {
class Database;
}

namespace backend {

class AccessRules;
class RecordQueryBuilder;
class RuleContext;
class ServiceStorage;
struct AccessRuleTable;

class RecordStore {
public:
    RecordStore(ServiceStorage& storage, std::shared_ptr<const AccessRuleTable> rules)
        : storage_(storage), rules_(std::move(rules)) {}

    // The device credentials of installations.
    static void createSchema(SQLite::Database& db);
    // What stops a running read (the engine's interrupt check): rows read
    // ahead of the rules are judged only while it says go on.
    void setInterruptCheck(std::function<bool()> stop) { interruptCheck_ = std::move(stop); }

    Error save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results);
    Error remove(const Actor& actor, const QString& className, const QString& objectId);
    Error get(const Actor& actor, const QString& className, const QString& objectId, StoredRecord* record);
    Error find(const Actor& actor, const StoredQuery& query, QueryResult* result);
    // Whether `actor` may store a file of `bytes` bytes.
    Error checkFileSave(const Actor& actor, qint64 bytes);
    // The rules in force: the engine's own table, else the process's default.
    std::shared_ptr<const AccessRuleTable> table() const;

private:
    // Rows a filtered query reads before the rules judge them, at most.
    static constexpr int kReadBatch = 1000;
    std::function<bool()> interruptCheck_;
    static bool namesValid(const SaveOp& op);
    RuleContext contextFor(const Actor& actor, std::shared_ptr<RuleContext::Memo> memo = nullptr);
    // For a read in a snapshot of its own: what the rules remembered for the
    // same caller's last read, while the data is as it was then.
    RuleContext readingContextFor(const Actor& actor, bool ownSnapshot);
    QList<StoredRecord> findEqual(const QString& className, const QString& key, const QJsonValue& value);
    // Rows of `query` as `rules` let its caller see them; `filtered` is false
    // for the service's own side, which sees everything. A negative limit
    // takes every row.
    Error runQuery(const StoredQuery& query, const AccessRules& rules, bool filtered, int limit, int skip,
                   QList<StoredRecord>* rows);
    // Answers the query's nested queries with what the caller may read.
    Error answerInner(const StoredQuery& query, const AccessRules& rules, RecordQueryBuilder* builder);
    static QStringList keysUsedBy(const StoredQuery& query);
    // A read of part of one record's list (StoredQuery::listOf).
    Error findInList(const StoredQuery& query, const AccessRules& rules, bool filtered, int limit, int skip,
                     QueryResult* result);
    // The records `targets` names (ids by class) that the caller may read,
    // added to `included`; one statement per class.
    QList<StoredRecord> fetchVisible(const QHash<QString, QSet<QString>>& targets, const AccessRules& rules,
                                     QHash<QString, StoredRecord>* included);
    // The records each dotted path reaches from `rows`, as the caller may read them.
    void includePaths(const QList<StoredRecord>& rows, const QStringList& paths, const AccessRules& rules,
                      QHash<QString, StoredRecord>* included);
    Error checkDevice(const Actor& actor, const SaveOp& op, bool exists);
    void takeUniqueKeys(const SaveOp& op, const QStringList& keys, qint64 t);
    // A client's write against the bounds (see WriteBounds); `data`: the record as it would be stored.
    static Error checkBounds(const AccessRules& rules, const SaveOp& op, const std::optional<StoredRecord>& existing,
                             const QJsonObject& data);

    ServiceStorage& storage_;
    std::shared_ptr<const AccessRuleTable> rules_;

    // A caller's rule work is the same for every request until something is
    // written: a sign-in's lookups (a thousand ids a query, a dozen queries)
    // would otherwise look up the caller's own records once per query.
    struct ReadMemo {
        Actor actor;
        // The data's state: other connections' commits, and this one's changes.
        qint64 dataVersion = -1;
        qint64 changes = -1;
        std::shared_ptr<RuleContext::Memo> memo;
    };
    ReadMemo readMemo_;
};

}  // namespace backend
