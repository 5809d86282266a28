#include <QJsonArray>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "backend/ServiceEngine.h"
#include "realtime/OperatorConversations.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"
#include "support/TempDataFolder.h"

using mirvale::ServiceFolderSetup;
using mirvale::ServiceRecordWriter;
namespace keys = mirvale::keys;

class ServiceRecordWriterTest : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        backend::Error error;
        engine = backend::ServiceEngine::open(dataDir(), {{}, /*fastPasswordHashing=*/true}, &error);
        ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
    }
    std::unique_ptr<backend::ServiceEngine> engine;
};

TEST_F(ServiceRecordWriterTest, FindAllReadsPastOnePageAndFiltersByKey) {
    ServiceRecordWriter records(*engine);
    const int total = backend::StoredQuery::kMaximumLimit + 5;
    ASSERT_FALSE(engine->runInTransaction([&]() -> backend::Error {
        for (int i = 0; i < total; ++i)
            if (backend::Error e = records.create("Item", {{"n", i}, {"odd", i % 2}})) return e;
        return {};
    }));
    QList<backend::StoredRecord> rows;
    ASSERT_FALSE(records.findAll("Item", &rows));
    ASSERT_EQ(rows.size(), total);
    EXPECT_EQ(rows.first().data.value("n").toInt(), 0);
    EXPECT_EQ(rows.last().data.value("n").toInt(), total - 1) << "creation order across pages";
    ASSERT_FALSE(records.findAll("Item", &rows, "odd", 1));
    EXPECT_EQ(rows.size(), total / 2);

    std::optional<backend::StoredRecord> found;
    ASSERT_FALSE(records.findOne("Item", "n", 7, &found));
    ASSERT_TRUE(found);
    ASSERT_FALSE(records.update("Item", found->objectId, {{"n", 70}}, {"odd"}));
    backend::StoredRecord changed;
    ASSERT_FALSE(records.get("Item", found->objectId, &changed));
    EXPECT_EQ(changed.data.value("n").toInt(), 70);
    EXPECT_FALSE(changed.data.contains("odd"));
    ASSERT_FALSE(records.findOne("Item", "n", 7, &found));
    EXPECT_FALSE(found) << "no record matches any more";
    EXPECT_EQ(ServiceRecordWriter::pointedId(ServiceRecordWriter::pointer("Item", "abc")), "abc");
    EXPECT_TRUE(ServiceRecordWriter::pointedId(QJsonObject{{"objectId", "abc"}}).isEmpty());
}

