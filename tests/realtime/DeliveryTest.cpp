// Delivery of messages to the open sessions of the other members: in order,
// once, offline messages on open, and across processes.
#include <QProcess>
#include <QSemaphore>

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <iostream>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "RealtimeFixture.h"
#include "realtime/ClientWorker.h"
#include "realtime/DeliveryLog.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

using DeliveryTest = RealtimeFixture;

TEST_F(DeliveryTest, ReachesOtherMembersAndOtherSessionsOfTheSenderOnce) {
    Client* alice = openClient("alice");
    Client* aliceElsewhere = openClient("alice");
    Client* bob = openClient("bob");
    Client* carol = openClient("carol");  // not a member
    ConversationPtr c = create(alice, "g", {"bob"});
    // The clock read on either side of the sends: a busy machine only widens the span.
    const qint64 beforeSending = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 5; ++i) send(c, Message::textMessage(QStringLiteral("m%1").arg(i)));
    const qint64 afterSending = QDateTime::currentMSecsSinceEpoch();

    const QStringList expected{"m0", "m1", "m2", "m3", "m4"};
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= 5; }));
    ASSERT_TRUE(waitUntil([&] { return inbox(aliceElsewhere).typed.size() >= 5; }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(bob).texts(), expected);
    EXPECT_EQ(inbox(aliceElsewhere).texts(), expected);
    EXPECT_TRUE(inbox(alice).typed.isEmpty()) << "a session never gets its own messages back";
    EXPECT_TRUE(inbox(carol).typed.isEmpty());
    const Message& first = inbox(bob).typed.first();
    EXPECT_EQ(first.clientId(), "alice");
    EXPECT_EQ(first.conversationId(), c->conversationId());
    EXPECT_FALSE(first.messageId().isEmpty());
    EXPECT_GE(first.sendTimestamp(), beforeSending);
    EXPECT_LE(first.sendTimestamp(), afterSending);
}

TEST_F(DeliveryTest, OfflineMessagesArriveOnOpenAndNeverTwice) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString bobsDevice = newDeviceDir();
    Client* bob = newClient(QString::fromUtf8(kDefaultClientTag), bobsDevice);
    for (int i = 0; i < 3; ++i) send(c, Message::textMessage(QStringLiteral("offline%1").arg(i)));

    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= 3; }));
    EXPECT_EQ(inbox(bob).texts(), (QStringList{"offline0", "offline1", "offline2"}));

    // Reopening on the same device (also as a new client object) brings only what is new.
    ASSERT_EQ(closeSync(bob).code, kErrorNone);
    send(c, Message::textMessage("while closed"));
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= 4; }));
    ASSERT_EQ(closeSync(bob).code, kErrorNone);
    Client* bobAgain = openClient("bob", QString::fromUtf8(kDefaultClientTag), false, bobsDevice);
    send(c, Message::textMessage("live"));
    ASSERT_TRUE(waitUntil([&] { return inbox(bobAgain).typed.size() >= 1; }));
    // Another device of bob's has its own position: it gets everything.
    Client* bobsOtherDevice = openClient("bob");
    ASSERT_TRUE(waitUntil([&] { return inbox(bobsOtherDevice).typed.size() >= 5; }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(bob).texts(), (QStringList{"offline0", "offline1", "offline2", "while closed"}));
    EXPECT_EQ(inbox(bobAgain).texts(), QStringList{"live"});
    EXPECT_EQ(inbox(bobsOtherDevice).texts(),
              (QStringList{"offline0", "offline1", "offline2", "while closed", "live"}));

    // A sender's own messages do not come back to it on its next open either.
    ASSERT_EQ(closeSync(alice).code, kErrorNone);
    ASSERT_EQ(openSync(alice, "alice").code, kErrorNone);
    QTest::qWait(200);
    EXPECT_TRUE(inbox(alice).typed.isEmpty());
}

