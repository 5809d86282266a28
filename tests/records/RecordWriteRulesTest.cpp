// Who may write what: every client write passes the service's rules.
#include <QDir>

#include "RecordRulesFixture.h"

using namespace backend;
using recordstest::RecordRulesFixture;
using recordstest::Who;

// Adds builders for raw SaveOps and record bodies, so tests call service().save and
// service().remove directly as a chosen Actor instead of going through the fixture's clients.
class RecordWriteRulesTest : public RecordRulesFixture {
protected:
    static SaveOp create(const QString& cls, const QJsonObject& data) {
        // The id is made here with ServiceEngine::newObjectId(), so a test can keep the op and
        // later change the same record by its objectId; the flag is true here and false in
        // changeOp.
        return SaveOp{cls, ServiceEngine::newObjectId(), true, data, {}};
    }
    static SaveOp changeOp(const QString& cls, const QString& id, const QJsonObject& data,
                           const QStringList& removed = {}) {
        // removed names keys to drop; the unbind case passes an empty data object with removed set
        // to {"doctor"}.
        return SaveOp{cls, id, false, data, removed};
    }
    QJsonObject filing(const QString& author, const QString& owner, const QString& member) const {
        // An empty author leaves out doctor and an empty member leaves out patient, so filing({},
        // patientInfo, {}) is the owner-only record a patient writes for itself.
        QJsonObject data{{"type", "病历"}, {"owner", pointer("UserInformation", owner)}};
        if (!author.isEmpty()) data.insert("doctor", pointer("DoctorInformation", author));
        if (!member.isEmpty()) data.insert("patient", pointer("Members", member));
        return data;
    }
    // A record as the new record form writes it: a title, the department's
    // name, photos, a remark, the member, the patient and the author.
    QJsonObject formRecord(const QString& author) {
        // Starts from the group doctor's filing for patientInfo and patientMember, so between the
        // form cases only the author changes.
        QJsonObject data = filing(author, patientInfo, patientMember);
        data.insert("department", "内科");
        data.insert("descriptionRemark", "复查");
        data.insert("files", QJsonArray{storedFile("document")});
        return data;
    }
    // A file the service keeps, as a client's File value names it.
    QJsonObject storedFile(const QString& name) {
        StoredFile file;
        // Uses the saveFile overload that takes no Actor; a failure marks the test but still
        // returns a value, with an empty id and url.
        EXPECT_FALSE(service().saveFile("png bytes", name, &file));
        // The id and url are the ones the service put into StoredFile.
        return {{"__type", "File"}, {"id", file.objectId}, {"name", name}, {"url", file.url}};
    }
};

// Files (head images, record photos): only signed-in users store them.
TEST_F(RecordWriteRulesTest, FilesComeFromSignedInUsersOnly) {
    struct Case {
        const char* what;
        Actor actor;
        Error::Code expected;
    };
    // Every case saves the same bytes under the same name; only the actor changes.
    const QList<Case> cases = {
        {"a signed-in doctor's head image", actor(Who::GroupDoctor), Error::None},
        {"a patient's photo", actor(Who::Patient), Error::None},
        {"nobody's upload", Actor(), Error::NotSignedIn},
        {"the service's own", Actor::service(), Error::None},
    };
    for (const Case& c : cases) {
        StoredFile file;
        EXPECT_EQ(service().saveFile(c.actor, "png bytes", "userheadimage.png", &file).code, c.expected) << c.what;
        // A refused save leaves the StoredFile untouched, so objectId is empty exactly when the
        // expected code is not None.
        EXPECT_EQ(file.objectId.isEmpty(), c.expected != Error::None) << c.what;
    }
}