TEST_F(ServiceRecordWriterTest, AppendKeepsOrderOneEntryEachAndTheRestOfTheRecord) {
    ServiceRecordWriter records(*engine);
    const QJsonObject a = ServiceRecordWriter::pointer(keys::patient::kClass, "aaa");
    const QJsonObject b = ServiceRecordWriter::pointer(keys::patient::kClass, "bbb");
    QString group;
    ASSERT_FALSE(records.create(keys::chatgroup::kClass,
                                {{keys::chatgroup::kHasUsers, QJsonArray{a}}, {"name", "组"}, {"tags", QJsonArray{}}},
                                &group));
    ASSERT_FALSE(records.append(keys::chatgroup::kClass, group, keys::chatgroup::kHasUsers, b));
    ASSERT_FALSE(records.append(keys::chatgroup::kClass, group, keys::chatgroup::kHasUsers, a));
    ASSERT_FALSE(records.append(keys::chatgroup::kClass, group, "tags", 7));
    ASSERT_FALSE(records.append(keys::chatgroup::kClass, group, "tags", 7));
    ASSERT_FALSE(records.append(keys::chatgroup::kClass, group, "tags", "七"));
    backend::StoredRecord stored;
    ASSERT_FALSE(records.get(keys::chatgroup::kClass, group, &stored));
    EXPECT_EQ(stored.data.value(keys::chatgroup::kHasUsers).toArray(), (QJsonArray{a, b}))
        << "appended last, an existing member not added again";
    EXPECT_EQ(stored.data.value("tags").toArray(), (QJsonArray{7, "七"}));
    EXPECT_EQ(stored.data.value("name").toString(), "组");
    QJsonValue field;
    ASSERT_FALSE(records.field(keys::chatgroup::kClass, group, keys::chatgroup::kHasUsers, &field));
    EXPECT_EQ(field, (QJsonArray{a, b}));
    ASSERT_FALSE(records.field(keys::chatgroup::kClass, group, "name", &field));
    EXPECT_EQ(field, QJsonValue("组"));
    ASSERT_FALSE(records.field(keys::chatgroup::kClass, group, "absent", &field));
    EXPECT_TRUE(field.isNull());
    EXPECT_EQ(records.field(keys::chatgroup::kClass, "nosuchgroup", "name", &field).code,
              backend::Error::ObjectNotFound);

    // A missing record or a key without an array changes nothing and says so.
    struct Case { const char* id; const char* key; };
    for (const Case& c : {Case{"nosuchgroup", keys::chatgroup::kHasUsers}, Case{nullptr, "name"},
                          Case{nullptr, "absent"}}) {
        const QString id = c.id ? QString::fromUtf8(c.id) : group;
        EXPECT_EQ(records.append(keys::chatgroup::kClass, id, QString::fromUtf8(c.key), b).code,
                  backend::Error::ObjectNotFound) << c.key;
    }
    EXPECT_EQ(records.append(keys::chatgroup::kClass, group, "bad\"key", b).code, backend::Error::InvalidName);
    backend::StoredRecord after;
    ASSERT_FALSE(records.get(keys::chatgroup::kClass, group, &after));
    EXPECT_EQ(after.data, stored.data);

    // Inside a transaction that fails, the append is rolled back with the rest.
    const backend::Error failed = engine->runInTransaction([&]() -> backend::Error {
        if (backend::Error e = records.append(keys::chatgroup::kClass, group, keys::chatgroup::kHasUsers,
                                              ServiceRecordWriter::pointer(keys::patient::kClass, "ccc")))
            return e;
        return backend::Error(backend::Error::ServiceError, "later step failed");
    });
    ASSERT_TRUE(failed);
    ASSERT_FALSE(records.get(keys::chatgroup::kClass, group, &after));
    EXPECT_EQ(after.data.value(keys::chatgroup::kHasUsers).toArray(), (QJsonArray{a, b}));
}

// The chat group's conversation is written with the records: when the
// conversation cannot take the member, the group is left as it was.
TEST_F(ServiceRecordWriterTest, GroupConversationsCommitOrRollBackWithTheRecords) {
    ServiceRecordWriter records(*engine);
    QString patient, group;
    const QString conversation = backend::ServiceEngine::newObjectId();
    ASSERT_FALSE(engine->runInTransaction([&]() -> backend::Error {
        if (backend::Error e = records.create(keys::patient::kClass, {{keys::patient::kPatientPhoneNumber, "13900000001"}}, &patient))
            return e;
        if (backend::Error e = records.create(keys::chatgroup::kClass,
                                              {{keys::chatgroup::kHasUsers, QJsonArray{}},
                                               {keys::chatgroup::kConversation, ServiceRecordWriter::pointer("_Conversation", conversation)}},
                                              &group))
            return e;
        return records.create(keys::doctor::kClass, {{keys::doctor::kName, "张明"}, {keys::doctor::kPhoneNumber, "13800000001"},
                                                     {keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, group)}});
    }));
    ASSERT_FALSE(ServiceFolderSetup::syncConversations(*engine, dataDir()));
    {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE rt_conversations SET member_limit = 1");  // room for the doctor only
    }
    const backend::Error failed = engine->runInTransaction([&]() -> backend::Error {
        if (backend::Error e = records.update(keys::chatgroup::kClass, group,
                                              {{keys::chatgroup::kHasUsers, QJsonArray{ServiceRecordWriter::pointer(keys::patient::kClass, patient)}}}))
            return e;
        return ServiceFolderSetup::syncConversations(*engine, dataDir());
    });
    EXPECT_TRUE(failed.isError());
    backend::StoredRecord stored;
    ASSERT_FALSE(records.get(keys::chatgroup::kClass, group, &stored));
    EXPECT_TRUE(stored.data.value(keys::chatgroup::kHasUsers).toArray().isEmpty()) << "the group is as it was";

    QList<realtime::ConversationData> ofDoctor;
    ASSERT_FALSE(realtime::OperatorConversations::conversationsOf(dataDir(), "13800000001", 10, &ofDoctor).isError());
    ASSERT_EQ(ofDoctor.size(), 1);
    EXPECT_EQ(ofDoctor[0].members, QStringList{"13800000001"});
}

