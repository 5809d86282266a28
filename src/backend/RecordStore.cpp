/*
 * Carries out record saves, deletes, gets and queries against the shared SQLite storage, and
 * judges each one by the access rules of table(). A save opens one write transaction for the whole
 * batch. It checks installation ownership, the rules and the write bounds, writes each record and
 * its idx entries, then takes unique keys away from other records. Reads build their SQL with
 * RecordQueryBuilder; for a caller other than the service the statement runs unpaged and the rules
 * judge its rows in batches, so skip and limit count only rows the caller may see. Includes and
 * list reads resolve Pointer objects level by level through fetchVisible, and readingContextFor
 * lets one caller's back-to-back reads share rule lookups until the data changes.
 */
#include "backend/RecordStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>

#include "backend/AccessRules.h"
#include "backend/RecordQueryBuilder.h"
#include "backend/RuleContext.h"
#include "backend/ServiceEngine.h"
#include "backend/ServiceStorage.h"
#include "backend/WriteBounds.h"

namespace backend {

using S = ServiceStorage;

namespace {

// The one class whose records are bound to a device: checkDevice and remove keep its rows in
// installation_keys in step with it.
const char kInstallationClass[] = "_installation";

// Gathers Pointer targets as class name to id set, descending into arrays at any depth. An object
// counts only when its __type is "Pointer" and its objectId is non-empty. Other objects are not
// searched inside, and scalars give an empty object, so they add nothing. The QSet drops an id
// that is pointed to twice.
void collectRecordPointers(const QJsonValue& value, QHash<QString, QSet<QString>>* targets) {
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) collectRecordPointers(v, targets);
        return;
    }
    const QJsonObject o = value.toObject();
    if (o.value("__type") == "Pointer" && !o.value("objectId").toString().isEmpty())
        (*targets)[o.value("className").toString()].insert(o.value("objectId").toString());
}

}  // namespace

// IF NOT EXISTS lets this run on every open without failing on an existing table.
void RecordStore::createSchema(SQLite::Database& db) {
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS installation_keys (id TEXT PRIMARY KEY, key_hash TEXT NOT NULL);
    )sql");
}

// The class name, every set key and every removed key must each pass isValidName; the first that
// fails makes the whole op invalid.
bool RecordStore::namesValid(const SaveOp& op) {
    if (!ServiceEngine::isValidName(op.className)) return false;
    for (auto it = op.set.begin(); it != op.set.end(); ++it)
        if (!ServiceEngine::isValidName(it.key())) return false;
    for (const QString& key : op.removed)
        if (!ServiceEngine::isValidName(key)) return false;
    return true;
}

std::shared_ptr<const AccessRuleTable> RecordStore::table() const {
    return rules_ ? rules_ : AccessRules::defaultTable();
}

// Records of the class whose `key` equals `value`, read straight from storage with no rule
// filtering. The rule context's lookups and takeUniqueKeys use it. Rows come in rid order, capped
// at 1000. If the builder rejects the condition, the result is an empty list rather than an error.
QList<StoredRecord> RecordStore::findEqual(const QString& className, const QString& key, const QJsonValue& value) {
    QList<StoredRecord> rows;
    StoredQuery q;
    q.className = className;
    q.conditions << StoredQuery::Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    RecordQueryBuilder b;
    const QString where = b.conditions(q, "o");
    if (b.error) return rows;
    // A statement of its own: a rule may ask while a query's cached statement is mid-step.
    SQLite::Statement s(storage_.db(),
                        S::utf8(QStringLiteral("SELECT o.id, o.created, o.updated, o.data, o.lists FROM objects o "
                                               "WHERE %1 ORDER BY o.rid LIMIT 1000")
                                    .arg(where)));
    // SQLite parameters are numbered from 1, so builder bind i goes to slot i + 1.
    for (size_t i = 0; i < b.binds.size(); ++i) S::bindValue(s, int(i + 1), b.binds[i]);
    while (s.executeStep()) {
        const QString id = S::text(s.getColumn(0));
        rows << StoredRecord{className, id, s.getColumn(1).getInt64(), s.getColumn(2).getInt64(),
                             storage_.recordData(className, id, s.getColumn(3), s.getColumn(4))};
    }
    return rows;
}

