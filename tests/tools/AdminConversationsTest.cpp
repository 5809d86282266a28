// The operator tool creates the realtime conversations that service records name.
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "realtime/OperatorConversations.h"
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
    process.waitForFinished(60000);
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

    const auto ofDoctor = conversationsOf(dataDir(), "13800000001");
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