// Each row is one save by one actor, checked only by its error code; the rows share this test's
// records and run in order.
TEST_F(RecordWriteRulesTest, WritesFollowTheTable) {
    const Actor nobody;
    const Actor svc = Actor::service();
    const Actor patient = actor(Who::Patient), pending = actor(Who::PendingDoctor);
    const Actor doctor = actor(Who::GroupDoctor), other = actor(Who::OtherDoctor);
    // A Note written through the record writer; the patient cannot read it, so its change answers
    // ObjectNotFound rather than Forbidden.
    const QString note = put("Note", {{"text", "x"}});
    struct Case {
        const char* what;
        Actor actor;
        SaveOp op;
        Error::Code expected;
    };
    // Earlier successes are visible to later rows: the patient gains its own DoctorInformation
    // here, and the group doctor's level and the patient's name change before later rows run. When
    // the caller cannot read the target, the expected code is ObjectNotFound; when it can read but
    // may not write, the code is Forbidden. For example, on the patient's user row the other
    // doctor gets ObjectNotFound while the group doctor gets Forbidden.
    const QList<Case> cases = {
        {"own user row", patient, changeOp("_user", patientUser, {{"nickname", "a"}}), Error::None},
        {"another user's row", doctor, changeOp("_user", patientUser, {{"nickname", "a"}}), Error::Forbidden},
        {"a user row one cannot read", other, changeOp("_user", patientUser, {{"nickname", "a"}}), Error::ObjectNotFound},
        {"password through a save", patient, changeOp("_user", patientUser, {{"password", "x"}}), Error::Forbidden},
        {"verified flag", patient, changeOp("_user", patientUser, {{"mobilePhoneVerified", true}}), Error::Forbidden},
        {"user rows come from sign-up only", patient, create("_user", {{"username", "x"}}), Error::Forbidden},
        {"own doctor record", patient, create("DoctorInformation", {{"userObject", pointer("_user", patientUser)}}), Error::None},
        {"doctor record for another", patient, create("DoctorInformation", {{"userObject", pointer("_user", strangerUser)}}), Error::Forbidden},
        {"doctor record for nobody", patient, create("DoctorInformation", {{"name", "x"}}), Error::Forbidden},
        {"edit own doctor record", doctor, changeOp("DoctorInformation", groupDoctor, {{"level", "主任医师"}}), Error::None},
        {"patient fields on one's own record", doctor, changeOp("DoctorInformation", groupDoctor, {{"patientIDNumber", "x"}}), Error::None},
        {"membership on one's own record", doctor, changeOp("DoctorInformation", groupDoctor, {{"type", "VIP3"}}), Error::Forbidden},
        {"membership on a new record", patient, create("DoctorInformation", {{"userObject", pointer("_user", patientUser)}, {"type", "VIP1"}}), Error::Forbidden},
        {"edit another's doctor record", other, changeOp("DoctorInformation", groupDoctor, {{"level", "x"}}), Error::Forbidden},
        {"the profile editor's fields on one's own record", doctor,
         changeOp("DoctorInformation", groupDoctor, {{"name", "x"}, {"description", ""}, {"specialize", "x"}, {"education", ""},
                                                     {"achievement", ""}, {"inHospital", pointer("Hospital", hospital)}}),
         Error::None},
        {"a new head image on one's own record", doctor,
         changeOp("DoctorInformation", groupDoctor, {{"headImage", storedFile("userheadimage.png")}}),
         Error::None},
        {"a head image on another's record", other,
         changeOp("DoctorInformation", groupDoctor, {{"headImage", storedFile("userheadimage.png")}}),
         Error::Forbidden},
        {"a signed-out profile edit", nobody, changeOp("DoctorInformation", groupDoctor, {{"name", "x"}}), Error::NotSignedIn},
        {"approve oneself", pending, changeOp("DoctorInformation", pendingDoctor, {{"approvalStatus", "审核通过"}}), Error::Forbidden},
        {"choose a chat group", other, changeOp("DoctorInformation", otherDoctor, {{"inChatGroup", pointer("ChatGroup", group)}}), Error::Forbidden},
        {"give the record away", doctor, changeOp("DoctorInformation", groupDoctor, {{"userObject", pointer("_user", patientUser)}}), Error::Forbidden},
        {"service decides approval", svc, changeOp("DoctorInformation", otherDoctor, {{"approvalStatus", "审核通过"}}), Error::None},
        {"catalogue by a client", doctor, create("Hospital", {{"name", "x"}}), Error::Forbidden},
        {"bookable department by a client", patient, create("Department", {{"name", "x"}}), Error::Forbidden},
        {"general department by a client", doctor, create("GeneralDepartment", {{"name", "x"}}), Error::Forbidden},
        {"catalogue by the service", svc, create("Hospital", {{"name", "x"}}), Error::None},
        {"news by a client", doctor, create("News", {{"title", "x"}}), Error::Forbidden},
        {"an article changed by its own doctor", doctor, changeOp("News", news, {{"url", "javascript:x"}}), Error::Forbidden},
        {"a banner by a client", doctor, create("RecommendNews", {{"pos", 1}}), Error::Forbidden},
        {"an agency by a client", patient, create("Agency", {{"area", "北京"}}), Error::Forbidden},
        {"an agency's number changed by a client", doctor, changeOp("Agency", agency, {{"phoneNumber", "1"}}), Error::Forbidden},
        {"a bookable department by a client", doctor, create("Department", {{"name", "x"}}), Error::Forbidden},
        {"a group by a client", doctor, changeOp("ChatGroup", group, {{"hasUsers", QJsonArray()}}), Error::Forbidden},
        {"anonymous write", nobody, create("Note", {{"text", "x"}}), Error::NotSignedIn},
        {"a note of the service's", patient, changeOp("Note", note, {{"text", "x"}}), Error::ObjectNotFound},
        {"the group's doctor clears a patient's flag", doctor, changeOp("UserInformation", patientInfo, {{"newDocument", 0}}), Error::None},
        {"another doctor clears it", other, changeOp("UserInformation", patientInfo, {{"newDocument", 0}}), Error::ObjectNotFound},
        {"doctor raises a patient's flag", doctor, changeOp("UserInformation", patientInfo, {{"newDocument", 1}}), Error::Forbidden},
        {"doctor renames a patient", doctor, changeOp("UserInformation", patientInfo, {{"name", "x"}}), Error::Forbidden},
        {"patient edits own profile", patient, changeOp("UserInformation", patientInfo, {{"name", "x"}}), Error::None},
        {"patient grants membership", patient, changeOp("UserInformation", patientInfo, {{"type", "VIP1"}}), Error::Forbidden},
        {"the group's doctor clears a member's flag", doctor, changeOp("Members", patientMember, {{"newDocument", false}}), Error::None},
        {"a pending doctor clears it", pending, changeOp("Members", patientMember, {{"newDocument", false}}), Error::ObjectNotFound},
        {"own family member", patient, create("Members", {{"userObject", pointer("_user", patientUser)}, {"patientName", "x"}}), Error::None},
        {"family member for another", patient, create("Members", {{"userObject", pointer("_user", strangerUser)}}), Error::Forbidden},
        {"the group's doctor files a record", doctor, create("Document", filing(groupDoctor, patientInfo, patientMember)), Error::None},
        {"the group's doctor files a record as the new record form does", doctor, create("Document", formRecord(groupDoctor)), Error::None},
        {"the form's record in another group's doctor's name", other, create("Document", formRecord(otherDoctor)), Error::Forbidden},
        {"filed without naming the author", doctor, create("Document", filing({}, patientInfo, patientMember)), Error::Forbidden},
        {"filed in another doctor's name", doctor, create("Document", filing(otherDoctor, patientInfo, patientMember)), Error::Forbidden},
        {"filed for a member of another patient", doctor, create("Document", filing(groupDoctor, patientInfo, strangerMember)), Error::Forbidden},
        {"filed for a patient outside the group", doctor, create("Document", filing(groupDoctor, strangerInfo, {})), Error::Forbidden},
        {"another group's doctor files", other, create("Document", filing(otherDoctor, patientInfo, patientMember)), Error::Forbidden},
        {"a pending doctor files", pending, create("Document", filing(pendingDoctor, patientInfo, patientMember)), Error::Forbidden},
        {"patient's own record", patient, create("Document", filing({}, patientInfo, {})), Error::None},
        {"patient's record under a doctor's name", patient, create("Document", filing(groupDoctor, patientInfo, {})), Error::Forbidden},
        {"a record on the signed-in doctor's own profile", doctor, create("Document", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::None},
        {"a record on another doctor's profile", other, create("Document", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::Forbidden},
        {"a doctor's record changed by the patient", patient, changeOp("Document", doctorsDocument, {{"type", "x"}}), Error::Forbidden},
        {"a doctor's record changed by its author", doctor, changeOp("Document", doctorsDocument, {{"type", "x"}}), Error::None},
        {"a record moved out of the group", doctor, changeOp("Document", doctorsDocument, {{"owner", pointer("UserInformation", strangerInfo)}}), Error::Forbidden},
        {"a device without its credential", nobody, create("_installation", {{"deviceToken", "ab"}}), Error::Forbidden},
        {"health and visit fields on one's own record", doctor, changeOp("DoctorInformation", groupDoctor, {{"sex", "女"}, {"isMarried", "未婚"}, {"medicalRecord", "无"}, {"patientName", "x"}, {"patientPhoneNumber", "13600000003"}}), Error::None},
        {"health fields on another's record", other, changeOp("DoctorInformation", groupDoctor, {{"medicalRecord", "x"}}), Error::Forbidden},
        {"a doctor's own family member", doctor, create("Members", {{"userObject", pointer("_user", groupDoctorUser)}, {"patientName", "x"}}), Error::None},
        {"a family member changed by another", doctor, changeOp("Members", strangerMember, {{"patientName", "x"}}), Error::ObjectNotFound},
        {"a doctor books on its own record", doctor, create("Order", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::None},
        {"booking on another doctor's record", other, create("Order", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::Forbidden},
        {"patient books", patient, create("Order", {{"owner", pointer("UserInformation", patientInfo)}}), Error::None},
        {"a doctor books on its own record", doctor, create("Order", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::None},
        {"a doctor books on another's record", other, create("Order", {{"owner", pointer("DoctorInformation", groupDoctor)}}), Error::Forbidden},
        {"patient confirms own booking", patient, create("Order", {{"owner", pointer("UserInformation", patientInfo)}, {"status", "预约成功"}}), Error::Forbidden},
        {"booking for another", doctor, create("Order", {{"owner", pointer("UserInformation", patientInfo)}}), Error::Forbidden},
        {"bad key name", svc, changeOp("Note", note, {{"te xt", "x"}}), Error::InvalidName},
        {"reserved key", svc, changeOp("Note", note, {{"createdAt", 1}}), Error::InvalidName},
        {"missing record", svc, changeOp("Note", "nope", {{"text", "x"}}), Error::ObjectNotFound},
    };
    for (const Case& c : cases) {
        QList<SaveResult> results;
        // Only the code is checked; results is filled by the save but not inspected.
        EXPECT_EQ(service().save(c.actor, {c.op}, &results).code, c.expected) << c.what;
    }
}

// Chats and the operator's tool know people by their numbers: a number field
// that names a person holds only its writer's own, and an account holds one
// profile of each kind. What the screens write still passes: registration's
// own number, the visiting person's and family members' numbers as typed.
TEST_F(RecordWriteRulesTest, NumbersNamingAPersonAreTheWritersOwnAndProfilesAreOneEach) {
    // strangerUser has a patient profile and a family member from SetUp but no doctor record,
    // which several rows below rely on.
    const Actor patient = actor(Who::Patient), doctor = actor(Who::GroupDoctor), pending = actor(Who::PendingDoctor);
    const Actor stranger = Actor::user(strangerUser);
    // Builds a first-record op with a name; the keys of more are inserted afterwards, and
    // QJsonObject::insert replaces a key that is already there.
    const auto newDoctor = [&](const QString& user, const QJsonObject& more) {
        QJsonObject data{{"userObject", pointer("_user", user)}, {"name", "新医生"}};
        for (auto it = more.begin(); it != more.end(); ++it) data.insert(it.key(), *it);
        return create("DoctorInformation", data);
    };
    struct Case {
        const char* what;
        Actor actor;
        SaveOp op;
        Error::Code expected;
    };
    // Order matters. The stranger is refused a doctor record carrying another's number, then
    // succeeds with its own, then is refused a second record because the first now exists. The
    // pending user has no patient profile, so its first one passes, while strangerInfo makes the
    // stranger's new profile a second one. A number sent as a double is refused even though its
    // digits are the doctor's own.
    const QList<Case> cases = {
        {"another's number on one's doctor record", doctor, changeOp("DoctorInformation", groupDoctor, {{"phoneNumber", "13600000001"}}), Error::Forbidden},
        {"one's number as a figure", doctor, changeOp("DoctorInformation", groupDoctor, {{"phoneNumber", 13600000003.0}}), Error::Forbidden},
        {"one's own number again", doctor, changeOp("DoctorInformation", groupDoctor, {{"phoneNumber", "13600000003"}}), Error::None},
        {"a first doctor record with another's number", stranger, newDoctor(strangerUser, {{"phoneNumber", "13600000003"}}), Error::Forbidden},
        {"a first doctor record as registration writes it", stranger, newDoctor(strangerUser, {{"phoneNumber", "13600000005"}}), Error::None},
        {"a second doctor record", stranger, newDoctor(strangerUser, {}), Error::Forbidden},
        {"a second doctor record for an approved doctor", doctor, newDoctor(groupDoctorUser, {}), Error::Forbidden},
        {"the visiting person's phone on one's record", doctor, changeOp("DoctorInformation", groupDoctor, {{"patientPhoneNumber", "13911112222"}}), Error::None},
        {"a parent's number on one's patient profile", patient, changeOp("UserInformation", patientInfo, {{"patientPhoneNumber", "13600000005"}}), Error::None},
        {"one's own number on it", patient, changeOp("UserInformation", patientInfo, {{"patientPhoneNumber", "13600000001"}}), Error::None},
        {"a second patient profile", patient, create("UserInformation", {{"userObject", pointer("_user", patientUser)}}), Error::Forbidden},
        {"a second profile with a future patient's number", stranger, create("UserInformation", {{"userObject", pointer("_user", strangerUser)}, {"patientPhoneNumber", "13600000009"}}), Error::Forbidden},
        {"a first patient profile with one's number", pending, create("UserInformation", {{"userObject", pointer("_user", pendingUser)}, {"patientPhoneNumber", "13600000002"}}), Error::None},
        {"a family member's number as typed", patient, create("Members", {{"userObject", pointer("_user", patientUser)}, {"patientPhoneNumber", "13911112222"}}), Error::None},
    };
    for (const Case& c : cases) {
        QList<SaveResult> results;
        // Each row is its own save of a single op, so one refusal does not affect the next row.
        EXPECT_EQ(service().save(c.actor, {c.op}, &results).code, c.expected) << c.what;
    }

    // Two first records in one save are still two: the save is refused whole.
    const QString fresh = signUpUser("13600000006").user.objectId;
    // A newly signed-up user with no records, so neither op is a second record on its own; only
    // together are they two.
    QList<SaveResult> results;
    EXPECT_EQ(service().save(Actor::user(fresh), {newDoctor(fresh, {}), newDoctor(fresh, {})}, &results).code,
              Error::Forbidden);
    std::optional<backend::StoredRecord> made;
    // Reads back through the writer: finding no DoctorInformation for fresh shows that the first
    // op was not written either, so the refusal covered the whole save.
    ASSERT_FALSE(mirvale::ServiceRecordWriter(service()).findOne("DoctorInformation", "userObject", pointer("_user", fresh), &made));
    EXPECT_FALSE(made);
}

// One installation registered by an anonymous device, then changed by actors that differ in
// signed-in user and device key.
TEST_F(RecordWriteRulesTest, InstallationsBindOnlyTheirOwnDevicesDoctor) {
    Actor device = actor(Who::GroupDoctor);
    // Device keys here are 64-character strings; device and anonymousDevice differ in their key
    // and in whether a user is signed in.
    device.deviceKey = QString(64, 'a');
    Actor anonymousDevice;
    anonymousDevice.deviceKey = QString(64, 'b');
    // The row is created by the anonymous device; its objectId is reused by every change below.
    const SaveOp registered = create("_installation", {{"deviceToken", "ab"}});
    QList<SaveResult> results;
    // This must succeed, or the cases below would have no row to change.
    ASSERT_FALSE(service().save(anonymousDevice, {registered}, &results));
    struct Case {
        const char* what;
        Actor actor;
        SaveOp op;
        Error::Code expected;
    };
    Actor sameDeviceSignedIn = device;
    // The group doctor signed in on the device that registered the row; it is the only actor below
    // that may bind, and only to its own doctor record.
    sameDeviceSignedIn.deviceKey = anonymousDevice.deviceKey;
    // Nobody reads installations, so a refused change answers "not found" like a missing one.
    const QList<Case> cases = {
        {"anonymous binds a doctor", anonymousDevice, changeOp("_installation", registered.objectId, {{"doctor", pointer("DoctorInformation", groupDoctor)}}), Error::ObjectNotFound},
        {"another device binds it", device, changeOp("_installation", registered.objectId, {{"doctor", pointer("DoctorInformation", groupDoctor)}}), Error::ObjectNotFound},
        {"bind another's doctor record", sameDeviceSignedIn, changeOp("_installation", registered.objectId, {{"doctor", pointer("DoctorInformation", otherDoctor)}}), Error::ObjectNotFound},
        {"bind own doctor record", sameDeviceSignedIn, changeOp("_installation", registered.objectId, {{"doctor", pointer("DoctorInformation", groupDoctor)}}), Error::None},
        {"unbind", sameDeviceSignedIn, changeOp("_installation", registered.objectId, {}, {"doctor"}), Error::None},
    };
    // Rows run in order: the bind sets doctor on the row, and the unbind then drops it through the
    // removed list.
    for (const Case& c : cases) EXPECT_EQ(service().save(c.actor, {c.op}, &results).code, c.expected) << c.what;
}

// Deletes by actor, each checked by error code, run in order over the fixture's records plus three
// made here.
TEST_F(RecordWriteRulesTest, DeletesFollowTheTable) {
    const Actor patient = actor(Who::Patient), doctor = actor(Who::GroupDoctor);
    // A patient's record with only an owner, deleted twice below.
    const QString ownRecord = put("Document", {{"owner", pointer("UserInformation", patientInfo)}});
    // A record owned by the doctor's own profile, not by a patient.
    const QString doctorsOwnArchive = put("Document", {{"owner", pointer("DoctorInformation", groupDoctor)}});
    const QString note = put("Note", {{"text", "x"}});
    struct Case {
        const char* what;
        Actor actor;
        QString cls, id;
        Error::Code expected;
    };
    // Order is relied on: the author deletes doctorsDocument only after the patient's refused try,
    // and the patient removes patientMember after the doctor's refused try. "gone already" deletes
    // ownRecord a second time after "own record" removed it, so it answers ObjectNotFound.
    const QList<Case> cases = {
        {"a patient's family member, by the doctor", doctor, "Members", patientMember, Error::Forbidden},
        {"a family member one cannot read", patient, "Members", strangerMember, Error::ObjectNotFound},
        {"a user row", patient, "_user", patientUser, Error::Forbidden},
        {"a device", patient, "_installation", installation, Error::ObjectNotFound},
        {"a catalogue", doctor, "Hospital", hospital, Error::Forbidden},
        {"a doctor's record, by the patient", patient, "Document", doctorsDocument, Error::Forbidden},
        {"a doctor's record, by its author", doctor, "Document", doctorsDocument, Error::None},
        {"own family member", patient, "Members", patientMember, Error::None},
        {"own record", patient, "Document", ownRecord, Error::None},
        {"a doctor's own archive record, by another", patient, "Document", doctorsOwnArchive, Error::ObjectNotFound},
        {"a doctor's own archive record, by its owner", doctor, "Document", doctorsOwnArchive, Error::None},
        {"gone already", patient, "Document", ownRecord, Error::ObjectNotFound},
        {"service removes anything", Actor::service(), "Note", note, Error::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service().remove(c.actor, c.cls, c.id).code, c.expected) << c.what;
}

// Bounds of what clients write: the forms' own limits, the service's for
// every other text, names that cannot forge a listing, whole records, files.
TEST_F(RecordWriteRulesTest, ClientWritesStayWithinTheBounds) {
    // Client bounds are checked against the service actor, whose long texts pass.
    const Actor svc = Actor::service();
    const Actor patient = actor(Who::Patient), pending = actor(Who::PendingDoctor), doctor = actor(Who::GroupDoctor);
    const QString longStored(600, QChar(u'长'));
    // 600 characters written through the record writer, past the client bound on specialize. A
    // later row sends it back unchanged with a new name and passes, while one extra character is
    // refused, so the bound falls only on a changed value.
    change("DoctorInformation", groupDoctor, {{"specialize", longStored}});
    // Builds text of the given length from one repeated CJK character.
    const auto text = [](int length) { return QString(length, QChar(u'字')); };
    // Ten texts of 9,000 characters: each within the bound, together 270 KB.
    QJsonObject bulky;
    // 10 × 9,000 = 90,000 characters at three UTF-8 bytes each gives the 270 KB, so the record is
    // refused as a whole although no single text is.
    for (int i = 0; i < 10; ++i) bulky.insert(QStringLiteral("part%1").arg(i), text(9000));
    // Name rows: a tab, an escape, a line break, a right-to-left override and a lone high
    // surrogate are all refused, while a complete surrogate pair such as the emoji passes. Names
    // of 100 of these characters pass and 101 fail, for doctors as well as family members and
    // bookings.
    struct Case {
        const char* what;
        Actor actor;
        SaveOp op;
        Error::Code expected;
    };
    // Text rows: an introduction passes at 50 and fails at 51. 250 + 2 line breaks + 248 = 500
    // passes, so line breaks are allowed there, while 501 fails. A medical history passes at
    // 10,000, a title fails at 21 and an illness description at 501. A 10,001-character element
    // inside a list is refused, so bounds reach into arrays.
    const QList<Case> cases = {
        {"a pending doctor's name that redraws the listing", pending,
         changeOp("DoctorInformation", pendingDoctor, {{"name", QString::fromUtf8("王芳\t审核通过\x1b[8m")}}),
         Error::InvalidCharacters},
        {"a name over two lines", pending, changeOp("DoctorInformation", pendingDoctor, {{"name", "王\n芳"}}),
         Error::InvalidCharacters},
        {"a name turned around", pending,
         changeOp("DoctorInformation", pendingDoctor, {{"name", QString::fromUtf8("王芳\u202E核审待")}}),
         Error::InvalidCharacters},
        {"a name with half a surrogate pair", pending,
         changeOp("DoctorInformation", pendingDoctor, {{"name", QString(QChar(0xd83d)) + "芳"}}), Error::InvalidCharacters},
        {"a name with an emoji", pending,
         changeOp("DoctorInformation", pendingDoctor, {{"name", QString::fromUtf8("王芳😀")}}), Error::None},
        {"a name of 100 characters", pending, changeOp("DoctorInformation", pendingDoctor, {{"name", text(100)}}),
         Error::None},
        {"a name of 101 characters", pending, changeOp("DoctorInformation", pendingDoctor, {{"name", text(101)}}),
         Error::ValueTooLong},
        {"a family member's name with an escape", patient,
         changeOp("Members", patientMember, {{"patientName", QString::fromUtf8("家属\x1b[2J")}}), Error::InvalidCharacters},
        {"a booking's name with a tab", patient,
         create("Order", {{"owner", pointer("UserInformation", patientInfo)}, {"patientName", "a\tb"}}),
         Error::InvalidCharacters},
        {"an introduction of 50", doctor, changeOp("DoctorInformation", groupDoctor, {{"description", text(50)}}),
         Error::None},
        {"an introduction of 51", doctor, changeOp("DoctorInformation", groupDoctor, {{"description", text(51)}}),
         Error::ValueTooLong},
        {"a speciality of 500 over several lines", doctor,
         changeOp("DoctorInformation", groupDoctor, {{"education", text(250) + "\n\n" + text(248)}}), Error::None},
        {"an achievement of 501", doctor, changeOp("DoctorInformation", groupDoctor, {{"achievement", text(501)}}),
         Error::ValueTooLong},
        {"a stored speciality beyond the form's limit sent back as it is", doctor,
         changeOp("DoctorInformation", groupDoctor, {{"specialize", longStored}, {"name", "新名"}}), Error::None},
        {"a speciality beyond the form's limit changed", doctor,
         changeOp("DoctorInformation", groupDoctor, {{"specialize", longStored + "!"}}), Error::ValueTooLong},
        {"a medical history of 10,000", doctor, changeOp("DoctorInformation", groupDoctor, {{"medicalRecord", text(10000)}}),
         Error::None},
        {"a medical history of 4 Mi characters", patient,
         changeOp("UserInformation", patientInfo, {{"medicalRecord", text(4 * 1024 * 1024)}}), Error::ValueTooLong},
        {"a record title of 21", doctor, changeOp("Document", doctorsDocument, {{"type", text(21)}}), Error::ValueTooLong},
        {"an illness description of 501", patient,
         create("Order", {{"owner", pointer("UserInformation", patientInfo)}, {"illnessInfo", text(501)}}),
         Error::ValueTooLong},
        {"a long text inside a list", patient, create("Note", {{"lines", QJsonArray{"a", text(10001)}}}),
         Error::ValueTooLong},
        {"a record of 270 KB", patient, create("Note", bulky), Error::ValueTooLong},
        {"the service's own long text", svc, changeOp("UserInformation", patientInfo, {{"medicalRecord", text(20000)}}),
         Error::None},
    };
    for (const Case& c : cases) {
        QList<SaveResult> results;
        // Each row is its own save; only its code is compared.
        EXPECT_EQ(service().save(c.actor, {c.op}, &results).code, c.expected) << c.what;
    }

    // A sign-up's other fields are a client's write too.
    ASSERT_FALSE(service().requestSmsCode("13600000009"));
    // Requests and verifies a code for an unused number, passing what lastCode returns, so signUp
    // gets past verification and reaches the field bounds.
    ASSERT_FALSE(service().verifySmsCode("13600000009", lastCode("13600000009")));
    SessionResult session;
    // The extra fields carry a 10,001-character nickname, one past the 10,000 accepted for a
    // medical history above, and the sign-up fails with ValueTooLong.
    EXPECT_EQ(service().signUp("13600000009", "secret1", "13600000009", {{"nickname", text(10001)}}, &session).code,
              Error::ValueTooLong);

    // A scan of 64 MiB is refused before anything is written.
    StoredFile file;
    // Both 64 MiB and one byte past WriteBounds::kMaximumFileBytes fail with FileTooLarge.
    EXPECT_EQ(service().saveFile(doctor, QByteArray(64 * 1024 * 1024, 'p'), "scan.png", &file).code, Error::FileTooLarge);
    EXPECT_EQ(service().saveFile(doctor, QByteArray(WriteBounds::kMaximumFileBytes + 1, 'p'), "scan.png", &file).code,
              Error::FileTooLarge);
    // Neither refused file left anything in the files folder; no earlier step in this test stores
    // a file.
    EXPECT_TRUE(QDir(dataDir() + "/files").isEmpty());
    // A 1 KB file passes, so the size bound does not refuse every file.
    EXPECT_FALSE(service().saveFile(doctor, QByteArray(1024, 'p'), "scan.png", &file));

    // A file's name is held to the names' bounds.
    const struct {
        // text(96) plus the four characters of ".png" is 100 and text(97) gives 101; an empty name
        // is accepted.
        const char* what;
        QString name;
        Error::Code expected;
    } names[] = {
        {"no name", QString(), Error::None},
        {"a name of 100 characters", text(96) + ".png", Error::None},
        {"a name of 101 characters", text(97) + ".png", Error::ValueTooLong},
        {"a name of 100,004 characters", text(100000) + ".png", Error::ValueTooLong},
        {"a line break", QStringLiteral("scan\n.png"), Error::InvalidCharacters},
        {"a direction control", QString(QChar(0x202E)) + QStringLiteral("gnp.exe"), Error::InvalidCharacters},
        {"half a surrogate pair", QString(QChar(0xD83D)) + QStringLiteral(".png"), Error::InvalidCharacters},
    };
    for (const auto& n : names) {
        // The folder is counted before each save because an accepted name adds a file; only
        // refusals must leave the count unchanged.
        const int before = int(QDir(dataDir() + "/files").count());
        EXPECT_EQ(service().saveFile(doctor, QByteArray(16, 'p'), n.name, &file).code, n.expected) << n.what;
        if (n.expected != Error::None) {
            EXPECT_EQ(int(QDir(dataDir() + "/files").count()), before) << n.what;
        }
    }
}