TEST_F(DeliveryTest, EachDeviceOfOneUserGetsEveryMessageAcrossKicks) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString phone = newDeviceDir();
    const QString desk = newDeviceDir();
    Client* onPhone = openClient("bob", "chat", true, phone);
    send(c, Message::textMessage("a"));
    ASSERT_TRUE(waitUntil([&] { return inbox(onPhone).typed.size() == 1; }));

    // The desk kicks the phone and receives what follows while the phone is out.
    Client* onDesk = openClient("bob", "chat", true, desk);
    ASSERT_TRUE(waitUntil([&] { return !inbox(onPhone).offline.isEmpty(); }));
    send(c, Message::textMessage("b"));
    send(c, Message::textMessage("c"));
    ASSERT_TRUE(waitUntil([&] { return inbox(onDesk).typed.size() >= 3; }));

    // The phone comes back with force and still gets what the desk received.
    ASSERT_EQ(openSync(onPhone, "bob", true).code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(onPhone).typed.size() >= 3; }));
    ASSERT_TRUE(waitUntil([&] { return !inbox(onDesk).offline.isEmpty(); }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(onPhone).texts(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(inbox(onDesk).texts(), (QStringList{"a", "b", "c"}));
}

TEST_F(DeliveryTest, ASendThatTimedOutButArrivedIsStoredOnceWhenRetried) {
    Client* alice = openClient("alice");
    Client* bob = openClient("bob");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    alice->setCommandTimeout(std::chrono::milliseconds(100));

    // Another connection holds the database: the send outlives its time-out,
    // then lands once the database is free.
    std::optional<std::pair<Message, Error>> first;
    {
        SQLite::Database blocker(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        blocker.exec("BEGIN EXCLUSIVE");
        c->sendMessage(Message::textMessage("once"),
                       [&](bool, const Error& e, const Message& m) { first.emplace(m, e); });
        ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
        blocker.exec("COMMIT");
    }
    ASSERT_EQ(first->second.code, kErrorTimedOut);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 1; })) << "the first send arrived";

    alice->setCommandTimeout(std::chrono::milliseconds(testsupport::kProcessBoundMs));
    auto [stored, error] = send(c, first->first);
    ASSERT_EQ(error.code, kErrorNone);
    EXPECT_EQ(stored.messageId(), inbox(bob).typed.first().messageId());
    EXPECT_EQ(stored.text(), "once");

    // A fresh message is a new one, even when it is a stored message sent on.
    EXPECT_NE(send(c, inbox(bob).typed.first()).first.messageId(), stored.messageId());
    std::optional<QList<Message>> history;
    c->queryMessagesWithLimit(10, [&](QList<Message> m, const Error&) { history = m; });
    ASSERT_TRUE(waitUntil([&] { return history.has_value(); }));
    ASSERT_EQ(history->size(), 2);
    EXPECT_EQ(history->first().messageId(), stored.messageId());
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(inbox(bob).texts(), (QStringList{"once", "once"}));
}

// A message keeps the id its sender gave it only when the id is well formed
// as a whole; any other gets a fresh one, so no stored id holds a line break.
TEST_F(DeliveryTest, AMessageKeepsItsOwnIdOnlyWhenItIsWellFormedWhole) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString id = QString(32, 'a');
    const struct {
        QString given;
        bool kept;
    } cases[] = {{id, true}, {id + "\n", false}, {"\n" + QString(32, 'b'), false}, {QString(32, 'c') + "\n\n", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(QString(row.given).replace('\n', "\\n").toStdString());
        Message message = Message::textMessage("id");
        message.setStored(row.given, QString(), QString(), 0, 0);
        auto [stored, error] = send(c, message);
        ASSERT_EQ(error.code, kErrorNone) << error.localizedDescription.toStdString();
        if (row.kept) {
            EXPECT_EQ(stored.messageId(), row.given);
        } else {
            EXPECT_NE(stored.messageId(), row.given);
            EXPECT_EQ(stored.messageId().size(), 32);
            EXPECT_FALSE(stored.messageId().contains('\n'));
        }
    }
}

TEST_F(DeliveryTest, NewMembersGetOnlyWhatFollowsTheirJoin) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "group", {});
    send(c, Message::textMessage("before"));
    Client* bob = openClient("bob");
    openTo("bob", c->conversationId());
    auto [seen, e] = fetch(bob, c->conversationId());
    ASSERT_EQ(join(seen).code, kErrorNone);
    send(c, Message::textMessage("after"));
    ASSERT_TRUE(waitUntil([&] { return !inbox(bob).typed.isEmpty(); }));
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
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 1 && inbox(bob).common.size() == 1; }));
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
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 3; }));
    ConversationPtr bobs = inbox(bob).conversations.last();
    EXPECT_EQ(bobs->unreadMessagesCount(), 3);
    EXPECT_EQ(fetch(alice, c->conversationId()).first->unreadMessagesCount(), 0) << "own messages";
    std::optional<Error> read;
    bobs->markAsRead([&](bool, const Error& e) { read = e; });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->code, kErrorNone);
    EXPECT_EQ(bobs->unreadMessagesCount(), 0);

    Client::setUserOptions({false});
    send(c, Message::textMessage("y"));
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 4; }));
    EXPECT_EQ(bobs->unreadMessagesCount(), 0) << "counts are off";
    Client::setUserOptions(saved);
}