// A fresh, unmemoized context: a file check shares no rule lookups with reads.
Error RecordStore::checkFileSave(const Actor& actor, qint64 bytes) {
    const RuleContext context = contextFor(actor);
    return AccessRules(table(), context).checkFileSave(bytes);
}

// The four lookups the rules may make (load one record, find by equal value, test list membership,
// one field of many records) all capture `this`, so the context must not outlive this store.
// `memo` is null unless readingContextFor hands in the kept one.
RuleContext RecordStore::contextFor(const Actor& actor, std::shared_ptr<RuleContext::Memo> memo) {
    return RuleContext(
        actor, [this](const QString& c, const QString& i) { return storage_.loadRecord(c, i); },
        [this](const QString& c, const QString& k, const QJsonValue& v) { return findEqual(c, k, v); },
        [this](const QString& c, const QString& i, const QString& k, const QList<QJsonValue>& v) {
            return storage_.listHolds(c, i, k, v);
        },
        [this](const QString& c, const QStringList& ids, const QString& k) {
            return storage_.loadFieldOfEach(c, ids, k);
        },
        std::move(memo));
}

// Only a user's read in a snapshot it owns reuses the kept memo; any other caller gets a fresh
// context with no memo.
RuleContext RecordStore::readingContextFor(const Actor& actor, bool ownSnapshot) {
    // Inside another's transaction the data may be changing under the read.
    if (!ownSnapshot || actor.kind != Actor::Kind::User) return contextFor(actor);
    // Read inside the snapshot, so it names the state the rules will see.
    qint64 dataVersion = 0;
    {
        // data_version changes when another connection commits. getTotalChanges counts this
        // connection's own writes, so together they show whether anything could differ since the
        // kept memo was filled.
        S::Use q(storage_, "PRAGMA data_version");
        if (q->executeStep()) dataVersion = q->getColumn(0).getInt64();
    }
    const qint64 changes = storage_.db().getTotalChanges();
    ReadMemo& kept = readMemo_;
    // Example: a user runs two finds with no write in between, and both values match, so the
    // second find reuses the first's lookups. A save by anyone in between changes one of the
    // counters, and a new empty memo replaces the old one.
    const bool same = kept.memo && kept.dataVersion == dataVersion && kept.changes == changes &&
                      kept.actor.kind == actor.kind && kept.actor.userId == actor.userId &&
                      kept.actor.deviceKey == actor.deviceKey;
    if (!same) kept = ReadMemo{actor, dataVersion, changes, std::make_shared<RuleContext::Memo>()};
    return contextFor(actor, kept.memo);
}

// Service actors and classes other than the installation class are not checked here. A caller with
// no device key is told ObjectNotFound for an existing installation and Forbidden for a new one.
Error RecordStore::checkDevice(const Actor& actor, const SaveOp& op, bool exists) {
    if (actor.kind == Actor::Kind::Service || op.className != kInstallationClass) return {};
    if (actor.deviceKey.isEmpty()) return Error::make(exists ? Error::ObjectNotFound : Error::Forbidden);
    // Only the hash of the device key is stored and compared.
    const std::string hash = S::utf8(S::hashToken(actor.deviceKey));
    // Creating an installation binds its id to this device's key hash. OR REPLACE overwrites a row
    // left for the same id.
    if (!exists) {
        S::Use ins(storage_, "INSERT OR REPLACE INTO installation_keys (id, key_hash) VALUES (?, ?)");
        ins->bind(1, S::utf8(op.objectId));
        ins->bind(2, hash);
        ins->exec();
        return {};
    }
    S::Use q(storage_, "SELECT key_hash FROM installation_keys WHERE id = ?");
    q->bind(1, S::utf8(op.objectId));
    // Another device's installation is, to this one, not there.
    if (!q->executeStep() || q->getColumn(0).getString() != hash) return Error::make(Error::ObjectNotFound);
    return {};
}

