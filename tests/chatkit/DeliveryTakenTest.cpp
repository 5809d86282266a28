// Deliveries count as taken once the component has written its recent list
// and counts: what a crash cut off before the write comes again, and what
// was written comes again at most to be recognised, never counted twice.
#include "ChatKitFixture.h"
#include "reader/ChatKillLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <iostream>

#include "setup/SqliteMemoryBound.h"

namespace chatkittest {
namespace {

class DeliveryTakenTest : public ChatKitFixture {
protected:
    // A fresh component whose session keeps its delivery log in `device` and its list in `folder`.
    void restart(const QString& device, const QString& folder) {
        ChatKit::destroySharedInstance();
        SetUp();
        kit().setRealtimeConfiguration(configuration(ChatKit::kClientTag, device));
        kit().setDeviceFolder(folder);
    }
};

// The list cannot be written (a folder stands where its file goes): the
// message is shown, yet after a restart it comes again; once a list with it
// is written, it comes no more.
TEST_F(DeliveryTakenTest, AMessageComesAgainUntilAListWithItIsWritten) {
    const QString device = newDeviceDir();
    const QString blocked = QDir(rootDir()).filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(chatkillloop::Loop::keptListPath(blocked, QStringLiteral("me"))));
    restart(device, blocked);
    Client* peer = openClient("peer");
    QStringList handed;
    const auto listen = [&] {
        QObject::connect(&kit(), &ChatKit::messageReceived,
                         [&](realtime::ConversationPtr, realtime::Message m) { handed << m.text(); });
    };
    listen();
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    const Message first = send(a, Message::textMessage("first")).first;
    ASSERT_TRUE(waitUntil([&] { return handed == QStringList{"first"}; }));
    // The writes fail now and as the component goes: nothing acknowledges it.
    EXPECT_FALSE(isTaken(kit().client(), first.messageId()));

    restart(device, deviceDir());
    listen();
    ASSERT_EQ(openKit("me").code, 0);
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(handed.last(), "first");
    ASSERT_TRUE(waitUntil([&] { return isTaken(kit().client(), first.messageId()); }));

    restart(device, deviceDir());
    listen();
    ASSERT_EQ(openKit("me").code, 0);
    send(a, Message::textMessage("second"));
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 3; }));
    waitUntil([] { return false; }, 200);  // room for one that would come twice
    EXPECT_EQ(handed, (QStringList{"first", "first", "second"}));
}

// The last launch wrote its list with a message and its count, then died
// before its delivery log recorded the message: the message comes again,
// is recognised from the list, counted once and not shown again.
TEST_F(DeliveryTakenTest, AMessageTheListKeptIsTakenOnceWhenItComesAgain) {
    Client* peer = openClient("peer");
    ConversationPtr a = create(peer, "A", {"peer", "me"});
    const Message kept = send(a, Message::textMessage("kept")).first;
    const QString path = chatkillloop::Loop::keptListPath(deviceDir(), QStringLiteral("me"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"conversations", QJsonArray{a->conversationId()}},
                                         {"unread", QJsonObject{{a->conversationId(), 1}}},
                                         {"taken", QJsonArray{kept.messageId()}}})
                   .toJson());
    file.close();

    int handed = 0;
    QObject::connect(&kit(), &ChatKit::messageReceived, [&] { ++handed; });
    std::optional<bool> opened;
    kit().openWithClientId("me", true, [&](bool ok, const realtime::Error&) { opened = ok; });
    // The component counts by itself, as the counts kept with its list are the ones under test.
    Client::setUserOptions({false});
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    // Handed to this session (its device's log never had it) and acknowledged.
    ASSERT_TRUE(waitUntil([&] { return kit().client()->handedMark() == 1 && isTaken(kit().client(), kept.messageId()); }));
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == 1; }));
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 1);
    EXPECT_EQ(kit().totalUnreadCount(), 1);

    // A new message counts on from there.
    send(a, Message::textMessage("new"));
    ASSERT_TRUE(waitUntil([&] { return handed == 1; }));
    EXPECT_EQ(kit().unreadCountForConversationId(a->conversationId()), 2);
}

// A reader process killed with SIGKILL at random moments while messages come
// in: its kept counts end up exactly what was sent (fifty kills: see
// bench/delivery_kill_loop).
TEST_F(DeliveryTakenTest, AReaderKilledAgainAndAgainCountsEveryMessageOnce) {
    chatkillloop::Options options;
    options.readerProgram = QStringLiteral(MIRVALE_CHAT_READER);
    options.rootDir = QDir(rootDir()).filePath(QStringLiteral("loop"));
    options.kills = 10;
    const chatkillloop::Result result = chatkillloop::Loop(options).run();
    std::cout << "kill loop: " << result.kills << " kills (" << result.killsAfterOpen << " once open), "
              << result.sent << " messages, " << result.lost << " lost, " << result.doubled << " doubled\n";
    ASSERT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    EXPECT_EQ(result.kills, options.kills);
    EXPECT_GT(result.sent, 0);
    EXPECT_EQ(result.lost, 0);
    EXPECT_EQ(result.doubled, 0);
}

// The reader plays the app's process, under the app's bound on SQLite's memory.
TEST_F(DeliveryTakenTest, TheReaderRunsUnderTheAppsSqliteMemoryBound) {
    QProcess reader;
    reader.start(QStringLiteral(MIRVALE_CHAT_READER), {dataDir(), newDeviceDir(), QStringLiteral("me")});
    QString output;
    ASSERT_TRUE(waitUntil([&] {
        output += QString::fromUtf8(reader.readAllStandardOutput());
        return output.contains(QStringLiteral("opened")) || reader.state() == QProcess::NotRunning;
    }));
    reader.kill();
    // One that has ended already is not waited for again: that wait would say no.
    ASSERT_TRUE(reader.state() == QProcess::NotRunning || reader.waitForFinished(testsupport::kProcessBoundMs));
    EXPECT_TRUE(output.startsWith(
        QStringLiteral("sqlite memory bound %1\n").arg(mirvale::SqliteMemoryBound::kSoftHeapLimitBytes)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\nopened\n"))) << output.toStdString();
}

}  // namespace
}  // namespace chatkittest
