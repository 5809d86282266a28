/*
 * Builds, for each test, a backend service with the app's record rules installed and a fixed cast
 * of users and records, then lets tests act as each kind of caller. SetUp signs up five users and
 * writes their groups, doctor and patient profiles and the records around them through the
 * service's record writer, keeping every resulting id in a field. The patient's profile is put
 * into the first group only after that profile exists. Tests pick a caller by Who: actor() gives
 * the in-process Actor for direct service calls, while client() opens and signs in a cached client
 * whose find and get wait for the asynchronous answer.
 */
#pragma once

// A service under the app's own rules, with one of each kind of caller:
// nobody, a patient, a pending doctor, the approved doctor of the patient's
// group and an approved doctor of another group, and the records around them
// as the operator's tool writes them.

#include <QJsonArray>

#include <map>

#include "backend/BackendFixture.h"
#include "records/RecordAccessRules.h"
#include "records/RecordKeys.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"

namespace recordstest {

using testsupport::waitUntil;

// The kinds of caller tests run as; strangerUser has no entry here, so tests reach it only through
// Actor::user directly.
enum class Who { Nobody, Patient, PendingDoctor, GroupDoctor, OtherDoctor };

// A printable label for a caller; the empty return after the switch only gives every path a value.
inline const char* whoName(Who who) {
    switch (who) {
    case Who::Nobody: return "nobody";
    case Who::Patient: return "patient";
    case Who::PendingDoctor: return "pending doctor";
    case Who::GroupDoctor: return "doctor of the group";
    case Who::OtherDoctor: return "doctor of another group";
    }
    return "";
}

class RecordRulesFixture : public backendtest::BackendFixture {
protected:
    void SetUp() override {
        // The base SetUp comes first because signUpUser, service() and the record writer used
        // below rely on it, and the rules are installed before any record is written.
        BackendFixture::SetUp();
        mirvale::RecordAccessRules::install();
        // A group's patients are stored as the app's folders store them.
        listsApart = mirvale::ServiceFolderSetup::listsKeptApart();
        using backend::Actor;
        // The phone numbers double as usernames; client() logs in with these same numbers, so its
        // table must stay in step with them.
        patientUser = signUpUser("13600000001").user.objectId;
        pendingUser = signUpUser("13600000002").user.objectId;
        groupDoctorUser = signUpUser("13600000003").user.objectId;
        otherDoctorUser = signUpUser("13600000004").user.objectId;
        strangerUser = signUpUser("13600000005").user.objectId;

        // group starts with no fields; its hasUsers is filled in later, once patientInfo has an
        // id.
        group = put("ChatGroup", {});
        // otherGroup lists no patients, so its approved doctor has nobody in its group.
        otherGroup = put("ChatGroup", {{"hasUsers", QJsonArray()}});
        // The pending doctor names the group too: approval, not the pointer, opens it.
        pendingDoctor = putDoctor(pendingUser, "13600000002", "待审核", group);
        groupDoctor = putDoctor(groupDoctorUser, "13600000003", "审核通过", group);
        otherDoctor = putDoctor(otherDoctorUser, "13600000004", "审核通过", otherGroup);
        // patientInfo is the profile placed in group; strangerInfo is never listed in any group.
        patientInfo = put("UserInformation", {{"userObject", pointer("_user", patientUser)},
                                              {"name", "病人"},
                                              {"patientPhoneNumber", "13600000001"},
                                              {"patientIDNumber", "110101199001011234"}});
        strangerInfo = put("UserInformation", {{"userObject", pointer("_user", strangerUser)},
                                               {"patientIDNumber", "110101199001015678"}});
        // Runs after patientInfo is written because the pointer needs its id; only this profile is
        // listed, which leaves strangerInfo outside every group.
        change("ChatGroup", group, {{"hasUsers", QJsonArray{pointer("UserInformation", patientInfo)}}});
        // patientMember belongs to the patient's user; strangerMember belongs to strangerUser and
        // serves the tests as a member of another patient.
        patientMember = put("Members", {{"userObject", pointer("_user", patientUser)},
                                        {"patientName", "家属"},
                                        {"patientIDNumber", "110101199001019999"}});
        strangerMember = put("Members", {{"userObject", pointer("_user", strangerUser)},
                                         {"patientIDNumber", "110101199001010000"}});
        // Names the patient, its member and groupDoctor as author; patientsDocument below carries
        // only an owner.
        doctorsDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                           {"patient", pointer("Members", patientMember)},
                                           {"doctor", pointer("DoctorInformation", groupDoctor)},
                                           {"type", "病历"}});
        patientsDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)}, {"type", "病例"}});
        // A booking owned by the patient and confirmed by groupDoctor.
        order = put("Order", {{"owner", pointer("UserInformation", patientInfo)},
                              {"confirmedDoctor", pointer("DoctorInformation", groupDoctor)}});
        hospital = put("Hospital", {{"name", "医院"}});
        generalDepartment = put("GeneralDepartment", {{"name", "内科"}});
        // doctorId holds groupDoctor's plain id string, not a pointer.
        news = put("News", {{"title", "新闻"}, {"doctorId", groupDoctor}});
        agency = put("Agency", {{"area", "北京"}, {"phoneNumber", "010-1"}});
        bookable = put("Department", {{"name", "内科"}, {"inHospital", pointer("Hospital", hospital)}});
        banner = put("RecommendNews", {{"pos", 1}, {"news", pointer("News", news)}});
        // A device row already bound to groupDoctor, used by the delete cases.
        installation = put("_installation", {{"deviceProfile", "doctorProd"},
                                             {"doctor", pointer("DoctorInformation", groupDoctor)}});
    }

    QString put(const QString& cls, const QJsonObject& data) {
        QString id;
        // A failure is a non-fatal expectation, so setup goes on and returns whatever the writer
        // left in id, which stays empty if it set nothing.
        const backend::Error e = mirvale::ServiceRecordWriter(service()).create(cls, data, &id);
        EXPECT_FALSE(e) << cls.toStdString() << ": " << e.localizedDescription.toStdString();
        return id;
    }

    void change(const QString& cls, const QString& id, const QJsonObject& data) {
        // Updates the named fields of an existing record, with the same non-fatal failure check as
        // put.
        const backend::Error e = mirvale::ServiceRecordWriter(service()).update(cls, id, data);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
    }

    QString putDoctor(const QString& user, const QString& phone, const QString& status, const QString& inGroup) {
        // The name is a fixed prefix plus the phone's last digit; "13600000003" gives the suffix
        // "3", so each doctor gets a different name.
        return put("DoctorInformation", {{"userObject", pointer("_user", user)},
                                         {"name", "医生" + phone.right(1)},
                                         {"phoneNumber", phone},
                                         {"approvalStatus", status},
                                         {"inChatGroup", pointer("ChatGroup", inGroup)},
                                         // What a doctor's list and page show to patients.
                                         {"level", "主治医师"},
                                         {"description", "从事临床工作十年"}});
    }

    backend::Actor actor(Who who) const {
        switch (who) {
        // A default Actor is the signed-out caller; the write tests expect NotSignedIn from it.
        case Who::Nobody: return {};
        case Who::Patient: return backend::Actor::user(patientUser);
        case Who::PendingDoctor: return backend::Actor::user(pendingUser);
        case Who::GroupDoctor: return backend::Actor::user(groupDoctorUser);
        case Who::OtherDoctor: return backend::Actor::user(otherDoctorUser);
        }
        return {};
    }

    // A client on its own device, signed in as `who` (the password of signUpUser).
    backend::Client& client(Who who) {
        // operator[] inserts an empty pointer on the first call for who, so a filled slot means
        // the client already exists.
        auto& slot = clients_[who];
        if (slot) return *slot;
        // The device name comes from the enum value: GroupDoctor is 3, giving "device-3", so every
        // caller gets its own device.
        slot = openClient(QStringLiteral("device-%1").arg(int(who)));
        // Nobody has no entry; phones.at is reached only for the four signed-in kinds, all of
        // which are listed.
        static const std::map<Who, const char*> phones = {{Who::Patient, "13600000001"},
                                                          {Who::PendingDoctor, "13600000002"},
                                                          {Who::GroupDoctor, "13600000003"},
                                                          {Who::OtherDoctor, "13600000004"}};
        if (who != Who::Nobody) {
            bool done = false;
            // The callback sets done by reference, and waitUntil polls until it flips or gives up.
            slot->logInWithUsername(phones.at(who), "secret1", [&](const backend::ObjectPtr& user, const backend::Error& e) {
                EXPECT_TRUE(user) << e.localizedDescription.toStdString();
                done = true;
            });
            // The slot is filled before the login, so later calls return the cached client without
            // logging in again, even if this login failed.
            EXPECT_TRUE(waitUntil([&] { return done; }));
        }
        return *slot;
    }

    // The rows and error of one findObjects call, kept together so a test can check either.
    struct Answer {
        QList<backend::ObjectPtr> rows;
        backend::Error error;
    };

    Answer find(Who who, const backend::Query& query) {
        Answer answer;
        bool done = false;
        // If the callback never arrives within waitUntil, the returned Answer keeps its default
        // empty rows and error.
        client(who).findObjects(query, [&](const QList<backend::ObjectPtr>& rows, const backend::Error& e) {
            answer = {rows, e};
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return answer;
    }

    // The record through a get, or nothing (with the error).
    backend::ObjectPtr get(Who who, const QString& cls, const QString& id, backend::Error* error = nullptr) {
        backend::ObjectPtr found;
        bool done = false;
        client(who).getObjectWithId(cls, id, [&](const backend::ObjectPtr& o, const backend::Error& e) {
            found = o;
            // The error is written only when the caller passes somewhere to put it.
            if (error) *error = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return found;
    }

    // Ids of the signed-up users and of the records SetUp writes; tests use them to name targets
    // and build pointers.
    QString patientUser, pendingUser, groupDoctorUser, otherDoctorUser, strangerUser;
    QString group, otherGroup, pendingDoctor, groupDoctor, otherDoctor, patientInfo, strangerInfo;
    QString patientMember, strangerMember, doctorsDocument, patientsDocument, order, hospital, news, installation;
    QString agency, bookable, banner, generalDepartment;

private:
    // One client per caller, owned here and destroyed with the fixture.
    std::map<Who, std::unique_ptr<backend::Client>> clients_;
};

}  // namespace recordstest