// For each unique key this op sets to a non-null value, every other record of the class holding
// the same value loses that key. Its data is rewritten without the key and its index entry is
// cleared, so the value ends up held only by this op's record. At most the 1000 rows findEqual
// returns are handled per key.
void RecordStore::takeUniqueKeys(const SaveOp& op, const QStringList& keys, qint64 t) {
    for (const QString& key : keys) {
        const QJsonValue value = op.set.value(key);
        if (!op.set.contains(key) || value.isNull()) continue;
        for (const StoredRecord& other : findEqual(op.className, key, value)) {
            // This runs after the op's own write, so findEqual also returns the op's record, which
            // must keep the key.
            if (other.objectId == op.objectId) continue;
            QStringList lists;
            const auto stored = storage_.loadRecord(op.className, other.objectId, nullptr, &lists);
            // A record findEqual named but that no longer loads is passed over.
            if (!stored) continue;
            QJsonObject data = stored->data;
            data.remove(key);
            storage_.updateRecord(op.className, other.objectId, data, lists, {key}, t);
            storage_.writeIndex(op.className, other.objectId, key, QJsonValue::Null);
        }
    }
}

// First each set field is checked against its per-field bound from the rules. Then the merged
// record is checked as a whole against what was stored before (null for a new record).
Error RecordStore::checkBounds(const AccessRules& rules, const SaveOp& op,
                               const std::optional<StoredRecord>& existing, const QJsonObject& data) {
    for (auto it = op.set.begin(); it != op.set.end(); ++it) {
        // A value sent back as it is stored (a form saves every field) passes.
        if (existing && existing->data.value(it.key()) == *it) continue;
        if (Error e = WriteBounds::checkField(it.key(), *it, rules.fieldBound(op.className, it.key()))) return e;
    }
    return WriteBounds::checkRecord(data, existing ? &existing->data : nullptr);
}

