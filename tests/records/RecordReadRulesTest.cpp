// Who reads what, through the client against the embedded service: a record
// one may not read is absent from every answer, and no query, nested query or
// include reaches past the rules.
#include "RecordRulesFixture.h"

#include <QDateTime>

#include <algorithm>
#include <set>
#include <string>

using namespace backend;
using recordstest::RecordRulesFixture;
using recordstest::Who;
using recordstest::whoName;

namespace {

constexpr Who kEveryone[] = {Who::Nobody, Who::Patient, Who::PendingDoctor, Who::GroupDoctor, Who::OtherDoctor};

// A stored string or pointer as a query value.
Value queryValue(const QJsonValue& stored) {
    if (stored.isObject())
        return Value(Object::objectWithoutDataWithClassName(stored["className"].toString(), stored["objectId"].toString()));
    return Value(stored.toString());
}

}  // namespace

class RecordReadRulesTest : public RecordRulesFixture {};

TEST_F(RecordReadRulesTest, EachCallerReadsExactlyTheRecordsTheTableGivesIt) {
    struct Case {
        const char* what;
        QString cls, id;
        QList<Who> readers;
    };
    const QList<Who> all(std::begin(kEveryone), std::end(kEveryone));
    const QList<Who> signedIn = {Who::Patient, Who::PendingDoctor, Who::GroupDoctor, Who::OtherDoctor};
    // The doctor's own record as its patient-side profile owns an archive of its own.
    const QString doctorsOwnArchive = put("Document", {{"owner", pointer("DoctorInformation", groupDoctor)}});
    const QList<Case> cases = {
        {"hospital catalogue", "Hospital", hospital, all},
        {"department catalogue", "GeneralDepartment", generalDepartment, all},
        {"news", "News", news, all},
        {"a news banner", "RecommendNews", banner, all},
        {"a membership agency", "Agency", agency, all},
        {"a bookable department", "Department", bookable, all},
        {"an approved doctor's profile", "DoctorInformation", groupDoctor, all},
        {"a pending doctor's profile", "DoctorInformation", pendingDoctor, all},
        {"the patient's user", "_user", patientUser, {Who::Patient, Who::GroupDoctor}},
        {"a doctor's user", "_user", groupDoctorUser, {Who::GroupDoctor}},
        {"a user outside every group", "_user", strangerUser, {}},
        {"the patient group", "ChatGroup", group, {Who::GroupDoctor}},
        {"another group", "ChatGroup", otherGroup, {Who::OtherDoctor}},
        {"the patient's profile", "UserInformation", patientInfo, {Who::Patient, Who::GroupDoctor}},
        {"a profile outside every group", "UserInformation", strangerInfo, {}},
        {"the patient's family member", "Members", patientMember, {Who::Patient, Who::GroupDoctor}},
        {"a family member outside every group", "Members", strangerMember, {}},
        {"a doctor's medical record", "Document", doctorsDocument, {Who::Patient, Who::GroupDoctor}},
        {"the patient's own record", "Document", patientsDocument, {Who::Patient, Who::GroupDoctor}},
        {"a doctor's own archive record", "Document", doctorsOwnArchive, {Who::GroupDoctor}},
        {"an order", "Order", order, {Who::Patient, Who::GroupDoctor}},
        {"an installation", "_installation", installation, {}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        for (Who who : kEveryone) {
            const bool readable = c.readers.contains(who);
            const std::string where = std::string(c.what) + " / " + whoName(who);
            Error error;
            const ObjectPtr got = get(who, c.cls, c.id, &error);
            EXPECT_EQ(bool(got), readable) << where << " (get)";
            // Never an error that would tell the record exists.
            if (!readable) {
                EXPECT_EQ(error.code, Error::ObjectNotFound) << where;
            }
            const Answer byId = find(who, Query(c.cls).whereKeyEqualTo("objectId", c.id));
            EXPECT_FALSE(byId.error) << where;
            EXPECT_EQ(byId.rows.size(), readable ? 1 : 0) << where << " (query)";
            const Answer whole = find(who, Query(c.cls).setLimit(1000));
            const bool listed = std::any_of(whole.rows.begin(), whole.rows.end(),
                                            [&](const ObjectPtr& o) { return o->objectId() == c.id; });
            EXPECT_EQ(listed, readable) << where << " (listing)";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 110);
}

TEST_F(RecordReadRulesTest, OthersSeeOnlyTheFieldsTheirScreensUse) {
    struct Case {
        const char* what;
        Who who;
        QString cls, id, key;
        bool visible;
    };
    const QList<Case> cases = {
        {"a doctor's name, to nobody", Who::Nobody, "DoctorInformation", groupDoctor, "name", true},
        {"a doctor's title, to a patient", Who::Patient, "DoctorInformation", groupDoctor, "level", true},
        {"a doctor's introduction, to a patient", Who::Patient, "DoctorInformation", groupDoctor, "description", true},
        {"a doctor's approval, to a patient", Who::Patient, "DoctorInformation", groupDoctor, "approvalStatus", false},
        {"a doctor's phone, to nobody", Who::Nobody, "DoctorInformation", groupDoctor, "phoneNumber", false},
        {"a doctor's user, to nobody", Who::Nobody, "DoctorInformation", groupDoctor, "userObject", false},
        {"a doctor's phone, to a chat partner", Who::OtherDoctor, "DoctorInformation", groupDoctor, "phoneNumber", true},
        {"another doctor's approval", Who::OtherDoctor, "DoctorInformation", groupDoctor, "approvalStatus", false},
        {"another doctor's group", Who::PendingDoctor, "DoctorInformation", groupDoctor, "inChatGroup", false},
        {"one's own approval", Who::GroupDoctor, "DoctorInformation", groupDoctor, "approvalStatus", true},
        {"a patient's user name, to its doctor", Who::GroupDoctor, "_user", patientUser, "username", true},
        {"a patient's mobile number, to its doctor", Who::GroupDoctor, "_user", patientUser, "mobilePhoneNumber", false},
        {"one's own mobile number", Who::Patient, "_user", patientUser, "mobilePhoneNumber", true},
        {"a patient's identity number, to its doctor", Who::GroupDoctor, "UserInformation", patientInfo, "patientIDNumber", true},
    };
    for (const Case& c : cases) {
        const ObjectPtr o = get(c.who, c.cls, c.id);
        ASSERT_TRUE(o) << c.what;
        EXPECT_EQ(o->containsKey(c.key), c.visible) << c.what;
        // A condition on a hidden field finds nothing: it cannot probe what the answer hides.
        if (!c.visible) {
            StoredRecord stored;
            ASSERT_FALSE(service().get(Actor::service(), c.cls, c.id, &stored));
            Query probe(c.cls);
            probe.whereKeyEqualTo("objectId", c.id);
            probe.whereKeyEqualTo(c.key, queryValue(stored.data.value(c.key)));
            EXPECT_TRUE(find(c.who, probe).rows.isEmpty()) << c.what << " (probe)";
        }
    }
    // No answer ever carries a credential, not even one's own.
    const ObjectPtr me = get(Who::Patient, "_user", patientUser);
    ASSERT_TRUE(me);
    for (const char* key : {"password", "sessionToken"}) EXPECT_FALSE(me->containsKey(key)) << key;
}

// Chats find a doctor by its record's number: the number shows only when it is
// the user name of the record's own account (a record of no account is the
// service's own), so a record claiming another's number, kept from before
// the service refused such writes, is found by nobody.
TEST_F(RecordReadRulesTest, ADoctorsNumberShowsOnlyWhenItIsItsOwnAccounts) {
    change("DoctorInformation", otherDoctor, {{"phoneNumber", "13600000001"}});  // the patient's
    const QString ofNoAccount = put("DoctorInformation", {{"name", "值班医生"}, {"phoneNumber", "13600000008"}});
    struct Case {
        const char* what;
        Who who;
        QString id;
        bool shown;
    };
    const QList<Case> cases = {
        {"another's number, to the patient's doctor", Who::GroupDoctor, otherDoctor, false},
        {"another's number, to the patient", Who::Patient, otherDoctor, false},
        {"another's number, to its own writer", Who::OtherDoctor, otherDoctor, true},
        {"the account's own number", Who::Patient, groupDoctor, true},
        {"the number of a record of no account", Who::Patient, ofNoAccount, true},
    };
    for (const Case& c : cases) {
        const ObjectPtr o = get(c.who, "DoctorInformation", c.id);
        ASSERT_TRUE(o) << c.what;
        EXPECT_EQ(o->containsKey("phoneNumber"), c.shown) << c.what;
        StoredRecord stored;
        ASSERT_FALSE(service().get(Actor::service(), "DoctorInformation", c.id, &stored));
        const Answer byNumber = find(c.who, Query("DoctorInformation")
                                                .whereKeyEqualTo("phoneNumber", stored.data.value("phoneNumber").toString()));
        const bool found = std::any_of(byNumber.rows.begin(), byNumber.rows.end(),
                                       [&](const ObjectPtr& row) { return row->objectId() == c.id; });
        EXPECT_EQ(found, c.shown) << c.what << " (by number)";
    }
}

// A lookup of many doctors by number asks for their owners' user names
// together: each number shows, and finds its record, exactly when a get of
// the record alone shows it.
TEST_F(RecordReadRulesTest, ALookupOfManyDoctorsShowsTheNumbersAGetShows) {
    change("DoctorInformation", otherDoctor, {{"phoneNumber", "13600000001"}});  // the patient's
    const QString ofNoAccount = put("DoctorInformation", {{"name", "值班医生"}, {"phoneNumber", "13600000008"}});
    const QString ofAGoneAccount = put("DoctorInformation", {{"userObject", pointer("_user", "gone0000")},
                                                             {"phoneNumber", "13600000009"}});
    struct Case {
        const char* what;
        QString id;
        QString number;
        bool shown;
    };
    const QList<Case> cases = {
        {"the account's own number", groupDoctor, "13600000003", true},
        {"another's number", otherDoctor, "13600000001", false},
        {"a record of no account", ofNoAccount, "13600000008", true},
        {"an owner that is not there", ofAGoneAccount, "13600000009", false},
    };
    ValueList numbers;
    for (const Case& c : cases) numbers << Value(c.number);
    const Answer batch = find(Who::Patient, Query("DoctorInformation").whereKeyContainedIn("phoneNumber", numbers));
    ASSERT_FALSE(batch.error);
    for (const Case& c : cases) {
        const auto row = std::find_if(batch.rows.begin(), batch.rows.end(),
                                      [&](const ObjectPtr& o) { return o->objectId() == c.id; });
        EXPECT_EQ(row != batch.rows.end(), c.shown) << c.what;
        if (row != batch.rows.end()) {
            EXPECT_EQ((*row)->objectForKey("phoneNumber").toString(), c.number) << c.what;
        }
        const ObjectPtr alone = get(Who::Patient, "DoctorInformation", c.id);
        ASSERT_TRUE(alone) << c.what;
        EXPECT_EQ(alone->containsKey("phoneNumber"), c.shown) << c.what;
    }
}

// What the personal information editor writes is the public profile: every
// reader sees it, signed in or not; the phone number stays with the signed-in.
TEST_F(RecordReadRulesTest, TheEditedProfileFieldsArePublic) {
    const QJsonObject headImage{{"__type", "File"}, {"name", "userheadimage.png"}, {"id", "f1"},
                                {"url", "file:///files/f1.png"}};
    change("DoctorInformation", groupDoctor,
           {{"headImage", headImage}, {"level", "主任医师"}, {"description", "一句话"}, {"specialize", "擅长"},
            {"education", "博士"}, {"achievement", "论文"}, {"inHospital", pointer("Hospital", hospital)}});
    for (Who who : {Who::Nobody, Who::Patient, Who::OtherDoctor}) {
        const ObjectPtr doctor = get(who, "DoctorInformation", groupDoctor);
        ASSERT_TRUE(doctor) << int(who);
        for (const char* key : {"headImage", "name", "level", "description", "specialize", "education",
                                "achievement", "inHospital"})
            EXPECT_TRUE(doctor->containsKey(key)) << key << " to " << int(who);
        EXPECT_EQ(doctor->objectForKey("headImage").toFile()->name(), "userheadimage.png");
    }
}

TEST_F(RecordReadRulesTest, TheScreensQueriesStillAnswerTheirCallers) {
    // Start-up: the doctor's own record with its department, hospital and group.
    const Answer mine = find(Who::GroupDoctor, Query("DoctorInformation")
                                                   .whereKeyEqualTo("userObject", Object::objectWithoutDataWithClassName("_user", groupDoctorUser))
                                                   .includeKey("inHospital")
                                                   .includeKey("inChatGroup"));
    ASSERT_EQ(mine.rows.size(), 1);
    const ObjectPtr myGroup = mine.rows[0]->objectForKey("inChatGroup").toObject();
    ASSERT_TRUE(myGroup);
    EXPECT_TRUE(myGroup->isDataAvailable());
    // Patients tab: the group with its patients, then a patient's family and records.
    const Answer patients =
        find(Who::GroupDoctor, Query("ChatGroup").whereKeyEqualTo("objectId", group).includeKey("hasUsers"));
    ASSERT_EQ(patients.rows.size(), 1);
    const auto users = patients.rows[0]->objectForKey("hasUsers").toList();
    ASSERT_EQ(users.size(), 1);
    const ObjectPtr patient = users[0].toObject();
    ASSERT_TRUE(patient && patient->isDataAvailable());
    EXPECT_EQ(patient->objectForKey("name").toString(), "病人");
    const Answer family = find(Who::GroupDoctor, Query("Members").whereKeyEqualTo("userObject", patient->objectForKey("userObject")));
    ASSERT_EQ(family.rows.size(), 1);
    const Answer records = find(Who::GroupDoctor, Query("Document").whereKeyEqualTo("patient", family.rows[0]));
    EXPECT_EQ(records.rows.size(), 1);
    // Chat participants: the patient by phone number.
    EXPECT_EQ(find(Who::GroupDoctor, Query("UserInformation").whereKeyEqualTo("patientPhoneNumber", "13600000001")).rows.size(), 1);
    // A pending doctor's start-up query answers its record, but its group stays a bare pointer.
    const Answer pending = find(Who::PendingDoctor, Query("DoctorInformation")
                                                        .whereKeyEqualTo("userObject", Object::objectWithoutDataWithClassName("_user", pendingUser))
                                                        .includeKey("inChatGroup"));
    ASSERT_EQ(pending.rows.size(), 1);
    const ObjectPtr pendingGroup = pending.rows[0]->objectForKey("inChatGroup").toObject();
    ASSERT_TRUE(pendingGroup);
    EXPECT_FALSE(pendingGroup->isDataAvailable());
    // The other group's doctor: the same group query finds nothing, its include nothing.
    EXPECT_TRUE(find(Who::OtherDoctor, Query("ChatGroup").whereKeyEqualTo("objectId", group).includeKey("hasUsers")).rows.isEmpty());
    const Answer viaOrder = find(Who::OtherDoctor, Query("Order").includeKey("owner"));
    EXPECT_TRUE(viaOrder.rows.isEmpty());
}

TEST_F(RecordReadRulesTest, IncludesAndNestedQueriesStopAtTheRules) {
    // The patient's own record points at a stranger's family member (written by the service).
    const QString odd = put("Document", {{"owner", pointer("UserInformation", patientInfo)},
                                         {"patient", pointer("Members", strangerMember)}});
    const Answer withMember = find(Who::Patient, Query("Document").whereKeyEqualTo("objectId", odd).includeKey("patient"));
    ASSERT_EQ(withMember.rows.size(), 1);
    const ObjectPtr member = withMember.rows[0]->objectForKey("patient").toObject();
    ASSERT_TRUE(member);
    EXPECT_FALSE(member->isDataAvailable());
    EXPECT_FALSE(member->containsKey("patientIDNumber"));
    // Matching the stranger's identity number through the pointer must not find the record.
    auto strangersNumber = std::make_shared<Query>("Members");
    strangersNumber->whereKeyEqualTo("patientIDNumber", "110101199001010000");
    EXPECT_TRUE(find(Who::Patient, Query("Document").whereKeyMatchesQuery("patient", *strangersNumber)).rows.isEmpty());
    // The patient's own member matches as before.
    auto ownNumber = std::make_shared<Query>("Members");
    ownNumber->whereKeyEqualTo("patientIDNumber", "110101199001019999");
    EXPECT_EQ(find(Who::Patient, Query("Document").whereKeyMatchesQuery("patient", *ownNumber)).rows.size(), 1);
    // A group doctor's nested query cannot reach a patient outside the group.
    auto stranger = std::make_shared<Query>("UserInformation");
    stranger->whereKeyEqualTo("patientIDNumber", "110101199001015678");
    EXPECT_TRUE(find(Who::GroupDoctor, Query("Order").whereKeyMatchesQuery("owner", *stranger)).rows.isEmpty());
    // Paging counts only what the caller sees.
    for (int i = 0; i < 3; ++i) put("Document", {{"owner", pointer("UserInformation", strangerInfo)}});
    const Answer page = find(Who::Patient, Query("Document").orderByAscending("createdAt").setLimit(2));
    EXPECT_EQ(page.rows.size(), 2);
    const Answer rest = find(Who::Patient, Query("Document").orderByAscending("createdAt").setSkip(2));
    EXPECT_EQ(rest.rows.size(), 1);
}

// What an anonymous client could read before the rules: every one of these answered rows.
TEST_F(RecordReadRulesTest, AnAnonymousClientReadsNoPrivateRecord) {
    for (const char* cls : {"_user", "UserInformation", "Members", "Document", "Order", "_installation", "ChatGroup"}) {
        const Answer all = find(Who::Nobody, Query(cls));
        EXPECT_FALSE(all.error) << cls;
        EXPECT_TRUE(all.rows.isEmpty()) << cls;
    }
    const Answer byNumber = find(Who::Nobody, Query("UserInformation").whereKeyEqualTo("patientIDNumber", "110101199001011234"));
    EXPECT_TRUE(byNumber.rows.isEmpty());
}

// The signed-in doctor's record doubles as the patient-side user's: its
// health and visit fields, the family members of its user and the orders it
// owns go to that user alone, whoever else reads the doctor's profile.
TEST_F(RecordReadRulesTest, ThePatientSideDataOfADoctorsOwnRecordStaysWithIt) {
    change("DoctorInformation", groupDoctor,
           {{"sex", "男"}, {"birthday", mirvale::ServiceRecordWriter::date(QDateTime(QDate(1980, 1, 1), QTime(0, 0)))},
            {"isMarried", "已婚"}, {"medicalRecord", "高血压"}, {"patientName", "就诊人"},
            {"patientPhoneNumber", "13600000003"}, {"patientIDNumber", "110101198001011238"}, {"type", "VIP1"}});
    const QString ownMember = put("Members", {{"userObject", pointer("_user", groupDoctorUser)}, {"patientName", "家人"}});
    const QString ownOrder = put("Order", {{"owner", pointer("DoctorInformation", groupDoctor)}, {"orderId", 2016030500001.0}});

    const QStringList privateKeys = {"sex", "birthday", "isMarried", "medicalRecord", "patientName",
                                     "patientPhoneNumber", "patientIDNumber", "type"};
    for (Who who : kEveryone) {
        const std::string where = whoName(who);
        const ObjectPtr profile = get(who, "DoctorInformation", groupDoctor);
        ASSERT_TRUE(profile) << where;
        for (const QString& key : privateKeys)
            EXPECT_EQ(profile->containsKey(key), who == Who::GroupDoctor) << where << " " << key.toStdString();
        EXPECT_EQ(bool(get(who, "Members", ownMember)), who == Who::GroupDoctor) << where;
        EXPECT_EQ(bool(get(who, "Order", ownOrder)), who == Who::GroupDoctor) << where;
        // Nor can a condition on a hidden field tell its value.
        if (who != Who::GroupDoctor) {
            EXPECT_TRUE(find(who, Query("DoctorInformation")
                                      .whereKeyEqualTo("objectId", groupDoctor)
                                      .whereKeyEqualTo("patientIDNumber", "110101198001011238"))
                            .rows.isEmpty())
                << where;
        }
    }
    // The order detail's look-up by number with its owner answers the owner
    // alone: the confirmed doctor of another account's order reads that
    // order, but never through the owner's look-up.
    const auto detail = [&](Who who, const QString& owner, qint64 number) {
        return find(who, Query("Order")
                             .whereKeyEqualTo("orderId", number)
                             .whereKeyEqualTo("owner", Object::objectWithoutDataWithClassName("DoctorInformation", owner))
                             .includeKey("owner"));
    };
    const Answer mine = detail(Who::GroupDoctor, groupDoctor, 2016030500001);
    ASSERT_EQ(mine.rows.size(), 1);
    EXPECT_EQ(mine.rows[0]->objectForKey("owner").toObject()->objectForKey("patientName").toString(), "就诊人");
    EXPECT_TRUE(detail(Who::OtherDoctor, groupDoctor, 2016030500001).rows.isEmpty());
    EXPECT_TRUE(detail(Who::OtherDoctor, otherDoctor, 2016030500001).rows.isEmpty());
}

// The operator adds a patient to a group one at a time: from then on the
// group's approved doctor reads the patient, and nobody else does.
TEST_F(RecordReadRulesTest, APatientAddedToTheGroupOpensToItsDoctorAlone) {
    for (const Who who : kEveryone)
        EXPECT_FALSE(get(who, "UserInformation", strangerInfo)) << whoName(who) << ", before";
    ASSERT_FALSE(service().appendAsService("ChatGroup", group, "hasUsers", pointer("UserInformation", strangerInfo)));
    for (const Who who : kEveryone)
        EXPECT_EQ(bool(get(who, "UserInformation", strangerInfo)), who == Who::GroupDoctor) << whoName(who);
    const Answer patients =
        find(Who::GroupDoctor, Query("ChatGroup").whereKeyEqualTo("objectId", group).includeKey("hasUsers"));
    ASSERT_EQ(patients.rows.size(), 1);
    const auto users = patients.rows[0]->objectForKey("hasUsers").toList();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].toObject()->objectId(), patientInfo) << "in the order they were added";
    EXPECT_EQ(users[1].toObject()->objectId(), strangerInfo);
    EXPECT_TRUE(users[1].toObject()->isDataAvailable());
}