// ---- across processes ------------------------------------------------------

class Peer {
public:
    // How long a listening peer listens at most: the tests' bound, as it ends
    // sooner on what it listens for.
    static QString listenMs() { return QString::number(testsupport::kProcessBoundMs); }

    explicit Peer(const QStringList& args) {
        process_.setProgram(QStringLiteral(MIRVALE_REALTIME_PEER));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Peer() {
        if (running()) {
            EXPECT_TRUE(killHard()) << "a peer outlived SIGKILL";
        }
    }
    // Lines printed so far.
    QStringList lines() {
        buffer_ += QString::fromUtf8(process_.readAllStandardOutput());
        QStringList all = buffer_.split('\n');
        all.removeAll(QString());
        return all;
    }
    bool waitForLine(const QString& line, int ms = testsupport::kProcessBoundMs) {
        return waitUntil([&] { return lines().contains(line); }, ms);
    }
    bool finished(int ms = testsupport::kProcessBoundMs) {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
    }
    // SIGKILL: the process gets no chance to tidy up. Whether it is gone.
    [[nodiscard]] bool killHard() {
        process_.kill();
        // One that has ended already is not waited for again: that wait would say no.
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(testsupport::kProcessBoundMs);
    }
    int exitCode() const { return process_.exitCode(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }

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
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= kCount && inbox(alice).typed.size() >= kCount; }));
    QTest::qWait(200);  // a second delivery would show now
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

    Peer bob({"listen", dataDir(), "bob", "default", "20", Peer::listenMs()});
    ASSERT_TRUE(bob.finished());
    QStringList expected;
    for (int i = 0; i < 20; ++i) expected << QStringLiteral("recv alice m%1").arg(i);
    QStringList got = bob.lines();
    got.removeAll("opened");
    EXPECT_EQ(got, expected);

    // Alice on another device gets what this one sent before and sends now.
    Peer aliceElsewhere({"listen", dataDir(), "alice", "default", "22", Peer::listenMs(), "device=" + newDeviceDir()});
    ASSERT_TRUE(aliceElsewhere.waitForLine("opened"));
    send(c, Message::textMessage("a"));
    send(c, Message::textMessage("b"));
    ASSERT_TRUE(aliceElsewhere.finished());
    EXPECT_EQ(aliceElsewhere.lines(), QStringList{"opened"} + expected + QStringList({"recv alice a", "recv alice b"}));
}

