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