// A doctor's reach follows the group's members as they stand, asked one
// patient at a time: a profile without an account opens only itself; a
// user's second profile in the group opens the user and its family but not
// its first profile; another group's patient opens to that group's doctor
// alone; a patient taken out of the group closes to its doctor, for reads
// and writes alike.
TEST_F(RecordReadRulesTest, APatientsDataFollowsTheGroupsMembersAsTheyStand) {
    const QString accountless = put("UserInformation", {{"name", "无账号"}});
    const QString memberOfNoAccount = put("Members", {{"patientName", "无账号家属"}});
    const QString secondProfile = put("UserInformation", {{"userObject", pointer("_user", strangerUser)}, {"name", "第二档案"}});
    const QString otherPatientUser = signUpUser("13600000006").user.objectId;
    const QString otherPatient = put("UserInformation", {{"userObject", pointer("_user", otherPatientUser)}, {"name", "他组"}});
    const QString otherMember = put("Members", {{"userObject", pointer("_user", otherPatientUser)}, {"patientName", "他组家属"}});
    const QString otherRecord = put("Document", {{"owner", pointer("UserInformation", otherPatient)},
                                                 {"patient", pointer("Members", otherMember)},
                                                 {"doctor", pointer("DoctorInformation", otherDoctor)}});
    for (const QString& added : {accountless, secondProfile})
        ASSERT_FALSE(service().appendAsService("ChatGroup", group, "hasUsers", pointer("UserInformation", added)));
    ASSERT_FALSE(service().appendAsService("ChatGroup", otherGroup, "hasUsers", pointer("UserInformation", otherPatient)));

    struct Case {
        const char* what;
        QString cls, id;
        QList<Who> readers;
    };
    const auto check = [&](const char* stage, const QList<Case>& cases) {
        for (const Case& c : cases)
            for (Who who : kEveryone)
                EXPECT_EQ(bool(get(who, c.cls, c.id)), c.readers.contains(who))
                    << stage << ": " << c.what << " / " << whoName(who);
    };
    check("in the group", {
        {"a profile without an account", "UserInformation", accountless, {Who::GroupDoctor}},
        {"a family member of no account", "Members", memberOfNoAccount, {}},
        {"a user's profile in the group", "UserInformation", secondProfile, {Who::GroupDoctor}},
        {"the same user's profile outside it", "UserInformation", strangerInfo, {}},
        {"that user", "_user", strangerUser, {Who::GroupDoctor}},
        {"that user's family member", "Members", strangerMember, {Who::GroupDoctor}},
        {"another group's patient", "UserInformation", otherPatient, {Who::OtherDoctor}},
        {"its user", "_user", otherPatientUser, {Who::OtherDoctor}},
        {"its family member", "Members", otherMember, {Who::OtherDoctor}},
        {"its record", "Document", otherRecord, {Who::OtherDoctor}},
        {"the patient", "UserInformation", patientInfo, {Who::Patient, Who::GroupDoctor}},
    });
    const Query family = Query("Members").whereKeyEqualTo("userObject", Object::objectWithoutDataWithClassName("_user", patientUser));
    EXPECT_EQ(find(Who::GroupDoctor, family).rows.size(), 1);
    // An include asks for its profiles in one go: the order's owner comes
    // with it while the owner is in the group.
    const auto orderOwner = [&] {
        const Answer orders = find(Who::GroupDoctor, Query("Order").whereKeyEqualTo("objectId", order).includeKey("owner"));
        EXPECT_EQ(orders.rows.size(), 1) << "the order's confirmed doctor reads it";
        return orders.rows.isEmpty() ? nullptr : orders.rows[0]->objectForKey("owner").toObject();
    };
    ASSERT_TRUE(orderOwner());
    EXPECT_TRUE(orderOwner()->isDataAvailable());

    // The operator takes the patient out of the group.
    change("ChatGroup", group, {{"hasUsers", QJsonArray{pointer("UserInformation", accountless),
                                                        pointer("UserInformation", secondProfile)}}});
    check("taken out", {
        {"the patient", "UserInformation", patientInfo, {Who::Patient}},
        {"the patient's user", "_user", patientUser, {Who::Patient}},
        {"the patient's family member", "Members", patientMember, {Who::Patient}},
        {"the doctor's record of the patient", "Document", doctorsDocument, {Who::Patient}},
        {"the patient's own record", "Document", patientsDocument, {Who::Patient}},
        {"a patient still in the group", "Members", strangerMember, {Who::GroupDoctor}},
    });
    EXPECT_TRUE(find(Who::GroupDoctor, family).rows.isEmpty());
    ASSERT_TRUE(orderOwner());
    EXPECT_FALSE(orderOwner()->isDataAvailable());
    const Answer patients =
        find(Who::GroupDoctor, Query("ChatGroup").whereKeyEqualTo("objectId", group).includeKey("hasUsers"));
    ASSERT_EQ(patients.rows.size(), 1);
    const auto users = patients.rows[0]->objectForKey("hasUsers").toList();
    ASSERT_EQ(users.size(), 2);
    for (const Value& user : users) EXPECT_TRUE(user.toObject()->isDataAvailable());
    QList<SaveResult> results;
    EXPECT_EQ(service().save(actor(Who::GroupDoctor), {SaveOp{"UserInformation", patientInfo, false, {{"newDocument", 0}}, {}}},
                             &results).code,
              Error::ObjectNotFound);
    EXPECT_EQ(service().save(actor(Who::GroupDoctor),
                             {SaveOp{"Document", ServiceEngine::newObjectId(), true,
                                     {{"owner", pointer("UserInformation", patientInfo)},
                                      {"doctor", pointer("DoctorInformation", groupDoctor)}},
                                     {}}},
                             &results).code,
              Error::Forbidden);
}

