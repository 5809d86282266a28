#include "backend/RecordStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "backend/AccessRules.h"
#include "backend/RecordQueryBuilder.h"
#include "backend/ServiceEngine.h"
#include "backend/ServiceStorage.h"

namespace backend {

using S = ServiceStorage;

bool RecordStore::namesValid(const SaveOp& op) {
    if (!ServiceEngine::isValidName(op.className)) return false;
    for (auto it = op.set.begin(); it != op.set.end(); ++it)
        if (!ServiceEngine::isValidName(it.key())) return false;
    for (const QString& key : op.removed)
        if (!ServiceEngine::isValidName(key)) return false;
    return true;
}

Error RecordStore::save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results) {
    static const QStringList reservedKeys = {"objectId", "createdAt", "updatedAt", "className"};
    results->clear();
    for (const SaveOp& op : ops) {
        if (!namesValid(op)) return Error::make(Error::InvalidName);
        for (const QString& key : reservedKeys)
            if (op.set.contains(key) || op.removed.contains(key)) return Error::make(Error::InvalidName);
        if (op.objectId.isEmpty()) return Error::make(Error::ObjectNotFound);
    }
    AccessRules rules([this](const QString& c, const QString& i) { return storage_.loadRecord(c, i); });
    try {
        S::Transaction tx(storage_, true);
        const qint64 t = storage_.now();
        QList<SaveResult> done;
        for (const SaveOp& op : ops) {
            QString creator;
            std::optional<StoredRecord> existing = storage_.loadRecord(op.className, op.objectId, &creator);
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
                S::Use u(storage_, "UPDATE objects SET updated = ?, data = ? WHERE class = ? AND id = ?");
                u->bind(1, int64_t(t));
                u->bind(2, S::dumpData(data));
                u->bind(3, S::utf8(op.className));
                u->bind(4, S::utf8(op.objectId));
                u->exec();
            } else {
                S::Use ins(storage_,
                    "INSERT INTO objects (class, id, created, updated, creator, data) VALUES (?, ?, ?, ?, ?, ?)");
                ins->bind(1, S::utf8(op.className));
                ins->bind(2, S::utf8(op.objectId));
                ins->bind(3, int64_t(t));
                ins->bind(4, int64_t(t));
                if (actor.kind == Actor::Kind::User) ins->bind(5, S::utf8(actor.userId));
                else ins->bind(5);
                ins->bind(6, S::dumpData(data));
                ins->exec();
            }
            for (auto it = op.set.begin(); it != op.set.end(); ++it)
                storage_.writeIndex(op.className, op.objectId, it.key(), *it);
            for (const QString& key : op.removed)
                storage_.writeIndex(op.className, op.objectId, key, QJsonValue::Null);
            done << r;
        }
        tx.commit();
        *results = done;
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error RecordStore::remove(const Actor& actor, const QString& className, const QString& objectId) {
    if (!ServiceEngine::isValidName(className)) return Error::make(Error::InvalidName);
    AccessRules rules([this](const QString& c, const QString& i) { return storage_.loadRecord(c, i); });
    try {
        S::Transaction tx(storage_, true);
        QString creator;
        const auto existing = storage_.loadRecord(className, objectId, &creator);
        if (!existing) return Error::make(Error::ObjectNotFound);
        if (Error e = rules.checkDelete(actor, *existing, creator)) return e;
        for (const char* sql : {"DELETE FROM objects WHERE class = ? AND id = ?",
                                "DELETE FROM idx WHERE class = ? AND id = ?"}) {
            SQLite::Statement q(storage_.db(), sql);
            q.bind(1, S::utf8(className));
            q.bind(2, S::utf8(objectId));
            q.exec();
        }
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

Error RecordStore::get(const QString& className, const QString& objectId, StoredRecord* record) {
    if (!ServiceEngine::isValidName(className)) return Error::make(Error::InvalidName);
    try {
        const auto found = storage_.loadRecord(className, objectId);
        if (!found) return Error::make(Error::ObjectNotFound);
        *record = *found;
        return {};
    } catch (const std::exception& e) {
        return S::serviceError(e);
    }
}

namespace {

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

Error RecordStore::find(const StoredQuery& query, QueryResult* result) {
    *result = {};
    RecordQueryBuilder b;
    const QString where = b.conditions(query, "o");
    const QString order = b.orderBy(query);
    if (b.error) return b.error;
    for (const QString& path : query.includes)
        for (const QString& part : path.split('.'))
            if (!ServiceEngine::isValidName(part)) return Error::make(Error::InvalidName);
    const int limit = std::clamp(query.limit, 0, StoredQuery::kMaximumLimit);
    const int skip = std::max(0, query.skip);
    const QString sql = QStringLiteral(
                            "SELECT o.id, o.created, o.updated, o.data FROM objects o WHERE %1 "
                            "ORDER BY %2 LIMIT ? OFFSET ?")
                            .arg(where, order);
    b.binds.emplace_back(std::in_place_type<qint64>, limit);
    b.binds.emplace_back(std::in_place_type<qint64>, skip);
    try {
        storage_.trimCache();
        // Rows and their includes come from one state; a lone statement is one already.
        std::optional<S::Transaction> tx;
        if (!query.includes.isEmpty()) tx.emplace(storage_, false);
        {
            // Queries of one shape repeat (only their values differ): keep them prepared.
            S::Use q(storage_, S::utf8(sql).c_str());
            for (size_t i = 0; i < b.binds.size(); ++i) S::bindValue(*q, int(i + 1), b.binds[i]);
            while (q->executeStep())
                result->rows << StoredRecord{query.className, S::text(q->getColumn(0)),
                                             q->getColumn(1).getInt64(), q->getColumn(2).getInt64(),
                                             S::parseData(q->getColumn(3).getString())};
        }
        // Includes: walk each dotted path level by level; one statement per class and level.
        for (const QString& path : query.includes) {
            QList<StoredRecord> level = result->rows;
            for (const QString& key : path.split('.')) {
                QHash<QString, QSet<QString>> targets;
                for (const StoredRecord& r : level) collectRecordPointers(r.data.value(key), &targets);
                QList<StoredRecord> next;
                for (auto it = targets.begin(); it != targets.end(); ++it) {
                    if (!ServiceEngine::isValidName(it.key())) continue;
                    QJsonArray ids;
                    for (const QString& id : *it) ids.append(id);
                    SQLite::Statement fetch(storage_.db(),
                        "SELECT id, created, updated, data FROM objects WHERE class = ? AND id IN "
                        "(SELECT value FROM json_each(?))");
                    fetch.bind(1, S::utf8(it.key()));
                    fetch.bind(2, QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
                    while (fetch.executeStep()) {
                        StoredRecord r{it.key(), S::text(fetch.getColumn(0)), fetch.getColumn(1).getInt64(),
                                       fetch.getColumn(2).getInt64(), S::parseData(fetch.getColumn(3).getString())};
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
        return S::serviceError(e);
    }
}

}  // namespace backend
