// Delivery of messages to the open sessions of the other members: in order,
// once, offline messages on open, and across processes.
#include <QProcess>

#include "RealtimeFixture.h"

using namespace realtimetest;

namespace {

using DeliveryTest = RealtimeFixture;

TEST_F(DeliveryTest, ReachesOtherMembersAndOtherSessionsOfTheSenderOnce) {
    Client* alice = openClient("alice");
    Client* aliceElsewhere = openClient("alice");
    Client* bob = openClient("bob");
    Client* carol = openClient("carol");  // not a member
    ConversationPtr c = create(alice, "g", {"bob"});
    for (int i = 0; i < 5; ++i) send(c, Message::textMessage(QStringLiteral("m%1").arg(i)));

    const QStringList expected{"m0", "m1", "m2", "m3", "m4"};
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() >= 5; }));
    ASSERT_TRUE(waitFor([&] { return inbox(aliceElsewhere).typed.size() >= 5; }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(bob).texts(), expected);
    EXPECT_EQ(inbox(aliceElsewhere).texts(), expected);
    EXPECT_TRUE(inbox(alice).typed.isEmpty()) << "a session never gets its own messages back";
    EXPECT_TRUE(inbox(carol).typed.isEmpty());
    const Message& first = inbox(bob).typed.first();
    EXPECT_EQ(first.clientId(), "alice");
    EXPECT_EQ(first.conversationId(), c->conversationId());
    EXPECT_FALSE(first.messageId().isEmpty());
    EXPECT_NEAR(double(first.sendTimestamp()), double(QDateTime::currentMSecsSinceEpoch()), 10000.0);
}

TEST_F(DeliveryTest, OfflineMessagesArriveOnOpenAndNeverTwice) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    Client* bob = newClient();
    for (int i = 0; i < 3; ++i) send(c, Message::textMessage(QStringLiteral("offline%1").arg(i)));

    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() >= 3; }));
    EXPECT_EQ(inbox(bob).texts(), (QStringList{"offline0", "offline1", "offline2"}));

    // Reopening (also as a new client object) brings only what is new.
    ASSERT_EQ(closeSync(bob).code, kErrorNone);
    send(c, Message::textMessage("while closed"));
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() >= 4; }));
    Client* bobAgain = openClient("bob");
    send(c, Message::textMessage("live"));
    ASSERT_TRUE(waitFor([&] { return inbox(bobAgain).typed.size() >= 1; }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(bob).texts(),
              (QStringList{"offline0", "offline1", "offline2", "while closed", "live"}));
    EXPECT_EQ(inbox(bobAgain).texts(), QStringList{"live"});

    // A sender's own messages do not come back to it on its next open either.
    ASSERT_EQ(closeSync(alice).code, kErrorNone);
    ASSERT_EQ(openSync(alice, "alice").code, kErrorNone);
    QTest::qWait(200);
    EXPECT_TRUE(inbox(alice).typed.isEmpty());
}

TEST_F(DeliveryTest, NewMembersGetOnlyWhatFollowsTheirJoin) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "group", {});
    send(c, Message::textMessage("before"));
    Client* bob = openClient("bob");
    auto [seen, e] = fetch(bob, c->conversationId());
    ASSERT_EQ(join(seen).code, kErrorNone);
    send(c, Message::textMessage("after"));
    ASSERT_TRUE(waitFor([&] { return !inbox(bob).typed.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(inbox(bob).texts(), QStringList{"after"});
}

TEST_F(DeliveryTest, OtherKindsAndCommonMessagesTravelUntouched) {
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    ConversationPtr c = create(alice, "", {"bob"});
    const QJsonObject location{{"text", "here"}, {"latitude", 31.2}, {"longitude", 121.5},
                               {"extra", QJsonObject{{"k", "v"}}}};
    send(c, Message::typedMessage(-5, location));
    send(c, Message::commonMessage("{\"raw\": true}"));
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() == 1 && inbox(bob).common.size() == 1; }));
    const Message typed = inbox(bob).typed.first();
    EXPECT_EQ(typed.mediaType(), -5);
    QJsonObject expected = location;
    expected.insert("type", -5);
    EXPECT_EQ(typed.payload(), expected);
    EXPECT_EQ(typed.text(), "here");
    EXPECT_FALSE(inbox(bob).common.first().isTyped());
    EXPECT_EQ(inbox(bob).common.first().content(), "{\"raw\": true}");
}