// A read of many profiles at once (a large group included whole) answers
// from the group's list read in one go: the group's patients open, profiles
// outside it stay shut even when a readable record names them.
TEST_F(RecordReadRulesTest, ALargeBatchOfProfilesOpensOnlyTheGroupsPatients) {
    const int n = mirvale::RecordAccessRules::kWholeGroupBatch;
    QList<SaveOp> ops;
    QJsonArray members{pointer("UserInformation", patientInfo)};
    QStringList outsiders;
    for (int i = 0; i < n; ++i) {
        const QString inside = ServiceEngine::newObjectId(), outside = ServiceEngine::newObjectId();
        ops << SaveOp{"UserInformation", inside, true, {{"name", QStringLiteral("组内%1").arg(i)}}, {}}
            << SaveOp{"UserInformation", outside, true, {{"name", QStringLiteral("组外%1").arg(i)}}, {}}
            // Readable by the doctor through its member, the patient's, yet its owner is no patient.
            << SaveOp{"Document", ServiceEngine::newObjectId(), true,
                      {{"owner", pointer("UserInformation", outside)}, {"patient", pointer("Members", patientMember)}},
                      {}};
        members.append(pointer("UserInformation", inside));
        outsiders << outside;
    }
    QList<SaveResult> results;
    ASSERT_FALSE(service().save(Actor::service(), ops, &results));
    change("ChatGroup", group, {{"hasUsers", members}});

    const Answer groupRow =
        find(Who::GroupDoctor, Query("ChatGroup").whereKeyEqualTo("objectId", group).includeKey("hasUsers"));
    ASSERT_EQ(groupRow.rows.size(), 1);
    const ValueList patients = groupRow.rows[0]->objectForKey("hasUsers").toList();
    ASSERT_EQ(patients.size(), n + 1);
    EXPECT_TRUE(std::all_of(patients.begin(), patients.end(),
                            [](const Value& p) { return p.toObject() && p.toObject()->isDataAvailable(); }));

    const Answer documents =
        find(Who::GroupDoctor, Query("Document").whereKeyEqualTo("patient", Object::objectWithoutDataWithClassName(
                                                                                 "Members", patientMember))
                                   .includeKey("owner")
                                   .setLimit(1000));
    int outsideOwners = 0, shown = 0;
    for (const ObjectPtr& document : documents.rows) {
        const ObjectPtr owner = document->objectForKey("owner").toObject();
        ASSERT_TRUE(owner);
        if (!outsiders.contains(owner->objectId())) continue;
        ++outsideOwners;
        if (owner->isDataAvailable()) ++shown;
    }
    EXPECT_EQ(outsideOwners, n) << "every outsider's document is the doctor's to read";
    EXPECT_EQ(shown, 0) << "no outsider's profile comes with its document";
}

