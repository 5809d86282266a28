// The operator tool creates the realtime conversations that service records name.
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "realtime/OperatorConversations.h"
#include "support/DemoService.h"
#include "support/TempDataFolder.h"

namespace {

struct AdminResult {
    int exitCode;
    QString out;
    QString err;
};

AdminResult runAdmin(const QString& dataDir, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/admin/mirvale-admin",
                  QStringList{"--data", dataDir} + arguments);
    EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QList<realtime::ConversationData> conversationsOf(const QString& dataDir, const QString& id) {
    QList<realtime::ConversationData> out;
    EXPECT_FALSE(realtime::OperatorConversations::conversationsOf(dataDir, id, 100, &out).isError());
    return out;
}

}  // namespace

class AdminConversationsTest : public testsupport::TempDataFolder {};

TEST_F(AdminConversationsTest, DepartmentsAndChatGroupsGetTheirConversations) {
    ASSERT_EQ(runAdmin(dataDir(), {"init"}).exitCode, 0);
    {
        // One group conversation per department, named after it, nobody in it yet.
        SQLite::Database db((dataDir() + "/service.db").toStdString());
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM rt_conversations").getInt(), 15);
        // ... each the conversation of one department's gid, with its name.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM rt_conversations c JOIN objects o "
                                "ON o.class = 'GeneralDepartment' "
                                "AND json_extract(o.data, '$.gid') = c.id "
                                "AND json_extract(o.data, '$.name') = c.name")
                      .getInt(),
                  15);
    }
    const AdminResult seeded = runAdmin(dataDir(), {"seed-demo"});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    const QString groupId = seeded.out.section("chat group conversation id: ", 1).trimmed();
    ASSERT_FALSE(groupId.isEmpty());

    auto ofDoctor = conversationsOf(dataDir(), "13800000001");
    // Beside the group, the demo consultation with the expert group.
    ASSERT_EQ(ofDoctor.size(), 2);
    ofDoctor.removeIf([](const auto& c) { return c.name == QStringLiteral("咨询"); });
    ASSERT_EQ(ofDoctor.size(), 1);
    EXPECT_EQ(ofDoctor[0].conversationId, groupId);
    EXPECT_TRUE(ofDoctor[0].members.contains("13900000001"));
    EXPECT_TRUE(ofDoctor[0].members.contains("13900000002"));

    // A patient added later becomes a member too; running init again changes nothing.
    ASSERT_EQ(runAdmin(dataDir(), {"patient", "add", "13900000009", "孙伟"}).exitCode, 0);
    const AdminResult added = runAdmin(dataDir(), {"group", "add", "13800000001", "13900000009"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    ASSERT_EQ(runAdmin(dataDir(), {"init"}).exitCode, 0);
    const auto ofPatient = conversationsOf(dataDir(), "13900000009");
    ASSERT_EQ(ofPatient.size(), 1);
    EXPECT_EQ(ofPatient[0].conversationId, groupId);
    EXPECT_EQ(conversationsOf(dataDir(), "13800000001")[0].members.size(), 4);

    const AdminResult said = runAdmin(
        dataDir(), {"say", "--from", "13900000009", "--conversation", groupId, "--text", "你好"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
}

// seed-scale grows a doctor's group, conversations and messages; a second
// run adds to the first, and refused input writes nothing.
TEST_F(AdminConversationsTest, SeedScaleAddsPatientsConversationsAndMessages) {
    ASSERT_EQ(testsupport::copyDemoService(dataDir()), QString());
    const auto count = [&](const char* sql) {
        SQLite::Database db((dataDir() + "/service.db").toStdString());
        return db.execAndGet(sql).getInt();
    };
    const char* const kMessages = "SELECT count(*) FROM rt_messages";
    const char* const kConversations = "SELECT count(*) FROM rt_conversations";
    const int messagesBefore = count(kMessages);
    const int conversationsBefore = count(kConversations);

    struct Refused {
        QStringList args;
        int exitCode;
    };
    const Refused refused[] = {
        {{"seed-scale"}, 2},
        {{"seed-scale", "13800000001", "--patients"}, 2},
        {{"seed-scale", "13800000001", "--patients", "-1"}, 2},
        {{"seed-scale", "13800000001", "--patients", "x"}, 2},
        {{"seed-scale", "13800000001", "--people", "3"}, 2},
        {{"seed-scale", "13800000001", "--messages", "3"}, 2},
        {{"seed-scale", "13800000099", "--patients", "3"}, 1},
    };
    for (const Refused& r : refused) {
        const AdminResult run = runAdmin(dataDir(), r.args);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.args.join(' ').toStdString();
    }
    EXPECT_EQ(count(kMessages), messagesBefore);

    const AdminResult seeded = runAdmin(dataDir(), {"seed-scale", "13800000001", "--patients", "5",
                                                    "--conversations", "3", "--messages", "7"});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    EXPECT_EQ(count(kMessages), messagesBefore + 7);
    EXPECT_EQ(count(kConversations), conversationsBefore + 3);
    const AdminResult again = runAdmin(dataDir(), {"seed-scale", "13800000001", "--patients", "2"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();

    const auto ofDoctor = conversationsOf(dataDir(), "13800000001");
    ASSERT_EQ(ofDoctor.size(), 5) << "the group, the demo consultation and three one-to-one conversations";
    int oneToOne = 0;
    int fromPeers = 0;
    for (const auto& c : ofDoctor) {
        if (c.name == QStringLiteral("咨询")) continue;
        if (c.members.size() == 2) {
            ++oneToOne;
            fromPeers += c.unreadMessagesCount;
            continue;
        }
        // The doctor, the two demo patients and seven more, each once.
        EXPECT_EQ(c.members.size(), 10);
        EXPECT_EQ(QSet<QString>(c.members.begin(), c.members.end()).size(), 10);
    }
    EXPECT_EQ(oneToOne, 3);
    EXPECT_EQ(fromPeers, 5) << "every third message is the doctor's own";
    // The group record names the same patients as its conversation.
    EXPECT_EQ(count("SELECT count(*) FROM list_items WHERE class = 'ChatGroup' AND key = 'hasUsers'"), 9)
        << "kept apart from the group's row";
}