// A long catch-up is read one batch a turn of the client's thread: stopping
// the client (as the app quits) waits for the batch being read, not for the
// whole backlog.
TEST_F(DeliveryTest, StoppingDuringALongCatchUpWaitsForOneBatchNotTheBacklog) {
    constexpr int kBatch = 500;  // what one read of the pending messages hands
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
        Error error;
        auto store = Store::within(db, dataDir(), &error);
        ASSERT_TRUE(store) << error.localizedDescription.toStdString();
        SQLite::Transaction tx(db);
        for (int i = 0; i < 3 * kBatch + 1; ++i) {
            Message m = Message::textMessage(QString::number(i));
            ASSERT_FALSE(store->sendMessage(c->conversationId(), "alice", 0, &m).isError());
        }
        tx.commit();
    }
    std::atomic_int batches = 0;
    std::atomic_int messages = 0;
    WorkerEvents events;
    events.delivered = [&](DeliveryBatch batch) {
        ++batches;
        messages += int(batch.deliveries.size());
    };
    ClientWorker worker(configuration(), std::move(events));
    QThread thread;
    worker.moveToThread(&thread);
    thread.start();
    Error opened;
    Reply reply;
    QSemaphore stopped;
    QThread* home = QThread::currentThread();
    QMetaObject::invokeMethod(
        &worker,
        [&] {
            opened = worker.openSession("bob", false, &reply);
            // The open queued the catch-up; the stop comes right behind it.
            QMetaObject::invokeMethod(
                &worker,
                [&] {
                    worker.shutdown(home);
                    stopped.release();
                },
                Qt::QueuedConnection);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_FALSE(opened.isError()) << opened.localizedDescription.toStdString();
    stopped.acquire();
    thread.quit();
    thread.wait();
    EXPECT_EQ(batches.load(), 1);
    EXPECT_EQ(messages.load(), kBatch);
}

// Seeds `count` messages from alice to bob, round-robin over `conversations`,
// as another process's burst would (one transaction); their texts (the
// prefix and a count from 0) in order, and their ids when asked.
QStringList seedBurst(const QString& dataDir, const QList<ConversationPtr>& conversations, int count,
                      QStringList* ids = nullptr, const QString& prefix = QString()) {
    SQLite::Database db((dataDir + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
    Error error;
    auto store = Store::within(db, dataDir, &error);
    EXPECT_TRUE(store) << error.localizedDescription.toStdString();
    if (!store) return {};
    QStringList texts;
    SQLite::Transaction tx(db);
    for (int i = 0; i < count; ++i) {
        Message m = Message::textMessage(prefix + QString::number(i));
        EXPECT_FALSE(store->sendMessage(conversations[i % conversations.size()]->conversationId(), "alice", 0, &m)
                         .isError());
        texts << m.text();
        if (ids) ids->append(m.messageId());
    }
    tx.commit();
    return texts;
}

// A catch-up longer than a read and than a turn's share: handed a slice a
// turn (other events get in between), in the service's order, each message
// once, with the conversation it belongs to; a later open on the device
// brings none of it again.
TEST_F(DeliveryTest, ALongCatchUpIsHandedInOrderOnceASliceATurn) {
    Client* alice = openClient("alice");
    const QList<ConversationPtr> conversations{create(alice, "a", {"bob"}), create(alice, "b", {"bob"}),
                                               create(alice, "c", {"bob"})};
    // Two reads of 500, one more, and a last slice that is not full.
    const QStringList expected = seedBurst(dataDir(), conversations, 1000 + 3 * Client::kDeliverySliceSize + 7);
    const QString device = newDeviceDir();
    Client* bob = newClient(QString::fromUtf8(kDefaultClientTag), device);
    std::optional<qsizetype> handedBeforeOtherEvents;
    QObject::connect(bob, &Client::didReceiveTypedMessage, bob, [&] {
        if (inbox(bob).typed.size() != 1) return;
        QMetaObject::invokeMethod(
            bob, [&] { handedBeforeOtherEvents = inbox(bob).typed.size(); }, Qt::QueuedConnection);
    });
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= expected.size(); }));
    ASSERT_TRUE(handedBeforeOtherEvents.has_value());
    EXPECT_LE(*handedBeforeOtherEvents, Client::kDeliverySliceSize);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(inbox(bob).texts(), expected);
    for (qsizetype i = 0; i < inbox(bob).typed.size(); ++i)
        ASSERT_EQ(inbox(bob).conversations[i]->conversationId(), inbox(bob).typed[i].conversationId()) << i;

    ASSERT_EQ(closeSync(bob).code, kErrorNone);
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    send(conversations[0], Message::textMessage("after"));
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() > expected.size(); }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(inbox(bob).texts(), expected + QStringList{"after"});
}

// A receiver that closes the session in the middle of a slice (waiting for
// the close, as a question to the person would) leaves the rest of the slice
// to the next session: nothing is lost, nothing comes twice.
TEST_F(DeliveryTest, AReceiverClosingMidSliceLeavesTheRestToTheNextSession) {
    Client* alice = openClient("alice");
    const QList<ConversationPtr> conversations{create(alice, "a", {"bob"})};
    const QStringList expected = seedBurst(dataDir(), conversations, 3 * Client::kDeliverySliceSize);
    Client* bob = newClient(QString::fromUtf8(kDefaultClientTag), newDeviceDir());
    const qsizetype closeAt = Client::kDeliverySliceSize + Client::kDeliverySliceSize / 2;
    bool closed = false;
    QObject::connect(bob, &Client::didReceiveTypedMessage, bob, [&] {
        if (inbox(bob).typed.size() != closeAt) return;
        closed = closeSync(bob).code == kErrorNone;
    });
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    waitUntil([] { return false; }, 200);
    ASSERT_EQ(inbox(bob).typed.size(), closeAt) << "a closed session hands nothing more";

    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= expected.size(); }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(inbox(bob).texts(), expected);
}

