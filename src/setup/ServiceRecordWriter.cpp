#include "setup/ServiceRecordWriter.h"

#include "records/RecordKeys.h"

namespace mirvale {

using backend::Actor;
using backend::SaveOp;
using backend::SaveResult;
using backend::ServiceEngine;
using backend::StoredQuery;
using backend::StoredRecord;

QJsonObject ServiceRecordWriter::pointer(const QString& className, const QString& objectId) {
    return {{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

QJsonObject ServiceRecordWriter::date(const QDateTime& when) {
    return {{"__type", "Date"}, {"iso", when.toUTC().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")}};
}

QJsonObject ServiceRecordWriter::file(const backend::StoredFile& f) {
    return {{"__type", "File"}, {"id", f.objectId}, {"name", f.name}, {"url", f.url}, {"mime_type", f.mimeType}};
}

QString ServiceRecordWriter::pointedId(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return o.value("__type").toString() == "Pointer" ? o.value("objectId").toString() : QString();
}

backend::Error ServiceRecordWriter::create(const QString& className, const QJsonObject& data, QString* objectId) {
    const QString id = ServiceEngine::newObjectId();
    QList<SaveResult> results;
    const backend::Error e = engine_.save(Actor::service(), {SaveOp{className, id, true, data, {}}}, &results);
    if (!e && objectId) *objectId = id;
    return e;
}

backend::Error ServiceRecordWriter::update(const QString& className, const QString& objectId,
                                           const QJsonObject& set, const QStringList& removed) {
    QList<SaveResult> results;
    return engine_.save(Actor::service(), {SaveOp{className, objectId, false, set, removed}}, &results);
}

backend::Error ServiceRecordWriter::append(const QString& className, const QString& objectId, const QString& key,
                                           const QJsonValue& value) {
    return engine_.appendAsService(className, objectId, key, value);
}

backend::Error ServiceRecordWriter::field(const QString& className, const QString& objectId, const QString& key,
                                          QJsonValue* value) {
    return engine_.fieldAsService(className, objectId, key, value);
}

backend::Error ServiceRecordWriter::createUser(const QString& username, const QString& password,
                                               const QString& mobilePhoneNumber, StoredRecord* user) {
    StoredRecord made;
    const backend::Error e = engine_.createUserAsService(username, password, mobilePhoneNumber, &made);
    if (!e && user) *user = made;
    return e;
}

backend::Error ServiceRecordWriter::get(const QString& className, const QString& objectId, StoredRecord* record) {
    return engine_.get(backend::Actor::service(), className, objectId, record);
}

backend::Error ServiceRecordWriter::findOne(const QString& className, const QString& key, const QJsonValue& value,
                                            std::optional<StoredRecord>* found) {
    found->reset();
    StoredQuery q;
    q.className = className;
    q.conditions << StoredQuery::Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    q.limit = 1;
    backend::QueryResult result;
    if (backend::Error e = engine_.find(backend::Actor::service(), q, &result)) return e;
    if (!result.rows.isEmpty()) *found = result.rows.first();
    return {};
}

backend::Error ServiceRecordWriter::findAll(const QString& className, QList<StoredRecord>* rows,
                                            const QString& key, const QJsonValue& value) {
    rows->clear();
    StoredQuery q;
    q.className = className;
    if (!key.isEmpty()) q.conditions << StoredQuery::Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    q.limit = StoredQuery::kMaximumLimit;
    // One page is at most the query limit: read on until a page comes back short.
    for (;;) {
        backend::QueryResult page;
        if (backend::Error e = engine_.find(backend::Actor::service(), q, &page)) {
            rows->clear();
            return e;
        }
        *rows += page.rows;
        if (page.rows.size() < q.limit) return {};
        q.skip += q.limit;
    }
}

backend::Error ServiceRecordWriter::recordsOfPerson(const QString& className, const QString& numberKey,
                                                    const QString& number, QList<StoredRecord>* rows) {
    rows->clear();
    if (number.isEmpty()) return {};
    const QString owner = QString::fromUtf8(keys::doctor::kUserObject);
    std::optional<StoredRecord> user;
    if (backend::Error e = findOne(QString::fromUtf8(keys::kUserClass), QString::fromUtf8(keys::user::kUsername),
                                   number, &user))
        return e;
    QList<StoredRecord> found;
    if (user) {
        if (backend::Error e = findAll(className, &found, owner, pointer(QString::fromUtf8(keys::kUserClass), user->objectId)))
            return e;
    }
    QList<StoredRecord> numbered;
    if (backend::Error e = findAll(className, &numbered, numberKey, number)) return e;
    for (const StoredRecord& r : numbered) {
        const QJsonValue o = r.data.value(owner);
        if (o.isUndefined() || o.isNull()) found << r;
    }
    *rows = found;
    return {};
}

backend::Error ServiceRecordWriter::chatIdOf(const StoredRecord& record, const QString& numberKey, QString* chatId) {
    chatId->clear();
    const QJsonValue owner = record.data.value(QString::fromUtf8(keys::doctor::kUserObject));
    if (owner.isUndefined() || owner.isNull()) {
        *chatId = record.data.value(numberKey).toString();
        return {};
    }
    StoredRecord user;
    const backend::Error e = get(QString::fromUtf8(keys::kUserClass), pointedId(owner), &user);
    if (e.code == backend::Error::ObjectNotFound) return {};
    if (e) return e;
    *chatId = user.data.value(QString::fromUtf8(keys::user::kUsername)).toString();
    return {};
}

}  // namespace mirvale