// Every op is validated before any storage work, so one bad name or empty id fails the whole batch
// and nothing is written.
Error RecordStore::save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results) {
    static const QStringList reservedKeys = {"objectId", "createdAt", "updatedAt", "className"};
    results->clear();
    for (const SaveOp& op : ops) {
        if (!namesValid(op)) return Error::make(Error::InvalidName);
        for (const QString& key : reservedKeys)
            if (op.set.contains(key) || op.removed.contains(key)) return Error::make(Error::InvalidName);
        if (op.objectId.isEmpty()) return Error::make(Error::ObjectNotFound);
    }
    try {
        S::Transaction tx(storage_, true);
        // One context, one set of rules and one timestamp serve every op in the batch. The rule
        // lookups go through the same connection, so a later op's checks run after earlier ops'
        // writes.
        const RuleContext context = contextFor(actor);
        const AccessRules rules(table(), context);
        const qint64 t = storage_.now();
        QList<SaveResult> done;
        for (const SaveOp& op : ops) {
            QString creator;
            QStringList lists;
            std::optional<StoredRecord> existing = storage_.loadRecord(op.className, op.objectId, &creator, &lists);
            // isNew must agree with storage: creating over an existing id is InvalidValue, and
            // updating a missing one is ObjectNotFound.
            if (op.isNew && existing) return Error::make(Error::InvalidValue);
            if (!op.isNew && !existing) return Error::make(Error::ObjectNotFound);
            // Only the service may create `_user` records.
            if (op.isNew && op.className == "_user" && actor.kind != Actor::Kind::Service)
                return Error::make(Error::Forbidden);
            // The device check runs before the rules, and for a new installation it already writes
            // the key row. Any later error returns before commit.
            if (Error e = checkDevice(actor, op, existing.has_value())) return e;
            if (Error e = rules.checkSave(op, existing, creator)) return e;
            // The stored data overlaid by `set`, then stripped of `removed`. A key that is both
            // set and removed ends up removed.
            QJsonObject data = existing ? existing->data : QJsonObject();
            for (auto it = op.set.begin(); it != op.set.end(); ++it) data.insert(it.key(), *it);
            for (const QString& key : op.removed) data.remove(key);
            if (actor.kind != Actor::Kind::Service)
                if (Error e = checkBounds(rules, op, existing, data)) return e;
            // An update keeps its original creation time; a new record gets t for both created and
            // updated.
            SaveResult r{op.objectId, existing ? existing->createdMs : t, t};
            if (existing) {
                // updateRecord receives every key this op touched, set or removed, along with the
                // list keys kept apart.
                QSet<QString> changed(op.removed.begin(), op.removed.end());
                for (auto it = op.set.begin(); it != op.set.end(); ++it) changed.insert(it.key());
                storage_.updateRecord(op.className, op.objectId, data, lists, changed, t);
            } else {
                // The creator is recorded only for a user actor; device and service writes store
                // an empty creator.
                storage_.insertRecord(op.className, op.objectId, data, t,
                                      actor.kind == Actor::Kind::User ? actor.userId : QString());
            }
            for (auto it = op.set.begin(); it != op.set.end(); ++it)
                storage_.writeIndex(op.className, op.objectId, it.key(), *it);
            // A removed key gets a Null index entry, so it no longer matches conditions on its old
            // value.
            for (const QString& key : op.removed)
                storage_.writeIndex(op.className, op.objectId, key, QJsonValue::Null);
            if (actor.kind != Actor::Kind::Service) takeUniqueKeys(op, rules.uniqueKeys(op.className), t);
            done << r;
        }
        // `results` is filled only after commit, so after any error the caller sees it cleared.
        tx.commit();
        *results = done;
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

// The rules judge the stored record and its creator before anything is deleted.
Error RecordStore::remove(const Actor& actor, const QString& className, const QString& objectId) {
    if (!ServiceEngine::isValidName(className)) return Error::make(Error::InvalidName);
    try {
        S::Transaction tx(storage_, true);
        const RuleContext context = contextFor(actor);
        const AccessRules rules(table(), context);
        QString creator;
        const auto existing = storage_.loadRecord(className, objectId, &creator);
        if (!existing) return Error::make(Error::ObjectNotFound);
        if (Error e = rules.checkDelete(*existing, creator)) return e;
        // Both tables are keyed by class and id, so one pair of binds serves the record row and
        // all its index rows.
        for (const char* sql : {"DELETE FROM objects WHERE class = ? AND id = ?",
                                "DELETE FROM idx WHERE class = ? AND id = ?"}) {
            SQLite::Statement q(storage_.db(), sql);
            q.bind(1, S::utf8(className));
            q.bind(2, S::utf8(objectId));
            q.exec();
        }
        storage_.removeLists(className, objectId);
        // An installation's device binding goes with it, so a later create of the same id binds a
        // new key.
        if (className == kInstallationClass) {
            SQLite::Statement q(storage_.db(), "DELETE FROM installation_keys WHERE id = ?");
            q.bind(1, S::utf8(objectId));
            q.exec();
        }
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

// Runs in a read transaction, so the rules' lookups see the same state as the record.
Error RecordStore::get(const Actor& actor, const QString& className, const QString& objectId, StoredRecord* record) {
    if (!ServiceEngine::isValidName(className)) return Error::make(Error::InvalidName);
    try {
        S::Transaction tx(storage_, false);
        const RuleContext context = readingContextFor(actor, tx.ownsSnapshot());
        const AccessRules rules(table(), context);
        const auto found = storage_.loadRecord(className, objectId);
        // What the caller may not read is, to the caller, not there.
        const auto shown = found ? rules.visible(*found) : std::nullopt;
        // A missing record and a hidden one give the same ObjectNotFound, so the caller cannot
        // tell them apart.
        if (!shown) return Error::make(Error::ObjectNotFound);
        tx.commit();
        *record = *shown;
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

// Each top-level MatchesQuery condition has its inner query run as a filtered query with no limit
// or skip. The visible ids are stored under the inner query's address for the builder to match.
// runQuery calls back here for the inner query, so deeper nesting is answered from the innermost
// out.
Error RecordStore::answerInner(const StoredQuery& query, const AccessRules& rules, RecordQueryBuilder* builder) {
    // A nested query matches only what the caller may read of its class.
    for (const auto& c : query.conditions) {
        if (c.op != StoredQuery::Condition::Op::MatchesQuery || !c.inner) continue;
        QList<StoredRecord> inner;
        if (Error e = runQuery(*c.inner, rules, true, -1, 0, &inner)) return e;
        QStringList ids;
        for (const StoredRecord& r : inner) ids << r.objectId;
        builder->answeredInner.insert(c.inner.get(), ids);
    }
    return {};
}

// Every key that a condition or an order names, duplicates included; runQuery and findInList use
// it to drop rows that hide any of them.
QStringList RecordStore::keysUsedBy(const StoredQuery& query) {
    QStringList used;
    for (const auto& c : query.conditions) used << c.key;
    for (const auto& o : query.order) used << o.key;
    return used;
}

// Unfiltered rows come straight from SQL paging. Filtered rows are read unpaged, judged by the
// rules, and only then skipped and counted.
Error RecordStore::runQuery(const StoredQuery& query, const AccessRules& rules, bool filtered, int limit, int skip,
                            QList<StoredRecord>* rows) {
    rows->clear();
    RecordQueryBuilder b;
    if (filtered)
        if (Error e = answerInner(query, rules, &b)) return e;
    const QString where = b.conditions(query, "o");
    const QString order = b.orderBy(query);
    // Either conditions or orderBy may have set the error; it is checked once after both.
    if (b.error) return b.error;
    const QString sql = QStringLiteral(
                            "SELECT o.id, o.created, o.updated, o.data, o.lists FROM objects o WHERE %1 "
                            "ORDER BY %2 LIMIT ? OFFSET ?")
                            .arg(where, order);
    // Rows the caller may not see are dropped after the statement, so paging
    // counts only what is seen.
    b.binds.emplace_back(std::in_place_type<qint64>, filtered ? -1 : limit);
    // Example: limit 10 and skip 20 bind 10 and 20 when unfiltered. Filtered, they bind -1 (no
    // limit in SQLite) and 0, and the skip is counted in `skipped` below.
    b.binds.emplace_back(std::in_place_type<qint64>, filtered ? 0 : skip);
    const QStringList usedKeys = keysUsedBy(query);
    int skipped = 0;
    // Queries of one shape repeat (only their values differ): keep them prepared.
    S::Use q(storage_, S::utf8(sql).c_str());
    for (size_t i = 0; i < b.binds.size(); ++i) S::bindValue(*q, int(i + 1), b.binds[i]);
    // The loop stops at the limit, or at the statement's end when the limit is negative.
    if (!filtered) {
        while ((limit < 0 || rows->size() < limit) && q->executeStep()) {
            const QString id = S::text(q->getColumn(0));
            *rows << StoredRecord{query.className, id, q->getColumn(1).getInt64(), q->getColumn(2).getInt64(),
                                  storage_.recordData(query.className, id, q->getColumn(3), q->getColumn(4))};
        }
        return {};
    }
    // Rows are read a batch at a time, so the rules may ask about a whole
    // batch at once (a doctor's group, say) rather than row by row. A batch
    // holds no more rows than the answer still lacks, so a short query reads
    // no more than it would row by row.
    bool more = true;
    while (more && (limit < 0 || rows->size() < limit)) {
        // How many rows could still be needed: the rows still lacking plus the skips not yet
        // taken. Example: limit 10, skip 20, with 3 rows kept and 20 skipped, gives 7. The first
        // pass gives 30. Each batch is capped at kReadBatch, and a negative limit always asks for
        // a full batch.
        const qsizetype wanted = limit < 0 ? kReadBatch : qsizetype(limit) - rows->size() + (skip - skipped);
        QList<StoredRecord> batch;
        while (batch.size() < std::min<qsizetype>(wanted, kReadBatch)) {
            // The end of the statement still lets this last short batch be judged, then ends the
            // outer loop.
            if (!q->executeStep()) {
                more = false;
                break;
            }
            const QString id = S::text(q->getColumn(0));
            batch << StoredRecord{query.className, id, q->getColumn(1).getInt64(), q->getColumn(2).getInt64(),
                                  storage_.recordData(query.className, id, q->getColumn(3), q->getColumn(4))};
        }
        // The batch is handed to the rules before any row is judged, so their lookups can cover
        // every row at once.
        rules.prepareRead(query.className, batch);
        for (const StoredRecord& row : batch) {
            // Once the limit is reached, the rest of the batch is dropped even if the statement
            // has more.
            if (limit >= 0 && rows->size() >= limit) break;
            // A stop ends the read here as it ends a statement's steps.
            if (interruptCheck_ && interruptCheck_()) throw SQLite::Exception("interrupted", SQLITE_INTERRUPT);
            const ReadAccess access = rules.readAccess(row);
            if (!access.any()) continue;
            // A condition or order on a hidden field would tell what the row hides.
            if (std::any_of(usedKeys.begin(), usedKeys.end(), [&](const QString& k) { return !access.allows(k); }))
                continue;
            // Skips count only rows that passed every rule test, so page two starts after the rows
            // page one could show.
            if (skipped < skip) {
                ++skipped;
                continue;
            }
            *rows << *AccessRules::visibleAs(row, access);
        }
    }
    return {};
}

// Include paths and list names are validated here because they reach SQL and record lookups later.
Error RecordStore::find(const Actor& actor, const StoredQuery& query, QueryResult* result) {
    *result = {};
    for (const QString& path : query.includes)
        for (const QString& part : path.split('.'))
            if (!ServiceEngine::isValidName(part)) return Error::make(Error::InvalidName);
    if (query.listOf) {
        if (!ServiceEngine::isValidName(query.listOf->className) || !ServiceEngine::isValidName(query.listOf->key) ||
            !ServiceEngine::isValidName(query.className))
            return Error::make(Error::InvalidName);
        // A list has its own order.
        if (!query.order.isEmpty()) return Error::make(Error::InvalidQuery);
    }
    // The limit is forced into [0, kMaximumLimit] and a negative skip becomes 0, so runQuery here
    // never gets a negative limit.
    const int limit = std::clamp(query.limit, 0, StoredQuery::kMaximumLimit);
    const int skip = std::max(0, query.skip);
    const bool filtered = actor.kind != Actor::Kind::Service;
    try {
        storage_.trimCache();
        // Rows, their includes and what the rules look up come from one state;
        // a lone statement is one already.
        std::optional<S::Transaction> tx;
        // A service's plain query with no includes is one statement and runs without its own
        // transaction. Then ownsSnapshot is false and no memo is used.
        if (filtered || !query.includes.isEmpty() || query.listOf) tx.emplace(storage_, false);
        const RuleContext context = readingContextFor(actor, tx && tx->ownsSnapshot());
        const AccessRules rules(table(), context);
        // A list read resolves its includes itself, inside findInList.
        if (query.listOf) {
            if (Error e = findInList(query, rules, filtered, limit, skip, result)) return e;
        } else {
            if (Error e = runQuery(query, rules, filtered, limit, skip, &result->rows)) return e;
            includePaths(result->rows, query.includes, rules, &result->included);
        }
        if (tx) tx->commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

// Class names come from stored Pointer data, so an invalid one is skipped rather than queried. Ids
// that match no record give no row. Results are keyed "className/objectId", so a record reached
// twice is stored once.
QList<StoredRecord> RecordStore::fetchVisible(const QHash<QString, QSet<QString>>& targets, const AccessRules& rules,
                                              QHash<QString, StoredRecord>* included) {
    QList<StoredRecord> shownRecords;
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        if (!ServiceEngine::isValidName(it.key())) continue;
        const QStringList ids(it->cbegin(), it->cend());
        QList<StoredRecord> fetched;
        {
            // Each id (they are distinct) looked up in turn, not copied into a
            // temporary index first.
            S::Use fetch(storage_, "SELECT o.id, o.created, o.updated, o.data, o.lists FROM json_each(?) j "
                                   "CROSS JOIN objects o WHERE o.class = ? AND o.id = j.value");
            // The ids go in as one JSON text array that json_each unpacks, one row per id.
            fetch->bind(1, S::jsonTextList(ids));
            fetch->bind(2, S::utf8(it.key()));
            while (fetch->executeStep()) {
                const QString id = S::text(fetch->getColumn(0));
                fetched << StoredRecord{it.key(), id, fetch->getColumn(1).getInt64(), fetch->getColumn(2).getInt64(),
                                        storage_.recordData(it.key(), id, fetch->getColumn(3), fetch->getColumn(4))};
            }
        }
        // The rules may ask about the whole batch at once.
        rules.prepareRead(it.key(), fetched);
        for (const StoredRecord& r : fetched) {
            const auto shown = rules.visible(r);
            if (!shown) continue;
            included->insert(shown->className + "/" + shown->objectId, *shown);
            shownRecords << *shown;
        }
    }
    return shownRecords;
}

// Example: for "author.team", the first level fetches the visible records that the rows' "author"
// pointers name. The second level fetches what those records' "team" pointers name. A level that
// finds nothing leaves later keys nothing to walk. Each path starts again from `rows`.
void RecordStore::includePaths(const QList<StoredRecord>& rows, const QStringList& paths, const AccessRules& rules,
                               QHash<QString, StoredRecord>* included) {
    // Walk each dotted path level by level; one statement per class and level.
    // Only what the caller sees is walked, and only what it may read is added.
    for (const QString& path : paths) {
        QList<StoredRecord> level = rows;
        for (const QString& key : path.split('.')) {
            QHash<QString, QSet<QString>> targets;
            for (const StoredRecord& r : level) collectRecordPointers(r.data.value(key), &targets);
            level = fetchVisible(targets, rules, included);
        }
    }
}

// Either slices the list by position, or, with conditions, walks its elements in order and tests
// the records they point to. `skip` counts list positions in both cases, not matching records.
Error RecordStore::findInList(const StoredQuery& query, const AccessRules& rules, bool filtered, int limit, int skip,
                              QueryResult* result) {
    const StoredQuery::ListOf& list = *query.listOf;
    // The owner's row without its lists apart: what the read costs does not
    // grow with them. Its rule sees it so (a rule asks such a list by index).
    QStringList apart;
    // loadRow reports in `apart` which list keys are stored outside the row.
    const auto owner = storage_.loadRow(list.className, list.objectId, &apart);
    // As for a get: what the caller may not read is, to the caller, not there;
    // nor is a list of a record whose rule hides that key.
    if (!owner || !rules.readAccess(*owner).allows(list.key)) return Error::make(Error::ObjectNotFound);
    // The length comes from the list table when the list is kept apart, from the inline array
    // otherwise, and is 0 when the key is absent or not an array.
    const bool keptApart = apart.contains(list.key);
    const QJsonValue inRow = owner->data.value(list.key);
    result->listLength = keptApart ? storage_.listLength(list.className, list.objectId, list.key)
                         : inRow.isArray() ? int(inRow.toArray().size())
                                           : 0;
    QList<StoredRecord> records;
    if (query.conditions.isEmpty()) {
        // The elements at [skip, skip + limit) as they stand, pointers
        // resolved as an include resolves them.
        QJsonArray elements;
        if (keptApart) {
            elements = storage_.listElements(list.className, list.objectId, list.key, skip, limit);
        } else {
            const QJsonArray all = inRow.toArray();
            // Example: 5 elements, skip 3, limit 10 takes elements 3 and 4.
            for (qsizetype i = skip; i < all.size() && i < qsizetype(skip) + limit; ++i) elements.append(all.at(i));
        }
        QHash<QString, QSet<QString>> targets;
        for (qsizetype i = 0; i < elements.size(); ++i) {
            result->elements.append(elements.at(i));
            // Positions are absolute indexes in the list, not indexes in this page.
            result->positions << skip + int(i);
            collectRecordPointers(elements.at(i), &targets);
        }
        // Only the visible targets become `records`, and they feed the includes below.
        records = fetchVisible(targets, rules, &result->included);
    } else if (keptApart || inRow.isArray()) {
        RecordQueryBuilder b;
        b.perRow = true;
        if (filtered)
            if (Error e = answerInner(query, rules, &b)) return e;
        // The list's elements from `skip` on, joined with the records they
        // point to; the conditions are the query's, on those records.
        std::vector<S::SqlValue> binds;
        QString source;
        if (keptApart) {
            source = "SELECT pos, value FROM list_items WHERE class = ? AND id = ? AND key = ?";
            binds = {S::utf8(list.className), S::utf8(list.objectId), S::utf8(list.key)};
        } else {
            // json_each's key is the array index, cast to a position. Only object elements are
            // kept, since only those can be pointers.
            source = "SELECT CAST(e.key AS INTEGER) AS pos, e.value AS value FROM objects g, json_each(g.data, ?) e "
                     "WHERE g.class = ? AND g.id = ? AND e.type = 'object'";
            // The key is quoted into the JSON path; find has already checked it with isValidName.
            binds = {S::utf8(QStringLiteral("$.\"%1\"").arg(list.key)), S::utf8(list.className),
                     S::utf8(list.objectId)};
        }
        // The bind order must follow the placeholders: the source's binds, then the o.class join,
        // the position floor, the element's className, and last the builder's binds for the
        // conditions.
        binds.push_back(S::utf8(query.className));
        binds.emplace_back(std::in_place_type<qint64>, skip);
        binds.push_back(S::utf8(query.className));
        const QString where = b.conditions(query, "o");
        if (b.error) return b.error;
        binds.insert(binds.end(), b.binds.begin(), b.binds.end());
        const QString sql = QStringLiteral(
                                "SELECT li.pos, li.value, o.id, o.created, o.updated, o.data, o.lists FROM (%1) li "
                                "JOIN objects o ON o.class = ? AND o.id = json_extract(li.value, '$.objectId') "
                                "WHERE li.pos >= ? AND json_extract(li.value, '$.className') = ? AND %2 "
                                "ORDER BY li.pos")
                                .arg(source, where);
        const QStringList usedKeys = keysUsedBy(query);
        S::Use q(storage_, S::utf8(sql).c_str());
        for (size_t i = 0; i < binds.size(); ++i) S::bindValue(*q, int(i + 1), binds[i]);
        // Rows failing the rules are skipped without counting toward the limit, and the
        // statement's ORDER BY keeps list order.
        while (records.size() < limit && q->executeStep()) {
            const QString id = S::text(q->getColumn(2));
            const StoredRecord row{query.className, id, q->getColumn(3).getInt64(), q->getColumn(4).getInt64(),
                                   storage_.recordData(query.className, id, q->getColumn(5), q->getColumn(6))};
            // The same test as a query's row: a condition on a field the
            // caller may not see would tell what the record hides.
            const ReadAccess access = rules.readAccess(row);
            // The same rule test as runQuery: the row is dropped if the caller may read nothing of
            // it, or if any condition or order key is hidden.
            if (!access.any() ||
                std::any_of(usedKeys.begin(), usedKeys.end(), [&](const QString& k) { return !access.allows(k); }))
                continue;
            const StoredRecord shown = *AccessRules::visibleAs(row, access);
            // The raw element is returned, parsed from its stored JSON. The label names the
            // element's position and list, for use if parsing reports an error.
            result->elements.append(
                S::parseStored(QByteArray::fromStdString(q->getColumn(1).getString()),
                               QStringLiteral("element %1 of ").arg(q->getColumn(0).getInt64()) +
                                   S::listName(list.className, list.objectId, list.key))
                    .object());
            result->positions << int(q->getColumn(0).getInt64());
            // Each matching record is also placed in `included`, under the same key fetchVisible
            // uses.
            result->included.insert(shown.className + "/" + shown.objectId, shown);
            records << shown;
        }
    }
    // Includes start from the visible records the elements point to, in both branches.
    includePaths(records, query.includes, rules, &result->included);
    return {};
}

}  // namespace backend