// The device's log fails to record one message (a full disk) in the middle
// of a slice: that message and what follows it are not handed past it, the
// position stays before it, and once the log works again it arrives, in order,
// with nothing handed twice. Within one read, and in a later read of a long
// catch-up while the next read is already on its way.
TEST_F(DeliveryTest, AMessageTheLogCouldNotRecordArrivesLaterInOrderOnce) {
    struct Case {
        const char* reader;
        int count;
        int failAt;
    };
    const Case cases[] = {
        {"bob", 5, 2},
        {"dan", 1000 + 2 * Client::kDeliverySliceSize + 7, 500 + Client::kDeliverySliceSize + 10},
    };
    Client* alice = openClient("alice");
    struct FaultReset {
        ~FaultReset() { DeliveryLog::setRememberFault(nullptr); }
    } faultReset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        const QList<ConversationPtr> conversations{create(alice, "a", {c.reader}), create(alice, "b", {c.reader})};
        QStringList ids;
        const QStringList expected = seedBurst(dataDir(), conversations, c.count, &ids);
        ASSERT_EQ(ids.size(), c.count);
        auto failed = std::make_shared<std::atomic_bool>(false);
        // Only the reader's: alice's client is handed the burst as well.
        DeliveryLog::setRememberFault([failed, reader = QString::fromUtf8(c.reader), target = ids[c.failAt]](
                                          const DeliveryLog::Key& key, const QString& id) {
            return key.clientId == reader && id == target && !failed->exchange(true);
        });
        Client* reader = newClient(QString::fromUtf8(kDefaultClientTag), newDeviceDir());
        ASSERT_EQ(openSync(reader, c.reader).code, kErrorNone);
        ASSERT_TRUE(waitUntil([&] { return failed->load() && inbox(reader).typed.size() >= c.failAt; }));
        DeliveryLog::setRememberFault(nullptr);

        // The next change brings it.
        send(conversations[0], Message::textMessage("after"));
        ASSERT_TRUE(waitUntil([&] { return inbox(reader).typed.size() > expected.size(); }));
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(inbox(reader).texts(), expected + QStringList{"after"});
    }
}

// An app that acknowledges what it takes: what it was handed and did not
// acknowledge comes again to the next session on the device, what it
// acknowledged does not, and an acknowledgement the device's log could not
// record is recorded with the next one.
TEST_F(DeliveryTest, OnlyWhatTheAppAcknowledgedCountsAsTaken) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString device = newDeviceDir();
    ClientConfiguration acknowledging = configuration(QString::fromUtf8(kDefaultClientTag), device);
    acknowledging.appAcknowledgesDeliveries = true;
    struct FaultReset {
        ~FaultReset() { DeliveryLog::setRememberFault(nullptr); }
    } faultReset;

    Client* first = newClient(acknowledging);
    ASSERT_EQ(openSync(first, "bob").code, kErrorNone);
    QStringList ids;
    for (const char* text : {"m0", "m1", "m2"}) ids << send(c, Message::textMessage(text)).first.messageId();
    ASSERT_TRUE(waitUntil([&] { return inbox(first).typed.size() == 3; }));
    EXPECT_EQ(first->handedMark(), 3u);
    EXPECT_TRUE(acknowledgeSync(first, 1));
    EXPECT_TRUE(isTaken(first, ids[0]));
    EXPECT_FALSE(isTaken(first, ids[1]));
    ASSERT_EQ(closeSync(first).code, kErrorNone);
    send(c, Message::textMessage("m3"));

    Client* second = newClient(acknowledging);
    ASSERT_EQ(openSync(second, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(second).typed.size() == 3; }));
    EXPECT_EQ(inbox(second).texts(), (QStringList{"m1", "m2", "m3"}));
    // Handed once per session, acknowledged or not.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(inbox(second).typed.size(), 3);
    DeliveryLog::setRememberFault([id = ids[1]](const DeliveryLog::Key&, const QString& messageId) { return messageId == id; });
    EXPECT_FALSE(acknowledgeSync(second, second->handedMark()));
    EXPECT_FALSE(isTaken(second, ids[2]));
    DeliveryLog::setRememberFault(nullptr);
    EXPECT_TRUE(acknowledgeSync(second, second->handedMark()));
    EXPECT_TRUE(isTaken(second, ids[1]));
    ASSERT_EQ(closeSync(second).code, kErrorNone);

    // An app that keeps nothing takes what its receivers were handed.
    Client* third = openClient("bob", QString::fromUtf8(kDefaultClientTag), false, device);
    send(c, Message::textMessage("m4"));
    ASSERT_TRUE(waitUntil([&] { return !inbox(third).typed.isEmpty(); }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(inbox(third).texts(), QStringList{"m4"});
}

// An app that holds back what it could not save yet: everything around it is
// taken, what the client keeps meanwhile stays bounded (the message held back
// and the position reached, however many batches follow), and the next
// session hands only what was held back, also when the app left it
// (leaveUnacknowledged) and then acknowledged everything. Once taken, the
// client keeps nothing.
TEST_F(DeliveryTest, WhatTheAppHoldsBackAloneIsHandedAgain) {
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    ClientConfiguration acknowledging = configuration(QString::fromUtf8(kDefaultClientTag), newDeviceDir());
    acknowledging.appAcknowledgesDeliveries = true;
    const auto acknowledgeExcept = [](Client* client, quint64 mark, const QList<quint64>& held) {
        std::optional<bool> recorded;
        client->acknowledgeHandedExcept(mark, held, [&](bool ok) { recorded = ok; });
        EXPECT_TRUE(waitUntil([&] { return recorded.has_value(); }));
        return recorded.value_or(false);
    };
    const struct {
        const char* what;
        bool left;
    } cases[] = {{"held back", false}, {"held back, then left", true}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        Client* bob = newClient(acknowledging);
        ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
        const QString held = send(c, Message::textMessage("held")).first.messageId();
        ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 1; }));
        const quint64 heldMark = bob->handedMark();
        EXPECT_TRUE(acknowledgeExcept(bob, heldMark, {heldMark}));
        // Each in a batch of its own, so each batch's end waits for the held one.
        QStringList others;
        for (int i = 0; i < 20; ++i) {
            others << send(c, Message::textMessage(QStringLiteral("m%1").arg(i))).first.messageId();
            ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 2 + i; }));
            EXPECT_TRUE(acknowledgeExcept(bob, bob->handedMark(), {heldMark}));
        }
        EXPECT_LE(bob->untakenCount(), 2);
        EXPECT_FALSE(isTaken(bob, held));
        for (const QString& id : others) EXPECT_TRUE(isTaken(bob, id));
        QStringList again{"held"};
        if (one.left) {
            bob->leaveUnacknowledged();
            // Still handed by the session that was left: left too.
            send(c, Message::textMessage("late"));
            ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() == 22; }));
            EXPECT_TRUE(acknowledgeSync(bob, bob->handedMark()));
            EXPECT_FALSE(isTaken(bob, held));
            again << "late";
        }
        ASSERT_EQ(closeSync(bob).code, kErrorNone);

        Client* next = newClient(acknowledging);
        ASSERT_EQ(openSync(next, "bob").code, kErrorNone);
        send(c, Message::textMessage("after"));
        ASSERT_TRUE(waitUntil([&] { return inbox(next).texts().contains("after"); }));
        EXPECT_EQ(inbox(next).texts(), again + QStringList{"after"});
        EXPECT_TRUE(acknowledgeSync(next, next->handedMark()));
        EXPECT_TRUE(isTaken(next, held));
        EXPECT_EQ(next->untakenCount(), 0);
        ASSERT_EQ(closeSync(next).code, kErrorNone);
    }
}

