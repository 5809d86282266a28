/*
 * Tests for the shared app context: it refreshes the signed-in doctor's record from the service,
 * keeps a snapshot of it in the device's basicInfo.db, reads that snapshot back after a restart,
 * joins the chat conversations the record names, and binds this device's installation to the
 * doctor. Each test signs a doctor in through the fixture, then drives the singleton context.
 * Between simulated launches it calls resetContext and currentUser before restoring. The helpers
 * below reach the service directly as the service actor to arrange records or check them,
 * bypassing the client.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/SQLiteCpp.h>

#include "ShellFixture.h"
#include "backend/Query.h"
#include "shell/RDataBaseAgent.h"

using mirvale::VARQAPPContext;
namespace keys = mirvale::keys;

namespace {

class AppContextTest : public shelltest::ShellFixture {
protected:
    // A reference to the process-wide singleton, so state set in one step stays visible to the
    // next within a test.
    VARQAPPContext& context = VARQAPPContext::sharedAppContext();

    // Turns the callback-based refresh into a blocking call by spinning until the callback fires;
    // if the wait times out, the failed expectation is recorded and false is returned.
    bool refresh() {
        bool done = false, result = false;
        context.syncUserInformationFromNetwork([&](bool ok) {
            result = ok;
            done = true;
        });
        EXPECT_TRUE(shelltest::waitUntil([&] { return done; }));
        return result;
    }

    // Reads the UserInfo column of the first PersonInfo row straight from the file, or an empty
    // string when the table has no row, so tests see exactly what persists across launches.
    QString storedText() {
        SQLite::Database db(QDir(deviceDir()).filePath("Documents/basicInfo.db").toStdString());
        SQLite::Statement q(db, "SELECT UserInfo FROM PersonInfo");
        return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
    }

    // Patient profiles put into the doctor's group; returns their ids.
    QStringList fillGroup(const Doctor& doctor, int count) {
        // The service calls return an error value, so a false result here means the read
        // succeeded.
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
        // The doctor's in-chat-group field holds a pointer object; its objectId names the group to
        // fill.
        const QString group = record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
        QStringList ids;
        QJsonArray patients;
        for (int i = 0; i < count; ++i) {
            // Names run 患者0, 患者1, and so on; for a count of 3 the group ends up with three patient
            // pointers.
            ids << create(keys::patient::kClass, {{keys::patient::kName, QStringLiteral("患者%1").arg(i)}});
            patients.append(pointer(keys::patient::kClass, ids.last()));
        }
        // Overwrites the group's user list rather than appending, so only these patients are in
        // it.
        update(keys::chatgroup::kClass, group, {{keys::chatgroup::kHasUsers, patients}});
        return ids;
    }

    // Lists the installations whose doctor pointer names this record, capped at 100 rows, which is
    // enough for the few devices a test creates.
    QStringList installationsPointingAt(const QString& recordId) {
        backend::StoredQuery q;
        q.className = keys::kInstallationClass;
        q.conditions << backend::StoredQuery::Condition{
            keys::installation::kDoctor, backend::StoredQuery::Condition::Op::Equal,
            pointer(keys::doctor::kClass, recordId), nullptr};
        q.limit = 100;
        backend::QueryResult result;
        EXPECT_FALSE(service().find(backend::Actor::service(), q, &result));
        QStringList ids;
        for (const auto& row : result.rows) ids << row.objectId;
        return ids;
    }
};

}  // namespace

TEST_F(AppContextTest, RefreshTakesTheRecordWithItsLinksAndStoresIt) {
    const auto doctor = addDoctor("13800000001", keys::doctor::kApproved);
    signIn(doctor);
    ASSERT_TRUE(context.currentUser());  // from the client's persisted user
    EXPECT_EQ(context.currentUser()->objectId(), doctor.userId);

    ASSERT_TRUE(refresh());
    const auto record = context.currentUserInformation();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->objectId(), doctor.recordId);
    const auto department = record->objectForKey(keys::doctor::kInDepartment).toObject();
    ASSERT_TRUE(department);
    EXPECT_EQ(department->objectForKey(keys::department::kGid).toString(), doctor.gid);

    // The store has the snapshot, and no secret of the session.
    const QString text = storedText();
    EXPECT_TRUE(text.contains(doctor.recordId));
    EXPECT_FALSE(text.contains("secret1"));
    EXPECT_FALSE(text.contains(backend::Client::defaultClient()->sessionToken()));

    // A new launch reads it back before any request.
    resetContext();
    // The persisted user is read into the fresh context before the restore, as a new launch would
    // do.
    context.currentUser();
    context.syncUserInformationFromDB();
    const auto restored = context.currentUserInformation();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->objectForKey(keys::doctor::kApprovalStatus).toString(), keys::doctor::kApproved);
    const auto restoredGroup = restored->objectForKey(keys::doctor::kInChatGroup).toObject();
    ASSERT_TRUE(restoredGroup);
    EXPECT_EQ(restoredGroup->objectForKey(keys::chatgroup::kConversation).toObject()->objectId(),
              doctor.conversationId);

    // A change made on the restored record reaches the file.
    restored->setObject(QStringLiteral("主任医师"), keys::doctor::kLevel);
    // Writing back goes through the context, not the fixture, so this checks that an edit to the
    // restored object is persisted.
    context.syncUserInformationToDB();
    EXPECT_TRUE(storedText().contains("主任医师"));
}

TEST_F(AppContextTest, TheStoreKeepsTheGroupsIdsNotItsPatients) {
    const auto doctor = addDoctor("13800000005", keys::doctor::kApproved);
    const QStringList patients = fillGroup(doctor, 3);
    signIn(doctor);
    context.currentUser();
    ASSERT_TRUE(refresh());
    // The record in hand still has the group the service sent.
    const auto group = context.currentUserInformation()->objectForKey(keys::doctor::kInChatGroup).toObject();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->objectForKey(keys::chatgroup::kHasUsers).toList().size(), 3);

    const QString text = storedText();
    EXPECT_TRUE(text.contains(group->objectId()));
    EXPECT_TRUE(text.contains(doctor.conversationId));
    // The key name itself must be absent, so the stored group keeps only ids and not an empty user
    // list either.
    EXPECT_FALSE(text.contains(keys::chatgroup::kHasUsers));
    for (const QString& patient : patients) EXPECT_FALSE(text.contains(patient)) << patient.toStdString();

    // What a start needs comes back from it: the group and its conversation.
    resetContext();
    context.currentUser();
    context.syncUserInformationFromDB();
    const auto restored = context.currentUserInformation();
    ASSERT_TRUE(restored);
    const auto restoredGroup = restored->objectForKey(keys::doctor::kInChatGroup).toObject();
    ASSERT_TRUE(restoredGroup);
    EXPECT_EQ(restoredGroup->objectId(), group->objectId());
    chat->fetched.clear();
    context.joinGroupChat();
    // The restored group is enough to join both chats, the department's gid first and then the
    // conversation.
    EXPECT_EQ(chat->fetched, (QStringList{doctor.gid, doctor.conversationId}));
    // The refreshed record (with the whole group) leaves the row as it is.
    const QString before = storedText();
    ASSERT_TRUE(refresh());
    // Byte-identical text shows that the refreshed record, though it carries the full user list,
    // is stored in the same trimmed form.
    EXPECT_EQ(storedText(), before);
}

TEST_F(AppContextTest, FailedRefreshKeepsTheRecord) {
    // No user at all: no query for ownerless records.
    EXPECT_FALSE(refresh());

    // A user without a doctor row: false, and the stored record stays.
    const auto doctor = addDoctor("13800000002", keys::doctor::kApproved);
    signIn(doctor);
    ASSERT_TRUE(context.currentUser());
    ASSERT_TRUE(refresh());
    const auto before = context.currentUserInformation();
    QList<backend::SaveResult> results;
    // Deleting the doctor row on the service makes the next refresh find nothing for this user.
    ASSERT_FALSE(service().remove(backend::Actor::service(), keys::doctor::kClass, doctor.recordId));
    EXPECT_FALSE(refresh());
    // Compares the held pointer, so a failed refresh must not replace or clear the in-memory
    // record.
    EXPECT_EQ(context.currentUserInformation(), before);
    EXPECT_TRUE(storedText().contains(doctor.recordId));
}

TEST_F(AppContextTest, AnotherDoctorsStoredRowIsNeverRestored) {
    const auto first = addDoctor("13800000003", keys::doctor::kApproved);
    signIn(first);
    context.currentUser();
    ASSERT_TRUE(refresh());

    // Sign-out leaves the row; the next doctor on this device sees nothing of it.
    backend::Client::defaultClient()->logOut();
    // Sign-out does not delete the stored row, so the restore below is what must filter by the
    // signed-in user.
    resetContext();
    const auto second = addDoctor("13800000004", keys::doctor::kPending);
    signIn(second);
    context.syncUserInformationFromDB();
    EXPECT_FALSE(context.currentUserInformation());
}

TEST_F(AppContextTest, JoinsOnlyTheConversationsTheRecordNames) {
    struct Case {
        const char* phone;
        bool department, group;
    } cases[] = {{"13800000011", true, true}, {"13800000012", true, false},
                 {"13800000013", false, true}, {"13800000014", false, false}};
    // Covers all four combinations of department and group links; each run uses a different phone
    // and a fresh context so earlier joins do not carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        const auto doctor = addDoctor(c.phone, keys::doctor::kApproved, c.department, c.group);
        signIn(doctor);
        resetContext();
        context.currentUser();
        ASSERT_TRUE(refresh());
        chat->fetched.clear();
        context.joinGroupChat();
        QStringList expected;
        if (c.department) expected << doctor.gid;
        if (c.group) expected << doctor.conversationId;
        EXPECT_EQ(chat->fetched, expected);
    }
}

TEST_F(AppContextTest, OnlyTheLastDeviceOfADoctorPointsAtIt) {
    const auto doctor = addDoctor("13800000021", keys::doctor::kApproved);
    // Each call starts the client on its own device folder, giving a distinct installation, then
    // binds it to the same doctor.
    auto bindOn = [&](const QString& device) -> QString {
        startClient(device);
        signIn(doctor);
        resetContext();
        context.currentUser();
        EXPECT_TRUE(refresh());
        context.saveInstallationInfo();
        auto* client = backend::Client::defaultClient();
        // The unbinding query, its batch save and the final save.
        EXPECT_TRUE(shelltest::waitUntil([&] {
            client->waitForIdle();
            QCoreApplication::processEvents();
            client->waitForIdle();
            return installationsPointingAt(doctor.recordId).contains(client->currentInstallation()->objectId());
        }));
        return client->currentInstallation()->objectId();
    };
    const QString first = bindOn(rootDir() + "/deviceA");
    EXPECT_EQ(installationsPointingAt(doctor.recordId), QStringList{first});
    const QString second = bindOn(rootDir() + "/deviceB");
    EXPECT_NE(first, second);
    // Binding the second device clears the first device's pointer, leaving exactly one.
    EXPECT_EQ(installationsPointingAt(doctor.recordId), QStringList{second});
}

TEST_F(AppContextTest, CompletenessTestsLookForPresenceOnly) {
    auto record = backend::Object::objectWithClassName(keys::doctor::kClass);
    context.setCurrentUserInformation(record);
    // Empty strings and false count as filled, so only a missing key makes a check fail; basic
    // information needs name, sex, birthday and the married flag.
    EXPECT_FALSE(context.isBasicHeathInformationCompleted());
    for (const char* key : {keys::patient::kName, keys::patient::kSex, keys::patient::kBirthday})
        record->setObject(QString(), key);
    EXPECT_FALSE(context.isBasicHeathInformationCompleted());
    record->setObject(false, keys::patient::kIsMarried);
    EXPECT_TRUE(context.isBasicHeathInformationCompleted());
    EXPECT_FALSE(context.isPainterInformationCompleted());
    for (const char* key : {keys::patient::kPatientName, keys::patient::kPatientIDNumber,
                            keys::patient::kPatientPhoneNumber})
        record->setObject(QString("x"), key);
    EXPECT_TRUE(context.isPainterInformationCompleted());
}
