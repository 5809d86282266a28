// mirvale-admin say and conversations: a person playing the other side of a chat.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "realtime/Client.h"
#include "realtime/OperatorConversations.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace {

struct AdminRun {
    int exitCode;
    QString out;
    QString err;
};

AdminRun admin(const QString& dataDir, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(MIRVALE_BINARY_DIR) + "/tools/admin/mirvale-admin",
                  QStringList{"--data", dataDir} + arguments);
    EXPECT_TRUE(process.waitForFinished(testsupport::kProcessBoundMs)) << arguments.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class RealtimeCommandsTest : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        const AdminRun init = admin(dataDir(), {"init"});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }
};

TEST_F(RealtimeCommandsTest, SayReachesAnOpenClientAndConversationsListsIt) {
    realtime::ClientConfiguration config;
    config.dataDir = dataDir();
    config.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
    realtime::Client bob(config);
    bool opened = false;
    bob.open("13800000002", false, [&](bool ok, const realtime::Error&) { opened = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened; }));
    QList<realtime::Message> received;
    QObject::connect(&bob, &realtime::Client::didReceiveTypedMessage,
                     [&](realtime::ConversationPtr, realtime::Message m) { received << m; });

    const AdminRun first = admin(dataDir(), {"say", "--from", "13800000001", "--peer", "13800000002",
                                             "--text", "您好"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const AdminRun second = admin(dataDir(), {"say", "--from", "13800000001", "--peer", "13800000002",
                                              "--text", "请问"});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(first.out.section(' ', 0, 0), second.out.section(' ', 0, 0)) << "one one-to-one chat";

    ASSERT_TRUE(testsupport::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].text(), "您好");
    EXPECT_EQ(received[1].text(), "请问");
    EXPECT_EQ(received[1].clientId(), "13800000001");

    const AdminRun list = admin(dataDir(), {"conversations", "13800000002"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList fields = list.out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 5) << list.out.toStdString();
    EXPECT_EQ(fields[0], first.out.section(' ', 0, 0));
    EXPECT_EQ(fields[2], "13800000001,13800000002");
    EXPECT_TRUE(fields[3].endsWith("13800000001: 请问")) << fields[3].toStdString();
    EXPECT_EQ(fields[4], "unread 2");
    EXPECT_TRUE(admin(dataDir(), {"conversations", "nobody"}).out.isEmpty());
}

TEST_F(RealtimeCommandsTest, SayIntoAGroupNeedsMembershipAndStoresImages) {
    ASSERT_FALSE(realtime::OperatorConversations::ensureConversation(dataDir(), "dept-1", "内科",
                                                                    {"13800000001"})
                     .isError());
    const AdminRun stranger = admin(dataDir(), {"say", "--from", "13800000009", "--conversation",
                                                "dept-1", "--text", "hi"});
    EXPECT_EQ(stranger.exitCode, 1);
    EXPECT_TRUE(stranger.err.contains("not a member")) << stranger.err.toStdString();
    const AdminRun missing = admin(dataDir(), {"say", "--from", "13800000001", "--conversation",
                                               "no-such", "--text", "hi"});
    EXPECT_EQ(missing.exitCode, 1);

    const QString photo = QDir(rootDir()).filePath("photo.jpg");
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(photo));
    const AdminRun sent = admin(dataDir(), {"say", "--from", "13800000001", "--conversation",
                                            "dept-1", "--image", photo});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    const AdminRun list = admin(dataDir(), {"conversations", "13800000001"});
    EXPECT_TRUE(list.out.startsWith("dept-1\t内科\t13800000001\t")) << list.out.toStdString();
    const QString url = list.out.section("[image] ", 1).section('\t', 0, 0);
    const QString stored = QUrl(url).toLocalFile();
    EXPECT_TRUE(stored.startsWith(QDir(dataDir()).filePath("files/"))) << url.toStdString();
    EXPECT_EQ(QImage(stored).size(), QSize(12, 8));
}

TEST_F(RealtimeCommandsTest, SayRejectsIncompleteRequests) {
    struct Case {
        QStringList args;
        const char* usage;
    };
    const Case bad[] = {
        {{"say", "--peer", "b", "--text", "t"}, "say --from"},
        {{"say", "--from", "a", "--text", "t"}, "say --from"},
        {{"say", "--from", "a", "--peer", "b", "--conversation", "c", "--text", "t"}, "say --from"},
        {{"say", "--from", "a", "--peer", "b"}, "say --from"},
        {{"say", "--from", "a", "--peer", "b", "--text", "t", "--image", "x.png"}, "say --from"},
        {{"say", "--from", "a", "--peer", "b", "--text"}, "say --from"},
        {{"say", "--from", "a", "--peer", "b", "--colour", "red"}, "say --from"},
        {{"conversations"}, "conversations CLIENT_ID"},
    };
    for (const Case& c : bad) {
        const AdminRun run = admin(dataDir(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.usage)) << c.args.join(' ').toStdString();
    }
}

}  // namespace