// A catch-up, the app's acknowledgements, its own sends and the look-ups of
// what it took leave the device's log to the client's own thread: the GUI
// thread never waits on a read or a write of it (tens of thousands of
// messages after a long absence).
TEST_F(DeliveryTest, TheDevicesLogIsReadAndWrittenOffTheGuiThread) {
    Client* alice = openClient("alice");
    const QList<ConversationPtr> conversations{create(alice, "a", {"bob"}), create(alice, "b", {"bob"})};
    const QStringList expected = seedBurst(dataDir(), conversations, 3 * Client::kDeliverySliceSize + 7);
    struct Touches {
        std::atomic_int offGui = 0;
        std::atomic_int onGui = 0;
    };
    auto touches = std::make_shared<Touches>();
    struct FaultReset {
        ~FaultReset() { DeliveryLog::setRememberFault(nullptr); }
    } faultReset;
    // Called at every read and write of a message's line; fails none.
    DeliveryLog::setRememberFault([touches, gui = QCoreApplication::instance()->thread()](
                                      const DeliveryLog::Key& key, const QString&) {
        if (key.clientId == QLatin1String("bob")) ++(QThread::currentThread() == gui ? touches->onGui : touches->offGui);
        return false;
    });
    ClientConfiguration acknowledging = configuration(QString::fromUtf8(kDefaultClientTag), newDeviceDir());
    acknowledging.appAcknowledgesDeliveries = true;
    Client* bob = newClient(acknowledging);
    ASSERT_EQ(openSync(bob, "bob").code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(bob).typed.size() >= expected.size(); }));
    EXPECT_TRUE(acknowledgeSync(bob, bob->handedMark()));
    const ConversationPtr toAlice = fetch(bob, conversations[0]->conversationId()).first;
    ASSERT_TRUE(toAlice);
    const QString sent = send(toAlice, Message::textMessage("back")).first.messageId();
    EXPECT_TRUE(isTaken(bob, sent)) << "its own message, remembered as it went";

    EXPECT_GT(touches->offGui.load(), int(expected.size()));
    EXPECT_EQ(touches->onGui.load(), 0);
    EXPECT_EQ(inbox(bob).texts(), expected);
}

