#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "backend/Query.h"
#include "backend/Value.h"

namespace mirvale {

// The queries that more than one screen asks, written once: a screen that
// needs one of the app's shared queries takes it from here.
//
// A query whose condition would compare with a missing record or id is not
// made (std::nullopt): equality with nothing matches every row without the
// key, which would list other people's records. The caller then asks nothing.
// Queries that take "all" rows are run through AllRowsQuery::findAll: one
// call to the service answers a page of them at most.
class RecordQueries {
public:
    // The doctor record of `user`, with the department, hospital and chat
    // group it points at included (start-up's refresh, both sign-ins).
    static backend::Query doctorOfUser(const backend::ObjectPtr& user);
    // The id of the chat group a doctor's record points at; empty without one.
    static QString chatGroupIdOf(const backend::ObjectPtr& doctor);

    // The doctor's chat group with its whole list of patients included.
    static std::optional<backend::Query> chatGroupWithPatients(const backend::ObjectPtr& doctor);
    // The patients of a group query's answer: the last row's `hasUsers`, in
    // the group's order; empty when there is no row or the list is missing.
    static QList<backend::ObjectPtr> patientsOfGroup(const QList<backend::ObjectPtr>& rows);

    // The patients of the doctor's group at positions [skip, skip + limit)
    // of its `hasUsers`, in the group's order (the patients tab and the
    // group's patient list page through them; Client::findListElements also
    // tells the group's size).
    static std::optional<backend::Query> patientsOfGroupPage(const backend::ObjectPtr& doctor, int skip, int limit);
    // The first patient of the doctor's group from position `from` on whose
    // new-record flag is set.
    static std::optional<backend::Query> flaggedPatientOfGroupFrom(const backend::ObjectPtr& doctor, int from);

    // The family members a patient's user registered, newest first.
    static std::optional<backend::Query> familyOfPatient(const backend::ObjectPtr& patient);
    // The family members the signed-in user registered, newest first.
    static std::optional<backend::Query> familyOfUser(const backend::ObjectPtr& user);

    // A member's records written by anyone but `doctor` (records without an
    // author included): the archive's "患者档案".
    static std::optional<backend::Query> othersRecordsOfMember(const backend::ObjectPtr& member,
                                                               const backend::ObjectPtr& doctor);
    // A member's records written by `doctor`: the archive's "患者病历".
    static std::optional<backend::Query> doctorsRecordsOfMember(const backend::ObjectPtr& member,
                                                                const backend::ObjectPtr& doctor);
    // One record with its photos included (record detail).
    static std::optional<backend::Query> recordWithPhotos(const QString& documentId);
    // The backend user of a patient, whose user name is the chat peer id.
    static std::optional<backend::Query> userOfPatient(const backend::ObjectPtr& patient);
    // The records a user's own record owns (patient-side archive).
    static std::optional<backend::Query> recordsOfOwner(const backend::ObjectPtr& owner);
    // The patient profiles of the accounts whose user names (a patient's
    // chat id: the number its account verified) are among the chat client
    // ids, with those accounts: the number a profile holds is the visiting
    // person's, whoever that is. Empty ids left out; nothing when none is left.
    static std::optional<backend::Query> patientsOfChatIds(const QStringList& clientIds);
    // The patient profiles whose visiting numbers are among the chat client
    // ids, with their owners' accounts (a number only speaks for the account
    // whose user name it is); empty ids left out, nothing when none is left.
    static std::optional<backend::Query> patientsWithChatIds(const QStringList& clientIds);
    // The articles published under a doctor's name (`News` whose `doctorId`
    // is the doctor record's id), in the service's order.
    static std::optional<backend::Query> articlesOfDoctor(const backend::ObjectPtr& doctor);

    // The orders a user's own record booked, with their hospitals, earliest
    // visit first ("我的预约").
    static std::optional<backend::Query> ordersOfOwner(const backend::ObjectPtr& owner);
    // One order of the owner's by its number, with what its detail shows.
    // Never asked for a number of 0 (an order the back office has not
    // numbered yet) nor without the owner: another account's order never shows.
    static std::optional<backend::Query> orderOfOwnerWithNumber(const backend::ObjectPtr& owner, qint64 orderId);
    // The owner's order that is this record (one the back office has not
    // numbered yet), with the same includes; none without an id or owner.
    static std::optional<backend::Query> orderOfOwnerWithRecordId(const backend::ObjectPtr& owner,
                                                                  const QString& objectId);
    // The owner's order booked last, alone, with what the detail shows.
    static std::optional<backend::Query> ordersOfOwnerForDetail(const backend::ObjectPtr& owner);

private:
    static std::optional<backend::Query> chatGroupIncluding(const backend::ObjectPtr& doctor, const char* key);
    static std::optional<backend::Query> membersOfUser(const backend::Value& user);
    static std::optional<backend::Query> recordsOfMember(const backend::ObjectPtr& member,
                                                         const backend::ObjectPtr& doctor, bool byDoctor);
    static void includeOrderDetail(backend::Query& query);
    // A pointer value that names a record, or nothing.
    static bool namesRecord(const backend::Value& value);
    // The chat ids as a query's values, empty ones left out.
    static backend::ValueList chatIdValues(const QStringList& clientIds);
};

}  // namespace mirvale
