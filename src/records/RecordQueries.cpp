#include "records/RecordQueries.h"

#include "backend/Object.h"
#include "records/RecordKeys.h"

namespace mirvale {

backend::Query RecordQueries::doctorOfUser(const backend::ObjectPtr& user) {
    backend::Query query(QString::fromUtf8(keys::doctor::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::doctor::kUserObject), user)
        .includeKey(QString::fromUtf8(keys::doctor::kInDepartment))
        .includeKey(QString::fromUtf8(keys::doctor::kInHospital))
        .includeKey(QString::fromUtf8(keys::doctor::kInChatGroup));
    return query;
}

QString RecordQueries::chatGroupIdOf(const backend::ObjectPtr& doctor) {
    const auto group = doctor ? doctor->objectForKey(QString::fromUtf8(keys::doctor::kInChatGroup)).toObject() : nullptr;
    return group ? group->objectId() : QString();
}

bool RecordQueries::namesRecord(const backend::Value& value) {
    const backend::ObjectPtr object = value.toObject();
    return object && !object->objectId().isEmpty();
}

std::optional<backend::Query> RecordQueries::chatGroupIncluding(const backend::ObjectPtr& doctor, const char* key) {
    const QString groupId = chatGroupIdOf(doctor);
    if (groupId.isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::chatgroup::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::kObjectId), groupId).includeKey(QString::fromUtf8(key));
    return query;
}

std::optional<backend::Query> RecordQueries::chatGroupWithPatients(const backend::ObjectPtr& doctor) {
    return chatGroupIncluding(doctor, keys::chatgroup::kHasUsers);
}

QList<backend::ObjectPtr> RecordQueries::patientsOfGroup(const QList<backend::ObjectPtr>& rows) {
    QList<backend::ObjectPtr> patients;
    if (rows.isEmpty() || !rows.last()) return patients;
    const backend::Value list = rows.last()->objectForKey(QString::fromUtf8(keys::chatgroup::kHasUsers));
    if (list.type() != backend::Value::Type::Array) return patients;
    for (const backend::Value& item : list.toList())
        if (const backend::ObjectPtr patient = item.toObject()) patients.append(patient);
    return patients;
}

std::optional<backend::Query> RecordQueries::patientsOfGroupPage(const backend::ObjectPtr& doctor, int skip,
                                                                 int limit) {
    const backend::ObjectPtr group =
        doctor ? doctor->objectForKey(QString::fromUtf8(keys::doctor::kInChatGroup)).toObject() : nullptr;
    if (!group || group->objectId().isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::patient::kClass));
    query.elementsOfList(group, QString::fromUtf8(keys::chatgroup::kHasUsers)).setSkip(skip).setLimit(limit);
    return query;
}

std::optional<backend::Query> RecordQueries::flaggedPatientOfGroupFrom(const backend::ObjectPtr& doctor, int from) {
    auto query = patientsOfGroupPage(doctor, from, 1);
    if (query) query->whereKeyEqualTo(QString::fromUtf8(keys::patient::kNewDocument), backend::Value(qint64(1)));
    return query;
}

std::optional<backend::Query> RecordQueries::membersOfUser(const backend::Value& user) {
    if (!namesRecord(user)) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::member::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::member::kUserObject), user)
        .orderByDescending(QString::fromUtf8(keys::kUpdatedAt));
    return query;
}

std::optional<backend::Query> RecordQueries::familyOfPatient(const backend::ObjectPtr& patient) {
    if (!patient) return std::nullopt;
    return membersOfUser(patient->objectForKey(QString::fromUtf8(keys::patient::kUserObject)));
}

std::optional<backend::Query> RecordQueries::familyOfUser(const backend::ObjectPtr& user) {
    return membersOfUser(backend::Value(user));
}

std::optional<backend::Query> RecordQueries::recordsOfMember(const backend::ObjectPtr& member,
                                                             const backend::ObjectPtr& doctor, bool byDoctor) {
    if (!namesRecord(backend::Value(member)) || !namesRecord(backend::Value(doctor))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::document::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::document::kPatient), member);
    const QString doctorKey = QString::fromUtf8(keys::document::kDoctor);
    if (byDoctor)
        query.whereKeyEqualTo(doctorKey, doctor);
    else
        query.whereKeyNotEqualTo(doctorKey, doctor);
    return query;
}

std::optional<backend::Query> RecordQueries::othersRecordsOfMember(const backend::ObjectPtr& member,
                                                                   const backend::ObjectPtr& doctor) {
    return recordsOfMember(member, doctor, false);
}

