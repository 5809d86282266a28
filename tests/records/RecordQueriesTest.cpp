// The shared record queries against the embedded service under the app's
// rules: each asks what its screens need, a doctor's archive splits a
// member's records into other doctors' and its own, and a query on a missing
// record is never made.
#include <QSet>

#include "RecordRulesFixture.h"
#include "records/AllRowsQuery.h"
#include "records/RecordQueries.h"

using namespace backend;
using mirvale::AllRowsQuery;
using mirvale::RecordQueries;
using recordstest::RecordRulesFixture;
using recordstest::Who;

class RecordQueriesTest : public RecordRulesFixture {
protected:
    void SetUp() override {
        RecordRulesFixture::SetUp();
        // A second family member, saved later, and records of every kind for the first.
        nowMs += 1000;
        secondMember = put("Members", {{"userObject", pointer("_user", patientUser)}, {"patientName", "二号"}});
        pendingsDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                            {"patient", pointer("Members", patientMember)},
                                            {"doctor", pointer("DoctorInformation", pendingDoctor)}});
        unsignedDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                            {"patient", pointer("Members", patientMember)}});
        nullAuthorDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                              {"patient", pointer("Members", patientMember)},
                                              {"doctor", QJsonValue::Null}});
        secondMembersDocument = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                                 {"patient", pointer("Members", secondMember)},
                                                 {"doctor", pointer("DoctorInformation", groupDoctor)}});
    }

    // A doctor's own record as the app holds it after sign-in.
    ObjectPtr doctorRecord(Who who, const QString& user) {
        const Answer a = find(who, RecordQueries::doctorOfUser(Object::objectWithoutDataWithClassName("_user", user)));
        EXPECT_EQ(a.rows.size(), 1);
        return a.rows.value(0);
    }

    static ObjectPtr ref(const QString& cls, const QString& id) { return Object::objectWithoutDataWithClassName(cls, id); }

    static QSet<QString> ids(const QList<ObjectPtr>& rows) {
        QSet<QString> out;
        for (const ObjectPtr& o : rows) out.insert(o->objectId());
        return out;
    }

    QSet<QString> answerIds(Who who, const std::optional<Query>& query) {
        EXPECT_TRUE(query.has_value());
        if (!query) return {};
        const Answer a = find(who, *query);
        EXPECT_FALSE(a.error) << a.error.localizedDescription.toStdString();
        return ids(a.rows);
    }

    // Every row, as the lists that show them all ask for them; the answer counted once.
    Answer findAll(Who who, const Query& query) {
        Answer answer;
        int answers = 0;
        AllRowsQuery::findAll(
            query,
            [&](const QList<ObjectPtr>& rows, const Error& e) {
                answer = {rows, e};
                ++answers;
            },
            &client(who));
        EXPECT_TRUE(testsupport::waitUntil([&] { return answers > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        return answer;
    }

    QString secondMember, pendingsDocument, unsignedDocument, nullAuthorDocument, secondMembersDocument;
};

TEST_F(RecordQueriesTest, TheGroupQueryListsTheDoctorsPatientsWithTheirProfiles) {
    const ObjectPtr doctor = doctorRecord(Who::GroupDoctor, groupDoctorUser);
    ASSERT_TRUE(doctor);
    const auto query = RecordQueries::chatGroupWithPatients(doctor);
    ASSERT_TRUE(query);
    const Answer a = find(Who::GroupDoctor, *query);
    ASSERT_EQ(a.rows.size(), 1);
    const QList<ObjectPtr> patients = RecordQueries::patientsOfGroup(a.rows);
    ASSERT_EQ(patients.size(), 1);
    EXPECT_EQ(patients[0]->objectId(), patientInfo);
    EXPECT_EQ(patients[0]->objectForKey("name").toString(), "病人");

    // Another group's doctor gets nothing.
    EXPECT_TRUE(answerIds(Who::OtherDoctor, query).isEmpty());

    // A record without a group asks nothing.
    const ObjectPtr groupless = Object::objectWithClassName("DoctorInformation");
    EXPECT_FALSE(RecordQueries::chatGroupWithPatients(groupless));
    EXPECT_FALSE(RecordQueries::chatGroupWithPatients(nullptr));
}

TEST_F(RecordQueriesTest, TheGroupsPatientsComeAPageAtATimeToItsDoctorAlone) {
    // The group: the fixture's patient, then four more, the third and the
    // fifth flagged, each with a user whose name the doctor may read.
    QJsonArray members{pointer("UserInformation", patientInfo)};
    QStringList patients{patientInfo};
    for (int i = 1; i < 5; ++i) {
        patients << put("UserInformation", {{"name", QStringLiteral("病人%1").arg(i)},
                                            {"userObject", pointer("_user", patientUser)},
                                            {"newDocument", i == 2 || i == 4 ? 1 : 0}});
        members.append(pointer("UserInformation", patients.last()));
    }
    change("ChatGroup", group, {{"hasUsers", members}});
    const ObjectPtr doctor = doctorRecord(Who::GroupDoctor, groupDoctorUser);
    ASSERT_TRUE(doctor);

    struct Part {
        ListPart part;
        Error error;
    };
    const auto read = [&](Who who, const std::optional<Query>& query) {
        Part answer;
        EXPECT_TRUE(query.has_value());
        if (!query) return answer;
        bool done = false;
        client(who).findListElements(*query, [&](const ListPart& part, const Error& e) {
            answer = {part, e};
            done = true;
        });
        EXPECT_TRUE(recordstest::waitUntil([&] { return done; }));
        return answer;
    };
    const auto idsOf = [](const ListPart& part) {
        QStringList out;
        for (const ObjectPtr& o : part.objects) out << o->objectId();
        return out;
    };

    // Pages in the group's order, the profiles whole and their users as asked.
    struct Case {
        int skip, limit;
        QList<int> positions;
    } pages[] = {{0, 2, {0, 1}}, {2, 2, {2, 3}}, {4, 2, {4}}, {5, 2, {}}};
    for (const Case& c : pages) {
        const Part page = read(Who::GroupDoctor, RecordQueries::patientsOfGroupPage(doctor, c.skip, c.limit));
        ASSERT_FALSE(page.error) << page.error.localizedDescription.toStdString();
        EXPECT_EQ(page.part.length, 5);
        EXPECT_EQ(page.part.positions, c.positions);
        EXPECT_EQ(idsOf(page.part), patients.mid(c.skip, c.limit));
        for (const ObjectPtr& p : page.part.objects) EXPECT_TRUE(p->containsKey("name"));
    }

    // The first flagged patient from a position on.
    struct Flagged {
        int from;
        QStringList ids;
    } flagged[] = {{0, {patients[2]}}, {3, {patients[4]}}, {5, {}}};
    for (const Flagged& f : flagged) {
        const Part answer = read(Who::GroupDoctor, RecordQueries::flaggedPatientOfGroupFrom(doctor, f.from));
        ASSERT_FALSE(answer.error);
        EXPECT_EQ(idsOf(answer.part), f.ids) << "from " << f.from;
    }

    // Nobody else gets anything of the group: not its size, not a patient.
    for (const Who who : {Who::Nobody, Who::Patient, Who::PendingDoctor, Who::OtherDoctor}) {
        SCOPED_TRACE(recordstest::whoName(who));
        for (const auto& query : {RecordQueries::patientsOfGroupPage(doctor, 0, 10),
                                  RecordQueries::flaggedPatientOfGroupFrom(doctor, 0)}) {
            const Part answer = read(who, query);
            EXPECT_EQ(answer.error.code, Error::ObjectNotFound);
            EXPECT_TRUE(answer.part.objects.isEmpty());
            EXPECT_EQ(answer.part.length, 0);
        }
    }

    // A record without a group asks nothing.
    EXPECT_FALSE(RecordQueries::patientsOfGroupPage(Object::objectWithClassName("DoctorInformation"), 0, 10));
    EXPECT_FALSE(RecordQueries::flaggedPatientOfGroupFrom(nullptr, 0));
}

TEST_F(RecordQueriesTest, PatientsOfAGroupAnswerTakeTheLastRowsList) {
    const auto groupWith = [](const std::optional<Value>& hasUsers) {
        ObjectPtr g = Object::objectWithClassName("ChatGroup");
        if (hasUsers) g->setObject(*hasUsers, "hasUsers");
        return g;
    };
    const ObjectPtr a = ref("UserInformation", "a"), b = ref("UserInformation", "b");
    struct Case {
        const char* what;
        QList<ObjectPtr> rows;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"no row", {}, {}},
        {"no list", {groupWith(std::nullopt)}, {}},
        {"an empty list", {groupWith(Value(ValueList{}))}, {}},
        {"not a list", {groupWith(Value("x"))}, {}},
        {"the group's order", {groupWith(Value(ValueList{Value(b), Value(a)}))}, {"b", "a"}},
        {"the last row wins", {groupWith(Value(ValueList{Value(a)})), groupWith(Value(ValueList{Value(b)}))}, {"b"}},
        {"non-records skipped", {groupWith(Value(ValueList{Value("x"), Value(a)}))}, {"a"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const ObjectPtr& p : RecordQueries::patientsOfGroup(c.rows)) got << p->objectId();
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(RecordQueriesTest, FamiliesComeNewestFirstForTheirUserAndTheGroupsDoctor) {
    const ObjectPtr patient = find(Who::GroupDoctor, Query("UserInformation").whereKeyEqualTo("objectId", patientInfo)).rows.value(0);
    ASSERT_TRUE(patient);
    const auto family = RecordQueries::familyOfPatient(patient);
    ASSERT_TRUE(family);
    const Answer a = find(Who::GroupDoctor, *family);
    ASSERT_EQ(a.rows.size(), 2);
    EXPECT_EQ(a.rows[0]->objectId(), secondMember);
    EXPECT_EQ(a.rows[1]->objectId(), patientMember);
    EXPECT_TRUE(answerIds(Who::OtherDoctor, family).isEmpty());

    // The user's own list: the same members in the same order.
    const auto own = RecordQueries::familyOfUser(client(Who::Patient).currentUser());
    ASSERT_TRUE(own);
    const Answer b = find(Who::Patient, *own);
    ASSERT_EQ(b.rows.size(), 2);
    EXPECT_EQ(b.rows[0]->objectId(), secondMember);

    // A profile without a user would match every member without one: no query.
    EXPECT_FALSE(RecordQueries::familyOfPatient(Object::objectWithClassName("UserInformation")));
    EXPECT_FALSE(RecordQueries::familyOfPatient(nullptr));
    EXPECT_FALSE(RecordQueries::familyOfUser(nullptr));
}

TEST_F(RecordQueriesTest, AnArchiveSplitsAMembersRecordsIntoOtherDoctorsAndOwn) {
    // Two approved doctors of the same group, each seeing the other's records as "others".
    change("DoctorInformation", pendingDoctor, {{"approvalStatus", "审核通过"}});
    const ObjectPtr member = ref("Members", patientMember);
    struct Case {
        const char* who;
        Who caller;
        QString user;
        QSet<QString> others, own;
    };
    const QList<Case> cases = {
        {"the author of one record", Who::GroupDoctor, groupDoctorUser,
         {pendingsDocument, unsignedDocument, nullAuthorDocument}, {doctorsDocument}},
        {"the author of the other", Who::PendingDoctor, pendingUser,
         {doctorsDocument, unsignedDocument, nullAuthorDocument}, {pendingsDocument}},
    };
    for (const Case& c : cases) {
        const ObjectPtr doctor = doctorRecord(c.caller, c.user);
        ASSERT_TRUE(doctor) << c.who;
        const QSet<QString> others = answerIds(c.caller, RecordQueries::othersRecordsOfMember(member, doctor));
        const QSet<QString> own = answerIds(c.caller, RecordQueries::doctorsRecordsOfMember(member, doctor));
        // Records without an author, or with a null one, count as others'; the second member's never show.
        EXPECT_EQ(others, c.others) << c.who;
        EXPECT_EQ(own, c.own) << c.who;
    }
    // A doctor outside the group sees neither part.
    const ObjectPtr outsider = doctorRecord(Who::OtherDoctor, otherDoctorUser);
    EXPECT_TRUE(answerIds(Who::OtherDoctor, RecordQueries::othersRecordsOfMember(member, outsider)).isEmpty());
    EXPECT_TRUE(answerIds(Who::OtherDoctor, RecordQueries::doctorsRecordsOfMember(member, outsider)).isEmpty());
    // Without a member (or a doctor) neither query is made: it would list other members' records.
    const ObjectPtr doctor = doctorRecord(Who::GroupDoctor, groupDoctorUser);
    EXPECT_FALSE(RecordQueries::othersRecordsOfMember(nullptr, doctor));
    EXPECT_FALSE(RecordQueries::doctorsRecordsOfMember(nullptr, doctor));
    EXPECT_FALSE(RecordQueries::othersRecordsOfMember(Object::objectWithClassName("Members"), doctor));
    EXPECT_FALSE(RecordQueries::othersRecordsOfMember(member, nullptr));
    EXPECT_FALSE(RecordQueries::doctorsRecordsOfMember(member, nullptr));
}

// Lists that take every row go past the most one call to the service
// answers: page by page, each row once, in the service's order, and a
// failure is told as a failure with no rows.
TEST_F(RecordQueriesTest, AllRowsComeWholeAcrossTheServicesPages) {
    // The doctor's records of the member come to exactly two pages, so the
    // last page asked is an empty one; the owner's records come to more.
    QStringList doctorsRecords{doctorsDocument};
    ASSERT_FALSE(service().runInTransaction([&]() -> Error {
        for (int i = 0; i < 2 * AllRowsQuery::kPageSize - 1; ++i) {
            QString id;
            if (Error e = mirvale::ServiceRecordWriter(service())
                              .create("Document",
                                      {{"owner", pointer("UserInformation", patientInfo)},
                                       {"patient", pointer("Members", patientMember)},
                                       {"doctor", pointer("DoctorInformation", groupDoctor)}},
                                      &id))
                return e;
            doctorsRecords << id;
        }
        return Error();
    }));
    const ObjectPtr doctor = doctorRecord(Who::GroupDoctor, groupDoctorUser);
    const Answer mine = findAll(Who::GroupDoctor, *RecordQueries::doctorsRecordsOfMember(ref("Members", patientMember), doctor));
    EXPECT_FALSE(mine.error);
    QStringList got;
    for (const ObjectPtr& row : mine.rows) got << row->objectId();
    EXPECT_EQ(got, doctorsRecords);
    EXPECT_EQ(findAll(Who::Patient, *RecordQueries::recordsOfOwner(ref("UserInformation", patientInfo))).rows.size(),
              2 * AllRowsQuery::kPageSize + 5);

    Query broken("Document");
    broken.orderByAscending("no such key!");
    const Answer failed = findAll(Who::Patient, broken);
    EXPECT_TRUE(failed.error.isError());
    EXPECT_TRUE(failed.rows.isEmpty());
}

TEST_F(RecordQueriesTest, RecordDetailGetsTheRecordWithPhotosAndThePatientsChatId) {
    const QJsonArray files{QJsonObject{{"__type", "File"}, {"id", "f1"}, {"name", "document"}, {"url", "http://files/f1.png"}},
                           QJsonObject{{"__type", "File"}, {"id", "f2"}, {"name", "document"}, {"url", "http://files/f2.png"}}};
    change("Document", doctorsDocument, {{"files", files}});
    const auto detail = RecordQueries::recordWithPhotos(doctorsDocument);
    ASSERT_TRUE(detail);
    const Answer a = find(Who::GroupDoctor, *detail);
    ASSERT_EQ(a.rows.size(), 1);
    const ValueList photos = a.rows.last()->objectForKey("files").toList();
    ASSERT_EQ(photos.size(), 2);
    ASSERT_TRUE(photos[1].toFile());
    EXPECT_EQ(photos[1].toFile()->url(), "http://files/f2.png");
    EXPECT_TRUE(answerIds(Who::OtherDoctor, detail).isEmpty());
    EXPECT_FALSE(RecordQueries::recordWithPhotos(QString()));

    // The patient's user, by the profile's pointer: its user name is the chat peer.
    const ObjectPtr patient = find(Who::GroupDoctor, Query("UserInformation").whereKeyEqualTo("objectId", patientInfo)).rows.value(0);
    ASSERT_TRUE(patient);
    const auto user = RecordQueries::userOfPatient(patient);
    ASSERT_TRUE(user);
    const Answer u = find(Who::GroupDoctor, *user);
    ASSERT_EQ(u.rows.size(), 1);
    EXPECT_EQ(u.rows.last()->objectForKey("username").toString(), "13600000001");
    EXPECT_TRUE(answerIds(Who::OtherDoctor, user).isEmpty());
    EXPECT_FALSE(RecordQueries::userOfPatient(Object::objectWithClassName("UserInformation")));
    EXPECT_FALSE(RecordQueries::userOfPatient(nullptr));
}

TEST_F(RecordQueriesTest, PatientSideArchiveAndChatLookupFindTheirRecords) {
    // The signed-in doctor's own record serves as its patient-side profile.
    const QString ownRecord = put("Document", {{"owner", pointer("DoctorInformation", groupDoctor)}, {"type", "其他"}});
    struct Case {
        const char* what;
        Who caller;
        ObjectPtr owner;
        QSet<QString> expected;
    };
    const QSet<QString> patientsRecords = {doctorsDocument,  patientsDocument,      pendingsDocument,
                                           unsignedDocument, nullAuthorDocument,    secondMembersDocument};
    const QList<Case> cases = {
        {"a patient's own archive", Who::Patient, ref("UserInformation", patientInfo), patientsRecords},
        {"the doctor's own archive", Who::GroupDoctor, ref("DoctorInformation", groupDoctor), {ownRecord}},
        {"another doctor asking for the patient's", Who::OtherDoctor, ref("UserInformation", patientInfo), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answerIds(c.caller, RecordQueries::recordsOfOwner(c.owner)), c.expected) << c.what;
    EXPECT_FALSE(RecordQueries::recordsOfOwner(nullptr));

    // Chat participants: patients of the group by the numbers their profiles
    // hold (with their owners, to check), and by their accounts' user names,
    // whatever number the profile holds (here another person's).
    change("UserInformation", patientInfo, {{"patientPhoneNumber", "13911112222"}});
    const QString serviceOwn = put("UserInformation", {{"name", "患者"}, {"patientPhoneNumber", "13700000001"}});
    change("ChatGroup", group,
           {{"hasUsers", QJsonArray{pointer("UserInformation", patientInfo), pointer("UserInformation", serviceOwn)}}});
    const QStringList ids{"13900000000", "13600000001", "13911112222", "13700000001", QString()};
    const auto byAccount = RecordQueries::patientsOfChatIds(ids);
    EXPECT_EQ(answerIds(Who::GroupDoctor, byAccount), QSet<QString>{patientInfo});
    EXPECT_TRUE(answerIds(Who::OtherDoctor, byAccount).isEmpty());
    EXPECT_TRUE(answerIds(Who::GroupDoctor, RecordQueries::patientsOfChatIds({"13911112222"})).isEmpty());
    const auto byNumber = RecordQueries::patientsWithChatIds(ids);
    EXPECT_EQ(answerIds(Who::GroupDoctor, byNumber), (QSet<QString>{patientInfo, serviceOwn}));
    EXPECT_TRUE(answerIds(Who::OtherDoctor, byNumber).isEmpty());
    // An empty id would match every row without one.
    for (const QStringList& none : {QStringList{QString()}, QStringList{}}) {
        EXPECT_FALSE(RecordQueries::patientsOfChatIds(none));
        EXPECT_FALSE(RecordQueries::patientsWithChatIds(none));
    }
}