// The clients of one device (the chat's and the consultations') open the
// device's log at the same moment on a first start: each gets it, and all
// of them share what one remembers.
TEST_F(DeliveryTest, ClientsOfOneDeviceOpenItsLogTogetherOnAFirstStart) {
    constexpr int kClients = 8;
    const DeliveryLog::Key key{"service", "me", kDefaultClientTag};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QString device = newDeviceDir();
        std::latch start(kClients);
        std::vector<std::shared_ptr<DeliveryLog>> logs(kClients);
        std::vector<Error> errors(kClients);
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                logs[i] = DeliveryLog::open(device, &errors[i]);
            });
        for (auto& thread : threads) thread.join();
        for (int i = 0; i < kClients; ++i) {
            ASSERT_TRUE(logs[i]) << errors[i].localizedDescription.toStdString();
            EXPECT_FALSE(errors[i].isError());
        }
        const QString id = QStringLiteral("m%1").arg(round);
        EXPECT_EQ(logs[0]->remember(key, id, 1), DeliveryLog::Remembered::Recorded);
        for (int i = 1; i < kClients; ++i)
            EXPECT_EQ(logs[i]->remember(key, id, 1), DeliveryLog::Remembered::AlreadyRecorded) << "client " << i;
    }
}

TEST_F(DeliveryTest, ForcedOpenClosesTheChatSessionOfAnotherProcessWith4111) {
    Peer old({"listen", dataDir(), "alice", "chat", "1000", Peer::listenMs()});
    ASSERT_TRUE(old.waitForLine("opened"));
    Client* fresh = openClient("alice", "chat", /*force=*/true);
    ASSERT_TRUE(old.finished());
    EXPECT_EQ(old.lines(), (QStringList{"opened", "offline 4111"}));
    EXPECT_EQ(fresh->status(), ClientStatus::Opened);
}

}  // namespace

namespace {

// A reader process that keeps what it takes (a journal) is killed with
// SIGKILL again and again while another process sends; then a last reader
// runs to the end. Every message is in the journal exactly once: one handed
// to a reader that died before keeping it comes again, and one kept by a
// reader that died before acknowledging it comes again but is not kept twice.
TEST_F(DeliveryTest, AReaderKilledDuringSendsKeepsEveryMessageOnce) {
    constexpr int kMessages = 400;
    constexpr int kMinimumKills = 25;
    Client* alice = openClient("alice");
    ConversationPtr c = create(alice, "", {"bob"}, {}, true);
    const QString device = newDeviceDir();
    const QString journal = QDir(rootDir()).filePath("journal");
    // The reader's app spends a while on each message before and after keeping
    // it, so kills land in both windows.
    const QStringList readerArgs{"listen", dataDir(), "bob", kDefaultClientTag, "1000000", "60000",
                                 "device=" + device, "work=2", "journal=" + journal};
    const auto journaled = [&] {
        QFile file(journal);
        QStringList ids;
        if (!file.open(QIODevice::ReadOnly)) return ids;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) ids << QString::fromUtf8(line.split(' ').first());
        return ids;
    };

    Peer sender({"send", dataDir(), "alice", c->conversationId(), QString::number(kMessages), "pause=5"});
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> lifetime(5, 80);
    std::uniform_int_distribution<int> afterOpen(0, 40);
    int kills = 0;
    int killsWithMessagesInLife = 0;
    while (kills < kMinimumKills || sender.running()) {
        Peer reader(readerArgs);
        // A random moment, not a wait for anything: every other reader from
        // its start (it may die while it opens), the others once open, so that
        // on a slow machine too most die while messages come in.
        if (kills % 2 == 1 && !reader.waitForLine("opened")) ADD_FAILURE() << "a reader did not open";
        QTest::qWait(kills % 2 == 1 ? afterOpen(random) : lifetime(random));
        ASSERT_TRUE(reader.killHard());
        ++kills;
        QStringList lines = reader.lines();
        lines.removeAll("opened");
        killsWithMessagesInLife += lines.isEmpty() ? 0 : 1;
        ASSERT_LT(kills, 500) << "the sender never finished";
    }
    ASSERT_EQ(sender.exitCode(), 0) << sender.lines().join('\n').toStdString();