TEST_F(DeliveryTest, UnreadCountsFollowReadingWhenEnabled) {
    const ClientOptions saved = Client::userOptions();
    Client::setUserOptions({true});
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    ConversationPtr c = create(alice, "", {"bob"});
    for (int i = 0; i < 3; ++i) send(c, Message::textMessage("x"));
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() == 3; }));
    ConversationPtr bobs = inbox(bob).conversations.last();
    EXPECT_EQ(bobs->unreadMessagesCount(), 3);
    EXPECT_EQ(fetch(alice, c->conversationId()).first->unreadMessagesCount(), 0) << "own messages";
    std::optional<Error> read;
    bobs->markAsRead([&](bool, const Error& e) { read = e; });
    ASSERT_TRUE(waitFor([&] { return read.has_value(); }));
    EXPECT_EQ(read->code, kErrorNone);
    EXPECT_EQ(bobs->unreadMessagesCount(), 0);

    Client::setUserOptions({false});
    send(c, Message::textMessage("y"));
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() == 4; }));
    EXPECT_EQ(bobs->unreadMessagesCount(), 0) << "counts are off";
    Client::setUserOptions(saved);
}

// ---- across processes ------------------------------------------------------

class Peer {
public:
    explicit Peer(const QStringList& args) {
        process_.setProgram(QStringLiteral(MIRVALE_REALTIME_PEER));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Peer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Lines printed so far.
    QStringList lines() {
        buffer_ += QString::fromUtf8(process_.readAllStandardOutput());
        QStringList all = buffer_.split('\n');
        all.removeAll(QString());
        return all;
    }
    bool waitForLine(const QString& line, int ms = 10000) {
        return waitFor([&] { return lines().contains(line); }, ms);
    }
    bool finished(int ms = 20000) {
        return waitFor([&] { return process_.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return process_.exitCode(); }

private:
    QProcess process_;
    QString buffer_;
};

TEST_F(DeliveryTest, AnotherProcessDeliversInOrderOnce) {
    Client* bob = openClient("bob");
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    constexpr int kCount = 50;
    Peer sender({"send", dataDir(), "alice", c->conversationId(), QString::number(kCount)});
    ASSERT_TRUE(sender.finished());
    EXPECT_EQ(sender.exitCode(), 0) << sender.lines().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return inbox(bob).typed.size() >= kCount; }));
    QTest::qWait(200);
    QStringList expected;
    for (int i = 0; i < kCount; ++i) expected << QStringLiteral("m%1").arg(i);
    EXPECT_EQ(inbox(bob).texts(), expected);
    // The other session of alice in this process gets them too; none is alice's own here.
    EXPECT_EQ(inbox(alice).texts(), expected);
}

TEST_F(DeliveryTest, AnotherProcessCatchesUpOnOfflineMessagesAndSeesOurSecondSession) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    for (int i = 0; i < 20; ++i) send(c, Message::textMessage(QStringLiteral("m%1").arg(i)));

    Peer bob({"listen", dataDir(), "bob", "default", "20", "15000"});
    ASSERT_TRUE(bob.finished());
    QStringList expected;
    for (int i = 0; i < 20; ++i) expected << QStringLiteral("recv alice m%1").arg(i);
    QStringList got = bob.lines();
    got.removeAll("opened");
    EXPECT_EQ(got, expected);

    // A session of alice in the other process receives what this one sends.
    Peer aliceElsewhere({"listen", dataDir(), "alice", "default", "2", "15000"});
    ASSERT_TRUE(aliceElsewhere.waitForLine("opened"));
    send(c, Message::textMessage("a"));
    send(c, Message::textMessage("b"));
    ASSERT_TRUE(aliceElsewhere.finished());
    EXPECT_EQ(aliceElsewhere.lines(), (QStringList{"opened", "recv alice a", "recv alice b"}));
}

TEST_F(DeliveryTest, ForcedOpenClosesTheChatSessionOfAnotherProcessWith4111) {
    Peer old({"listen", dataDir(), "alice", "chat", "1000", "15000"});
    ASSERT_TRUE(old.waitForLine("opened"));
    Client* fresh = openClient("alice", "chat", /*force=*/true);
    ASSERT_TRUE(old.finished());
    EXPECT_EQ(old.lines(), (QStringList{"opened", "offline 4111"}));
    EXPECT_EQ(fresh->status(), ClientStatus::Opened);
}

}  // namespace
