// mirvale-admin picks people by their accounts: a number names the account
// whose user name it is, and that person's records are the ones pointing to
// the account, never one whose number field a client wrote.
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#include "backend/ServiceEngine.h"
#include "records/RecordKeys.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"
#include "support/DemoService.h"
#include "support/TempDataFolder.h"

namespace {

namespace keys = mirvale::keys;
using backend::StoredRecord;
using mirvale::ServiceRecordWriter;

// One run of the tool: exit code and both output streams decoded as UTF-8. exitCode starts at -1,
// so a run not filled in never reads as success.
struct AdminPeopleRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Fixture that plants records through its own read/write engine, the way clients could write them,
// and then checks which records a command changed.
class AdminPeopleTest : public testsupport::TempDataFolder {
protected:
    // The base SetUp makes the folder, the demo service is copied in, and only then is the engine
    // opened on it.
    void SetUp() override {
        TempDataFolder::SetUp();
        // The demo service as seed-demo leaves it, copied rather than seeded again.
        ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
        backend::Error error;
        backend::ServiceEngine::Options options;
        // fastPasswordHashing keeps createUser cheap. listsApart is taken from ServiceFolderSetup
        // so this engine stores lists the same way the tool does.
        options.fastPasswordHashing = true;
        options.listsApart = mirvale::ServiceFolderSetup::listsKeptApart();
        engine_ = backend::ServiceEngine::open(dataDir(), options, &error);
        ASSERT_TRUE(engine_) << error.localizedDescription.toStdString();
        records_ = std::make_unique<ServiceRecordWriter>(*engine_);
    }
    // The writer refers to the engine, so it is released first. Both go before the base removes
    // the folder.
    void TearDown() override {
        records_.reset();
        engine_.reset();
        TempDataFolder::TearDown();
    }