// A group past the member limit is refused whole; the other doctors' groups
// sync all the same, and the answer names the doctor whose group did not.
TEST_F(ServiceRecordWriterTest, OneGroupPastTheLimitLeavesTheOtherGroupsSyncing) {
    ServiceRecordWriter records(*engine);
    struct Doctor {
        QString phone;
        int patients;
    };
    const Doctor doctors[] = {{"13800000001", 2}, {"13800000002", 1}, {"13800000003", 0}};
    int patientNumber = 0;
    ASSERT_FALSE(engine->runInTransaction([&]() -> backend::Error {
        for (const Doctor& d : doctors) {
            QJsonArray users;
            for (int i = 0; i < d.patients; ++i) {
                QString patient;
                const QString phone = QStringLiteral("139000000%1").arg(++patientNumber, 2, 10, QChar('0'));
                if (backend::Error e = records.create(keys::patient::kClass, {{keys::patient::kPatientPhoneNumber, phone}}, &patient))
                    return e;
                users.append(ServiceRecordWriter::pointer(keys::patient::kClass, patient));
            }
            QString group;
            if (backend::Error e = records.create(
                    keys::chatgroup::kClass,
                    {{keys::chatgroup::kHasUsers, users},
                     {keys::chatgroup::kConversation, ServiceRecordWriter::pointer("_Conversation", "conv-" + d.phone)}},
                    &group))
                return e;
            if (backend::Error e = records.create(keys::doctor::kClass,
                                                  {{keys::doctor::kName, "医生"}, {keys::doctor::kPhoneNumber, d.phone},
                                                   {keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, group)}}))
                return e;
        }
        return {};
    }));
    // Conversations made with room for two: the first doctor's group is one too many.
    const backend::Error e = ServiceFolderSetup::syncConversations(*engine, dataDir(), /*memberLimit=*/2);
    ASSERT_TRUE(e.isError());
    EXPECT_TRUE(e.localizedDescription.contains("13800000001")) << e.localizedDescription.toStdString();
    EXPECT_FALSE(e.localizedDescription.contains("13800000002"));

    const auto membersOf = [&](const QString& phone) {
        QList<realtime::ConversationData> found;
        EXPECT_FALSE(realtime::OperatorConversations::conversationsOf(dataDir(), phone, 10, &found).isError());
        QStringList members;
        for (const auto& c : found) members << c.conversationId << c.members;
        return members;
    };
    EXPECT_EQ(membersOf("13800000001"), QStringList{}) << "refused whole: not even the doctor joined";
    EXPECT_EQ(membersOf("13800000002"), (QStringList{"conv-13800000002", "13800000002", "13900000003"}));
    EXPECT_EQ(membersOf("13800000003"), (QStringList{"conv-13800000003", "13800000003"}));
}