// A doctor's lookup of its chat peers by number, owners included and paged as
// the conversation list pages it: whether a batch is asked about profile by
// profile or from the group's list at once, the group's patients come once
// each with their accounts, and no other profile or account comes. An account
// whose first profile is outside the group opens through its second, inside.
TEST_F(RecordReadRulesTest, ALookupByNumberBringsTheGroupsPatientsWithTheirAccountsOnly) {
    QJsonArray members{pointer("UserInformation", patientInfo)};
    int made = 0;
    for (const int n : {3, mirvale::RecordAccessRules::kWholeGroupBatch}) {
        SCOPED_TRACE(n);
        QHash<QString, QString> insiders;  // number -> account
        ValueList numbers, usernames;
        const auto addProfile = [&](const QString& account, const QString& number, bool inside) -> Error {
            const QString profile = ServiceEngine::newObjectId();
            QList<SaveResult> results;
            if (Error e = service().save(Actor::service(),
                                         {SaveOp{"UserInformation", profile, true,
                                                 {{"userObject", pointer("_user", account)},
                                                  {"name", number},
                                                  {"patientPhoneNumber", number}},
                                                 {}}},
                                         &results))
                return e;
            numbers.append(number);
            if (inside) members.append(pointer("UserInformation", profile));
            return Error();
        };
        const auto nextNumber = [&] { return QStringLiteral("137%1").arg(made++, 8, 10, QLatin1Char('0')); };
        ASSERT_FALSE(service().runInTransaction([&]() -> Error {
            StoredRecord twin;
            const QString twinNumber = nextNumber();
            if (Error e = service().createUserAsService(twinNumber, "secret1", twinNumber, &twin)) return e;
            usernames.append(twinNumber);
            if (Error e = addProfile(twin.objectId, nextNumber(), false)) return e;
            if (Error e = addProfile(twin.objectId, twinNumber, true)) return e;
            insiders.insert(twinNumber, twin.objectId);
            // Insiders and outsiders alternate, so hidden rows lie between shown ones.
            for (int i = 0; i < 2 * n; ++i) {
                const QString number = nextNumber();
                StoredRecord account;
                if (Error e = service().createUserAsService(number, "secret1", number, &account)) return e;
                usernames.append(number);
                if (Error e = addProfile(account.objectId, number, i % 2 == 0)) return e;
                if (i % 2 == 0) insiders.insert(number, account.objectId);
            }
            return Error();
        }));
        change("ChatGroup", group, {{"hasUsers", members}});

        for (const Who who : {Who::GroupDoctor, Who::OtherDoctor}) {
            for (const int page : {n == 3 ? 2 : 300, 1000}) {
                SCOPED_TRACE(testing::Message() << whoName(who) << ", pages of " << page);
                QHash<QString, QString> found;  // number -> account shown with it
                for (int skip = 0;; skip += page) {
                    const Answer answer = find(who, Query("UserInformation")
                                                        .whereKeyContainedIn("patientPhoneNumber", numbers)
                                                        .includeKey("userObject")
                                                        .setLimit(page)
                                                        .setSkip(skip));
                    ASSERT_FALSE(answer.error);
                    for (const ObjectPtr& row : answer.rows) {
                        const QString number = row->objectForKey("patientPhoneNumber").toString();
                        EXPECT_FALSE(found.contains(number)) << number.toStdString() << " came twice";
                        const ObjectPtr owner = row->objectForKey("userObject").toObject();
                        ASSERT_TRUE(owner);
                        EXPECT_TRUE(owner->isDataAvailable()) << number.toStdString();
                        EXPECT_EQ(owner->objectForKey("username").toString(), number);
                        found.insert(number, owner->objectId());
                    }
                    if (answer.rows.size() < page) break;
                }
                const QHash<QString, QString> expected = who == Who::GroupDoctor ? insiders : QHash<QString, QString>();
                EXPECT_EQ(found, expected);
            }
            // The accounts asked for by name: the group's patients' alone.
            const Answer accounts = find(who, Query("_user").whereKeyContainedIn("username", usernames).setLimit(1000));
            ASSERT_FALSE(accounts.error);
            QHash<QString, QString> named;
            for (const ObjectPtr& account : accounts.rows)
                named.insert(account->objectForKey("username").toString(), account->objectId());
            const QHash<QString, QString> expected = who == Who::GroupDoctor ? insiders : QHash<QString, QString>();
            EXPECT_EQ(named, expected);
        }
    }
}