    QSet<QString> expected;
    {
        std::optional<QList<Message>> all;
        c->queryMessagesWithLimit(1000, [&](QList<Message> m, const Error&) { all = m; });
        ASSERT_TRUE(waitUntil([&] { return all.has_value(); }));
        ASSERT_EQ(all->size(), kMessages);
        for (const Message& m : *all) expected.insert(m.messageId());
    }
    // The last reader takes whatever is left.
    Peer last(readerArgs);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList ids = journaled();
            return QSet<QString>(ids.begin(), ids.end()).contains(expected);
        },
        60000));
    QTest::qWait(300);  // room for a message that would come twice
    ASSERT_TRUE(last.killHard());

    const QStringList kept = journaled();
    const QSet<QString> keptOnce(kept.begin(), kept.end());
    const int doubled = int(kept.size() - keptOnce.size());
    const int lost = int((expected - keptOnce).size());
    std::cout << "kill loop: " << kills << " kills (" << killsWithMessagesInLife
              << " after being handed messages), " << kMessages << " messages, " << lost << " lost, " << doubled
              << " doubled\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_TRUE((keptOnce - expected).isEmpty());
}

// A reader process whose app keeps nothing (it acknowledges nothing: its
// receivers returning is what takes a message) is killed with SIGKILL again
// and again while it catches up on what another process sent meanwhile.
// Whatever a session is handed again was handed last before the kill, within
// one slice: it is among the last slice's worth of messages handed before it,
// never one that only an earlier session was handed. Each kill comes once the
// session has been handed a random number of new messages (an event, not a
// moment), or all there is; a last reader then takes what is left, and
// nothing is lost.
TEST_F(DeliveryTest, AReaderThatKeepsNothingKilledDuringACatchUpIsHandedAtMostOneSliceAgain) {
    constexpr int kFirstBurst = 2000;
    constexpr int kBurst = 300;
    constexpr int kKills = 12;
    Client* alice = openClient("alice");
    const QList<ConversationPtr> conversations{create(alice, "a", {"bob"}), create(alice, "b", {"bob"})};
    const QStringList readerArgs{"listen", dataDir(), "bob", kDefaultClientTag, "1000000", "60000",
                                 "device=" + newDeviceDir()};
    // Every session's handed texts, in the order handed.
    QList<QStringList> sessions;
    const auto handed = [](Peer& reader) {
        QStringList texts;
        for (const QString& line : reader.lines())
            if (line.startsWith("recv alice ")) texts << line.mid(11);
        return texts;
    };
    QSet<QString> sent;
    QSet<QString> seen;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> newOnes(1, kBurst);
    for (int kill = 0; kill <= kKills; ++kill) {
        // What was sent while no reader ran (the last reader gets a burst too).
        const QStringList burst = seedBurst(dataDir(), conversations, kill == 0 ? kFirstBurst : kBurst,
                                            nullptr, QStringLiteral("s%1-").arg(kill));
        sent.unite(QSet<QString>(burst.begin(), burst.end()));
        Peer reader(readerArgs);
        const int wanted = kill == kKills ? int(sent.size()) : newOnes(random);
        const bool reached = waitUntil(
            [&] {
                const QStringList texts = handed(reader);
                const QSet<QString> fresh = QSet<QString>(texts.begin(), texts.end()) - seen;
                return !reader.running() || fresh.size() >= wanted || (seen + fresh).contains(sent);
            },
            60000);
        ASSERT_TRUE(reached && reader.running()) << "reader " << kill << " stopped being handed messages";
        ASSERT_TRUE(reader.killHard());
        sessions << handed(reader);
        for (const QString& text : sessions.last()) seen.insert(text);
    }
    EXPECT_TRUE(seen.contains(sent)) << "a message never came";

    int again = 0;
    for (qsizetype s = 1; s < sessions.size(); ++s) {
        // The last slice's worth of distinct messages handed before this session.
        QSet<QString> lastSlice;
        QSet<QString> before;
        for (qsizetype e = s - 1; e >= 0; --e) {
            for (qsizetype i = sessions[e].size() - 1; i >= 0; --i) {
                if (lastSlice.size() < Client::kDeliverySliceSize) lastSlice.insert(sessions[e][i]);
                before.insert(sessions[e][i]);
            }
        }
        QStringList outside;
        int repeated = 0;
        for (const QString& text : sessions[s]) {
            if (!before.contains(text)) continue;
            ++repeated;
            if (!lastSlice.contains(text)) outside << text;
        }
        again += repeated;
        EXPECT_LE(repeated, Client::kDeliverySliceSize) << "session " << s;
        EXPECT_TRUE(outside.isEmpty()) << "session " << s << " was handed again " << outside.size()
                                       << " messages from before the last slice, such as "
                                       << outside.mid(0, 5).join(' ').toStdString();
        const QSet<QString> once(sessions[s].begin(), sessions[s].end());
        EXPECT_EQ(once.size(), sessions[s].size()) << "session " << s << " was handed a message twice";
    }
    std::cout << "kill loop without acknowledgements: " << kKills << " kills, " << sent.size() << " messages, "
              << again << " handed again\n";
}

}  // namespace
