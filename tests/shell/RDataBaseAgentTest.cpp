#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "shell/RDataBaseAgent.h"
#include "support/TempDataFolder.h"
#include "ui/Preferences.h"

using mirvale::RDataBaseAgent;

namespace {

QJsonObject doctorSnapshot(const QString& id, const QString& status) {
    return QJsonObject{
        {"__type", "Object"},
        {"className", "DoctorInformation"},
        {"objectId", id},
        {"approvalStatus", status},
        {"updatedAt", QJsonObject{{"__type", "Date"}, {"iso", "2026-12-01T08:30:00.123Z"}}},
        {"inChatGroup",
         QJsonObject{{"__type", "Object"},
                     {"className", "ChatGroup"},
                     {"objectId", "g1"},
                     {"hasUsers", QJsonArray{QJsonObject{{"__type", "Pointer"},
                                                         {"className", "UserInformation"},
                                                         {"objectId", "u9"}}}}}},
    };
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

int rowCount(const QString& path) {
    SQLite::Database db(path.toStdString());
    return db.execAndGet("SELECT count(*) FROM PersonInfo").getInt();
}

}  // namespace

class RDataBaseAgentTest : public testsupport::TempDataFolder {
protected:
    QString documents() const { return QDir(deviceDir()).filePath("Documents"); }
    QString dbPath() const { return documents() + "/basicInfo.db"; }
};

TEST_F(RDataBaseAgentTest, FirstLaunchCreatesTheFileAndFindsNothing) {
    RDataBaseAgent agent(documents());
    EXPECT_FALSE(agent.getFilePath("basicInfo.db"));
    EXPECT_FALSE(agent.selectPersonInfoUserObjectId("user1"));
    EXPECT_EQ(agent.getFilePath("basicInfo.db"), dbPath());
    EXPECT_EQ(rowCount(dbPath()), 0);
}

TEST_F(RDataBaseAgentTest, KeepsOneRowAndReadsItBackWhole) {
    RDataBaseAgent agent(documents());
    ASSERT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "待审核")));
    ASSERT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "审核通过")));
    EXPECT_EQ(rowCount(dbPath()), 1);

    RDataBaseAgent reopened(documents());
    const auto read = reopened.selectPersonInfoUserObjectId("user1");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, doctorSnapshot("d1", "审核通过"));
    EXPECT_EQ((*read)["inChatGroup"].toObject()["hasUsers"].toArray().size(), 1);

    // Stored as compact JSON text.
    SQLite::Database db(dbPath().toStdString());
    const std::string text = db.execAndGet("SELECT UserInfo FROM PersonInfo").getString();
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(RDataBaseAgentTest, AnotherUsersRowIsNeverRestored) {
    RDataBaseAgent agent(documents());
    ASSERT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "审核通过")));
    EXPECT_FALSE(agent.selectPersonInfoUserObjectId("user2"));
    EXPECT_FALSE(agent.selectPersonInfoUserObjectId(QString()));
    EXPECT_TRUE(agent.selectPersonInfoUserObjectId("user1"));
}

TEST_F(RDataBaseAgentTest, RefusedWritesKeepTheOldRow) {
    RDataBaseAgent agent(documents());
    ASSERT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "审核通过")));
    EXPECT_FALSE(agent.insertPersonInfoUserObjectId(QString(), doctorSnapshot("d2", "x")));
    EXPECT_FALSE(agent.insertPersonInfoUserObjectId("user1", std::nullopt));
    EXPECT_EQ(agent.selectPersonInfoUserObjectId("user1"), doctorSnapshot("d1", "审核通过"));
    // An empty but present id is written.
    EXPECT_TRUE(agent.insertPersonInfoUserObjectId("", doctorSnapshot("d3", "x")));
    EXPECT_EQ(agent.selectPersonInfoUserObjectId(""), doctorSnapshot("d3", "x"));
}

TEST_F(RDataBaseAgentTest, AFileWithoutTheTableGetsIt) {
    QDir().mkpath(documents());
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE Other (x int)");
    }
    RDataBaseAgent agent(documents());
    EXPECT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "a")));
    EXPECT_TRUE(agent.selectPersonInfoUserObjectId("user1"));
}

TEST_F(RDataBaseAgentTest, CorruptFileAndBadRowsGiveNothingAndNeverCrash) {
    QDir().mkpath(documents());
    {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database, just some bytes that look nothing like one");
    }
    {
        RDataBaseAgent agent(documents());
        EXPECT_FALSE(agent.selectPersonInfoUserObjectId("user1"));
        EXPECT_FALSE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "a")));
    }
    // The unreadable file is left as it was, not replaced.
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("this is not a database"));
    file.close();
    ASSERT_TRUE(QFile::remove(dbPath()));

    RDataBaseAgent agent(documents());
    ASSERT_TRUE(agent.createDB());
    agent.createDB()->exec("INSERT INTO PersonInfo VALUES ('user1', '{not json')");
    EXPECT_FALSE(agent.selectPersonInfoUserObjectId("user1"));
    agent.createDB()->exec("DELETE FROM PersonInfo");
    agent.createDB()->exec("INSERT INTO PersonInfo VALUES ('user1', '[1,2]')");
    EXPECT_FALSE(agent.selectPersonInfoUserObjectId("user1"));
}

TEST(RDataBaseAgentJson, SerializeAndDeserialize) {
    EXPECT_FALSE(RDataBaseAgent::serializeDictionary(std::nullopt));
    EXPECT_EQ(RDataBaseAgent::serializeDictionary(QJsonObject{{"a", 1}}), QString("{\"a\":1}"));
    EXPECT_FALSE(RDataBaseAgent::deserializeAsDictionary(std::nullopt));
    EXPECT_EQ(RDataBaseAgent::deserializeAsDictionary(QByteArray("\"text\"")), QJsonValue("text"));
    EXPECT_EQ(RDataBaseAgent::deserializeAsDictionary(QByteArray("7")), QJsonValue(7));
    EXPECT_FALSE(RDataBaseAgent::deserializeAsDictionary(QByteArray("1,2")));
    EXPECT_FALSE(RDataBaseAgent::deserializeAsDictionary(QByteArray("{")));
}

// The device folder holds the doctor's own record: only its user reads it,
// whether the folder is new or was left open by an older version.
TEST_F(RDataBaseAgentTest, TheDeviceFolderIsItsUsersAlone) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "left open" : "new");
        const QString device = QDir(rootDir()).filePath(older ? "older" : "new");
        const QString documents = device + "/Documents";
        if (older) {
            ASSERT_TRUE(QDir().mkpath(documents));
            for (const char* name : {"/Documents/basicInfo.db", "/preferences.ini"}) {
                QFile file(device + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            for (const QString& path : {device, documents})
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
            for (const QString& path : {documents + "/basicInfo.db", device + "/preferences.ini"})
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
        {
            ui::Preferences preferences(device);
            preferences.setString("lastUser", "13800000001");
            ASSERT_TRUE(preferences.synchronize());
        }
        RDataBaseAgent agent(documents);
        ASSERT_TRUE(agent.insertPersonInfoUserObjectId("user1", doctorSnapshot("d1", "审核通过")));
        EXPECT_EQ(modeOf(device), 0700);
        EXPECT_EQ(modeOf(documents), 0700);
        EXPECT_EQ(modeOf(documents + "/basicInfo.db"), 0600);
        EXPECT_EQ(modeOf(device + "/preferences.ini"), 0600);
        EXPECT_EQ(ui::Preferences(device).stringForKey("lastUser"), "13800000001");
    }
}