// A lookup by number that reads the group's list whole follows the list as
// the operator changes it between two lookups of the same doctor.
TEST_F(RecordReadRulesTest, ALookupOfManyFollowsTheGroupAsTheOperatorChangesIt) {
    const int n = mirvale::RecordAccessRules::kWholeGroupBatch;
    ValueList numbers;
    QJsonArray everyone{pointer("UserInformation", patientInfo)}, firstHalf{pointer("UserInformation", patientInfo)};
    std::set<std::string> all, kept;
    ASSERT_FALSE(service().runInTransaction([&]() -> Error {
        for (int i = 0; i < n; ++i) {
            const QString number = QStringLiteral("134%1").arg(i, 8, 10, QLatin1Char('0'));
            StoredRecord account;
            if (Error e = service().createUserAsService(number, "secret1", number, &account)) return e;
            const QString profile = ServiceEngine::newObjectId();
            QList<SaveResult> results;
            if (Error e = service().save(Actor::service(),
                                         {SaveOp{"UserInformation", profile, true,
                                                 {{"userObject", pointer("_user", account.objectId)},
                                                  {"patientPhoneNumber", number}},
                                                 {}}},
                                         &results))
                return e;
            numbers.append(number);
            everyone.append(pointer("UserInformation", profile));
            all.insert(number.toStdString());
            if (i < n / 2) {
                firstHalf.append(pointer("UserInformation", profile));
                kept.insert(number.toStdString());
            }
        }
        return Error();
    }));
    // The numbers shown, each with its account's user name.
    const auto lookUp = [&] {
        std::set<std::string> shown;
        const Answer answer = find(Who::GroupDoctor, Query("UserInformation")
                                                         .whereKeyContainedIn("patientPhoneNumber", numbers)
                                                         .includeKey("userObject")
                                                         .setLimit(1000));
        EXPECT_FALSE(answer.error);
        for (const ObjectPtr& row : answer.rows) {
            const QString number = row->objectForKey("patientPhoneNumber").toString();
            const ObjectPtr owner = row->objectForKey("userObject").toObject();
            EXPECT_TRUE(owner && owner->isDataAvailable() && owner->objectForKey("username").toString() == number)
                << number.toStdString();
            shown.insert(number.toStdString());
        }
        return shown;
    };
    const struct Stage {
        const char* what;
        QJsonArray group;
        std::set<std::string> shown;
    } stages[] = {
        {"all in the group", everyone, all},
        {"half taken out", firstHalf, kept},
        {"all back in", everyone, all},
        {"none left", QJsonArray{pointer("UserInformation", patientInfo)}, {}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        change("ChatGroup", group, {{"hasUsers", stage.group}});
        EXPECT_EQ(lookUp(), stage.shown);
        EXPECT_EQ(lookUp(), stage.shown) << "asked again";
    }
}