    // Runs the tool on the test folder with the given arguments, waits at most kProcessBoundMs,
    // and returns the exit code and output.
    AdminPeopleRun admin(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(MIRVALE_BINARY_DIR "/tools/admin/mirvale-admin"),
                      QStringList{"--data", dataDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // get returns an error that is false on success. On failure the error is recorded and an empty
    // record is returned.
    StoredRecord record(const char* className, const QString& id) {
        StoredRecord r;
        EXPECT_FALSE(records_->get(className, id, &r)) << className << " " << id.toStdString();
        return r;
    }
    // A missing match is recorded as a failure, and a default StoredRecord is returned so the test
    // can go on.
    StoredRecord oneWhere(const char* className, const char* key, const QJsonValue& value) {
        std::optional<StoredRecord> found;
        EXPECT_FALSE(records_->findOne(className, key, value, &found));
        EXPECT_TRUE(found) << className << " " << key;
        return found.value_or(StoredRecord{});
    }
    // Returns the new objectId, which is empty if create failed.
    QString create(const char* className, const QJsonObject& data) {
        QString id;
        EXPECT_FALSE(records_->create(className, data, &id)) << className;
        return id;
    }
    // The value that a record's user field holds to point at this account.
    static QJsonObject userPointer(const StoredRecord& user) {
        return ServiceRecordWriter::pointer(keys::kUserClass, user.objectId);
    }

    // Stays open while the tool runs in its own process on the same store. Reads made after a
    // command therefore see what the command committed.
    std::unique_ptr<backend::ServiceEngine> engine_;
    std::unique_ptr<ServiceRecordWriter> records_;
};

// What clients could write before the service refused it: a refused doctor's
// record took a newcomer's number (and has a device to notify), a patient
// filed a second profile under another patient's future number. Each command
// given those numbers acts on the newcomer and the patient themselves.
TEST_F(AdminPeopleTest, NumbersInRecordsNameNobodyButTheAccountsOwner) {
    // Neither number has an account in the demo service.
    const QString newcomer = QStringLiteral("13712340001"), patient = QStringLiteral("13712340002");
    const StoredRecord refused = oneWhere(keys::doctor::kClass, keys::doctor::kPhoneNumber, "13800000004");
    // The refused doctor's record now carries the newcomer's number. The installation created next
    // gives it a device, so a wrong push would show up there.
    ASSERT_FALSE(records_->update(keys::doctor::kClass, refused.objectId, {{keys::doctor::kPhoneNumber, newcomer}}));
    const QString refusedDevice =
        create(keys::kInstallationClass, {{keys::installation::kDoctor, ServiceRecordWriter::pointer(keys::doctor::kClass, refused.objectId)}});
    // A second patient profile pointing at the account of demo patient 13900000002 carries the
    // number `patient`, before any account for that number exists.
    const StoredRecord attacker = oneWhere(keys::kUserClass, keys::user::kUsername, "13900000002");
    const QString secondProfile = create(keys::patient::kClass, {{keys::patient::kUserObject, userPointer(attacker)},
                                                                 {keys::patient::kName, "冒名者"},
                                                                 {keys::patient::kPatientPhoneNumber, patient}});
    StoredRecord newcomerUser;
    // The newcomer gets a real account whose user name is the number, and a doctor record pointing
    // at that account.
    ASSERT_FALSE(records_->createUser(newcomer, "secret1", newcomer, &newcomerUser));
    const QString newcomerRecord = create(keys::doctor::kClass, {{keys::doctor::kUserObject, userPointer(newcomerUser)},
                                                                 {keys::doctor::kName, "新医生"},
                                                                 {keys::doctor::kPhoneNumber, newcomer}});
    ASSERT_EQ(admin({"patient", "add", patient, "王五"}).exitCode, 0);
    const StoredRecord patientUser = oneWhere(keys::kUserClass, keys::user::kUsername, patient);
    // The real profile is found through its user pointer, not through its number field, which
    // secondProfile shares.
    const QString patientRecord = oneWhere(keys::patient::kClass, keys::patient::kUserObject, userPointer(patientUser)).objectId;

    struct Case {
        QStringList args;
        int exitCode;
    };
    // push exits 1 because the newcomer's own record has no device. It must not fall back to the
    // refused record's device.
    const QList<Case> cases = {
        {{"approve", newcomer}, 0},
        {{"push", newcomer, "--text", "你好"}, 1},  // the newcomer has no device yet
        {{"group", "add", newcomer, patient}, 0},
        {{"flag-new", patient}, 0},
    };
    for (const Case& c : cases) {
        const AdminPeopleRun run = admin(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
    }

    // The newcomer's own record is approved and has a group. The group holds only the real
    // patient's profile, which is the one flagged new.
    const StoredRecord approved = record(keys::doctor::kClass, newcomerRecord);
    EXPECT_EQ(approved.data.value(keys::doctor::kApprovalStatus).toString(), keys::doctor::kApproved);
    const QString groupId = ServiceRecordWriter::pointedId(approved.data.value(keys::doctor::kInChatGroup));
    ASSERT_FALSE(groupId.isEmpty());
    EXPECT_EQ(record(keys::chatgroup::kClass, groupId).data.value(keys::chatgroup::kHasUsers).toArray(),
              QJsonArray{ServiceRecordWriter::pointer(keys::patient::kClass, patientRecord)});
    EXPECT_EQ(record(keys::patient::kClass, patientRecord).data.value(keys::patient::kNewDocument).toInt(), 1);

    // The refused record keeps its status and gets no group. Its device received no push, and the
    // second profile was not flagged.
    const StoredRecord stillRefused = record(keys::doctor::kClass, refused.objectId);
    EXPECT_EQ(stillRefused.data.value(keys::doctor::kApprovalStatus).toString(), keys::doctor::kRefused);
    EXPECT_FALSE(stillRefused.data.contains(keys::doctor::kInChatGroup));
    QList<backend::PushMessage> pushes;
    ASSERT_FALSE(engine_->takePushes(refusedDevice, &pushes));
    EXPECT_TRUE(pushes.isEmpty());
    EXPECT_FALSE(record(keys::patient::kClass, secondProfile).data.contains(keys::patient::kNewDocument));
}

// More than one record of a kind for one person (kept from before an account
// held one of each): the tool changes nothing and lists them.
TEST_F(AdminPeopleTest, SeveralRecordsOfOnePersonChangeNothingAndAreListed) {
    // A second doctor record points at the same account as the demo doctor 13800000003.
    const StoredRecord first = oneWhere(keys::doctor::kClass, keys::doctor::kPhoneNumber, "13800000003");
    const QString second = create(keys::doctor::kClass, {{keys::doctor::kUserObject, first.data.value(keys::doctor::kUserObject)},
                                                         {keys::doctor::kName, "王芳"}});
    // Each command must exit 2 and list both record ids.
    for (const QStringList& args : {QStringList{"approve", "13800000003"},
                                    QStringList{"group", "add", "13800000003", "13900000001"},
                                    QStringList{"push", "13800000003", "--text", "你好"}}) {
        const AdminPeopleRun run = admin(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(first.objectId) && run.err.contains(second)) << run.err.toStdString();
    }
    // Neither record was approved or given a group.
    for (const QString& id : {first.objectId, second}) {
        const StoredRecord r = record(keys::doctor::kClass, id);
        EXPECT_FALSE(r.data.contains(keys::doctor::kApprovalStatus));
        EXPECT_FALSE(r.data.contains(keys::doctor::kInChatGroup));
    }
}

// The patients seed-scale makes have no accounts: their records, which only
// the service writes, go by their numbers.
TEST_F(AdminPeopleTest, PatientsWithoutAccountsGoByTheirRecordsNumbers) {
    // seed-scale adds one patient without an account for doctor 13800000002.
    ASSERT_EQ(admin({"seed-scale", "13800000002", "--patients", "1"}).exitCode, 0);
    const StoredRecord seeded = oneWhere(keys::patient::kClass, keys::patient::kName, "患者1");
    // The number comes from the record, since no account carries it.
    const QString number = seeded.data.value(keys::patient::kPatientPhoneNumber).toString();
    // group add with that number resolves to the seeded record, which then appears in the other
    // doctor's group.
    const AdminPeopleRun run = admin({"group", "add", "13800000001", number});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const StoredRecord doctor = oneWhere(keys::doctor::kClass, keys::doctor::kPhoneNumber, "13800000001");
    const QString groupId = ServiceRecordWriter::pointedId(doctor.data.value(keys::doctor::kInChatGroup));
    EXPECT_TRUE(record(keys::chatgroup::kClass, groupId)
                    .data.value(keys::chatgroup::kHasUsers)
                    .toArray()
                    .contains(ServiceRecordWriter::pointer(keys::patient::kClass, seeded.objectId)));
}

}  // namespace