// The service knows a person by the account whose user name is the number,
// and that person's records by their owner: a number in a record is its
// owner's to write. A record of no account (the service's own) goes by its
// number.
TEST_F(ServiceRecordWriterTest, PeopleAreTheirAccountsNotTheNumbersTheirRecordsShow) {
    ServiceRecordWriter records(*engine);
    const auto owner = [](const backend::StoredRecord& user) { return ServiceRecordWriter::pointer(keys::kUserClass, user.objectId); };
    backend::StoredRecord doctorUser, patientUser, accompliceUser;
    QString doctor, patient, accomplice, ofNoAccount;
    ASSERT_FALSE(engine->runInTransaction([&]() -> backend::Error {
        for (auto [number, user] : {std::pair{"13800000005", &doctorUser}, std::pair{"13900000005", &patientUser},
                                    std::pair{"13900000007", &accompliceUser}})
            if (backend::Error e = records.createUser(number, "secret1", number, user)) return e;
        // Each record shows someone else's number; the accomplice's claims the patient's.
        if (backend::Error e = records.create(keys::patient::kClass, {{keys::patient::kUserObject, owner(accompliceUser)},
                                                                      {keys::patient::kPatientPhoneNumber, "13900000005"}}, &accomplice))
            return e;
        if (backend::Error e = records.create(keys::patient::kClass, {{keys::patient::kUserObject, owner(patientUser)},
                                                                      {keys::patient::kPatientPhoneNumber, "13900000007"}}, &patient))
            return e;
        if (backend::Error e = records.create(keys::patient::kClass, {{keys::patient::kPatientPhoneNumber, "17010000000"}}, &ofNoAccount))
            return e;
        QString group;
        if (backend::Error e = records.create(
                keys::chatgroup::kClass,
                {{keys::chatgroup::kHasUsers, QJsonArray{ServiceRecordWriter::pointer(keys::patient::kClass, patient),
                                                         ServiceRecordWriter::pointer(keys::patient::kClass, ofNoAccount)}},
                 {keys::chatgroup::kConversation, ServiceRecordWriter::pointer("_Conversation", "conv-group")}},
                &group))
            return e;
        return records.create(keys::doctor::kClass, {{keys::doctor::kUserObject, owner(doctorUser)},
                                                     {keys::doctor::kPhoneNumber, "13800000001"},
                                                     {keys::doctor::kInChatGroup, ServiceRecordWriter::pointer(keys::chatgroup::kClass, group)}},
                              &doctor);
    }));

    struct Case {
        const char* what;
        const char* className;
        const char* numberKey;
        QString number;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a patient, not the record claiming the number", keys::patient::kClass, keys::patient::kPatientPhoneNumber, "13900000005", {patient}},
        {"the accomplice, by its own account", keys::patient::kClass, keys::patient::kPatientPhoneNumber, "13900000007", {accomplice}},
        {"a record of no account, by its number", keys::patient::kClass, keys::patient::kPatientPhoneNumber, "17010000000", {ofNoAccount}},
        {"a doctor, by its account", keys::doctor::kClass, keys::doctor::kPhoneNumber, "13800000005", {doctor}},
        {"a number only a record shows", keys::doctor::kClass, keys::doctor::kPhoneNumber, "13800000001", {}},
    };
    for (const Case& c : cases) {
        QList<backend::StoredRecord> rows;
        ASSERT_FALSE(records.recordsOfPerson(c.className, c.numberKey, c.number, &rows)) << c.what;
        QStringList ids;
        for (const auto& r : rows) ids << r.objectId;
        EXPECT_EQ(ids, c.expected) << c.what;
    }

    // The group's conversation takes its members by their accounts too.
    ASSERT_FALSE(ServiceFolderSetup::syncConversations(*engine, dataDir()));
    QList<realtime::ConversationData> found;
    ASSERT_FALSE(realtime::OperatorConversations::conversationsOf(dataDir(), "13800000005", 10, &found).isError());
    ASSERT_EQ(found.size(), 1);
    QStringList members = found[0].members;
    members.sort();
    EXPECT_EQ(members, (QStringList{"13800000005", "13900000005", "17010000000"}));
}