std::optional<backend::Query> RecordQueries::doctorsRecordsOfMember(const backend::ObjectPtr& member,
                                                                    const backend::ObjectPtr& doctor) {
    return recordsOfMember(member, doctor, true);
}

std::optional<backend::Query> RecordQueries::recordWithPhotos(const QString& documentId) {
    if (documentId.isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::document::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::kObjectId), documentId)
        .includeKey(QString::fromUtf8(keys::document::kFiles));
    return query;
}

std::optional<backend::Query> RecordQueries::userOfPatient(const backend::ObjectPtr& patient) {
    const backend::ObjectPtr user =
        patient ? patient->objectForKey(QString::fromUtf8(keys::patient::kUserObject)).toObject() : nullptr;
    if (!user || user->objectId().isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::kUserClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::kObjectId), user->objectId());
    return query;
}

std::optional<backend::Query> RecordQueries::recordsOfOwner(const backend::ObjectPtr& owner) {
    if (!namesRecord(backend::Value(owner))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::document::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::document::kOwner), owner);
    return query;
}

backend::ValueList RecordQueries::chatIdValues(const QStringList& clientIds) {
    backend::ValueList values;
    // An empty id names nobody: it would match every row without one.
    for (const QString& id : clientIds)
        if (!id.isEmpty()) values.append(id);
    return values;
}

std::optional<backend::Query> RecordQueries::patientsOfChatIds(const QStringList& clientIds) {
    const backend::ValueList names = chatIdValues(clientIds);
    if (names.isEmpty()) return std::nullopt;
    backend::Query accounts(QString::fromUtf8(keys::kUserClass));
    accounts.whereKeyContainedIn(QString::fromUtf8(keys::user::kUsername), names);
    backend::Query query(QString::fromUtf8(keys::patient::kClass));
    query.whereKeyMatchesQuery(QString::fromUtf8(keys::patient::kUserObject), accounts)
        .includeKey(QString::fromUtf8(keys::patient::kUserObject));
    return query;
}

std::optional<backend::Query> RecordQueries::patientsWithChatIds(const QStringList& clientIds) {
    const backend::ValueList numbers = chatIdValues(clientIds);
    if (numbers.isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::patient::kClass));
    query.whereKeyContainedIn(QString::fromUtf8(keys::patient::kPatientPhoneNumber), numbers)
        .includeKey(QString::fromUtf8(keys::patient::kUserObject));
    return query;
}

std::optional<backend::Query> RecordQueries::ordersOfOwner(const backend::ObjectPtr& owner) {
    if (!namesRecord(backend::Value(owner))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::order::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::order::kOwner), owner)
        .includeKey(QString::fromUtf8(keys::order::kHospital))
        .orderByAscending(QString::fromUtf8(keys::order::kExpectedTime));
    return query;
}

void RecordQueries::includeOrderDetail(backend::Query& query) {
    for (const char* key : {keys::order::kOwner, keys::order::kDepartment, keys::order::kConfirmedDoctor,
                            keys::order::kHospital})
        query.includeKey(QString::fromUtf8(key));
}

std::optional<backend::Query> RecordQueries::orderOfOwnerWithNumber(const backend::ObjectPtr& owner, qint64 orderId) {
    if (orderId == 0 || !namesRecord(backend::Value(owner))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::order::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::order::kOrderId), orderId)
        .whereKeyEqualTo(QString::fromUtf8(keys::order::kOwner), owner);
    includeOrderDetail(query);
    return query;
}

std::optional<backend::Query> RecordQueries::orderOfOwnerWithRecordId(const backend::ObjectPtr& owner,
                                                                      const QString& objectId) {
    if (objectId.isEmpty() || !namesRecord(backend::Value(owner))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::order::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::kObjectId), objectId)
        .whereKeyEqualTo(QString::fromUtf8(keys::order::kOwner), owner);
    includeOrderDetail(query);
    return query;
}

std::optional<backend::Query> RecordQueries::ordersOfOwnerForDetail(const backend::ObjectPtr& owner) {
    if (!namesRecord(backend::Value(owner))) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::order::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::order::kOwner), owner)
        .orderByDescending(QString::fromUtf8(keys::kCreatedAt))
        .setLimit(1);
    includeOrderDetail(query);
    return query;
}

std::optional<backend::Query> RecordQueries::articlesOfDoctor(const backend::ObjectPtr& doctor) {
    if (!doctor || doctor->objectId().isEmpty()) return std::nullopt;
    backend::Query query(QString::fromUtf8(keys::news::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::news::kDoctorId), doctor->objectId());
    return query;
}

}  // namespace mirvale
