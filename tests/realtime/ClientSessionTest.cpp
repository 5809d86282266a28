// Opening and closing sessions: the identity seam, status, completions, kicks,
// time-outs and a dropped service.
#include <QFile>
#include <QSemaphore>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "RealtimeFixture.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

struct IdentityCase {
    const char* name;
    bool withCheck;
    QString signedIn;
    QString clientId;
    int expectedCode;
};

class ClientIdentityTest : public RealtimeFixture,
                           public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ClientIdentityTest, OpensOnlyForTheSignedInUser) {
    const IdentityCase& c = GetParam();
    ClientConfiguration config = configuration();
    config.identityCheck = nullptr;
    if (c.withCheck) {
        const QString signedIn = c.signedIn;
        config.identityCheck = ClientConfiguration::signedInUserOnly([signedIn] { return signedIn; });
    }
    Client client(config);
    int calls = 0;
    Error error;
    client.open(c.clientId, false, [&](bool ok, const Error& e) {
        ++calls;
        error = e;
        EXPECT_EQ(ok, !e.isError());
    });
    EXPECT_EQ(calls, 0) << "completions never run inside the call";
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error.code, c.expectedCode) << error.localizedDescription.toStdString();
    EXPECT_EQ(client.status(), c.expectedCode == 0 ? ClientStatus::Opened : ClientStatus::Initial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientIdentityTest,
    ::testing::Values(IdentityCase{"NoCheckConfigured", false, "", "13800000001", kErrorIdentityCheckMissing},
                      IdentityCase{"SignedInUser", true, "13800000001", "13800000001", kErrorNone},
                      IdentityCase{"SomeoneElse", true, "13800000001", "13800000002", kErrorIdentityRefused},
                      IdentityCase{"NobodySignedIn", true, "", "", kErrorIdentityRefused}),
    [](const auto& info) { return std::string(info.param.name); });

using ClientSessionTest = RealtimeFixture;

// A check that asks another thread answers later; until then the client is
// opening, and only the answer of its own open counts.
TEST_F(ClientSessionTest, ABackgroundIdentityCheckOpensOnlyOnItsOwnAnswer) {
    struct Case {
        const char* name;
        bool allowed;
        bool closeWhileChecking;
        int expectedCode;
        ClientStatus after;
    } cases[] = {
        {"allowed", true, false, kErrorNone, ClientStatus::Opened},
        {"refused", false, false, kErrorIdentityRefused, ClientStatus::Initial},
        {"closed while checking", true, true, kErrorClientNotOpened, ClientStatus::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientConfiguration config = configuration();
        config.identityCheck = [](const QString&) {
            ADD_FAILURE() << "the background check is asked instead";
            return true;
        };
        QList<IdentityAnswer> pending;
        config.identityCheckInBackground = [&](const QString& clientId, IdentityAnswer answer) {
            EXPECT_EQ(clientId, "alice");
            pending << answer;
        };
        Client client(config);
        std::optional<Error> opened;
        client.open("alice", false, [&](bool, const Error& e) { opened = e; });
        ASSERT_EQ(pending.size(), 1);
        EXPECT_EQ(client.status(), ClientStatus::Opening);
        EXPECT_EQ(openSync(&client, "alice").code, kErrorInvalidArgument) << "one open at a time";
        if (c.closeWhileChecking) {
            EXPECT_EQ(closeSync(&client).code, kErrorNone);
        }
        pending.first()(c.allowed);
        pending.first()(true);  // a second answer changes nothing
        ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
        EXPECT_EQ(opened->code, c.expectedCode) << opened->localizedDescription.toStdString();
        EXPECT_EQ(client.status(), c.after);
    }
}

TEST_F(ClientSessionTest, StatusGoesThroughOpeningAndClosing) {
    Client* client = newClient();
    QList<ClientStatus> seen;
    QObject::connect(client, &Client::statusChanged, client, [&](ClientStatus s) { seen << s; });
    EXPECT_EQ(client->status(), ClientStatus::Initial);
    ASSERT_EQ(openSync(client, "alice").code, kErrorNone);
    EXPECT_EQ(client->clientId(), "alice");
    ASSERT_EQ(closeSync(client).code, kErrorNone);
    EXPECT_EQ(seen, (QList<ClientStatus>{ClientStatus::Opening, ClientStatus::Opened,
                                         ClientStatus::Closing, ClientStatus::Closed}));
    // Commands on a closed client fail, later and once.
    Error createError;
    EXPECT_EQ(create(client, "x", {"bob"}, {}, false, &createError), nullptr);
    EXPECT_EQ(createError.code, kErrorClientNotOpened);
    // A closed client opens again.
    EXPECT_EQ(openSync(client, "alice").code, kErrorNone);
    EXPECT_EQ(openSync(client, "alice").code, kErrorInvalidArgument) << "already open";
}

TEST_F(ClientSessionTest, ForcedOpenKicksTheOtherSessionOfTheSameKindOnly) {
    Client* chatOld = openClient("alice", "chat");
    Client* consult = openClient("alice");  // the default kind, beside the chat session
    Client* chatPlain = openClient("alice", "chat");  // without force nobody is kicked
    QTest::qWait(100);
    EXPECT_TRUE(inbox(chatOld).offline.isEmpty());

    Client* chatNew = openClient("alice", "chat", /*force=*/true);
    ASSERT_TRUE(waitUntil([&] { return !inbox(chatOld).offline.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !inbox(chatPlain).offline.isEmpty(); }));
    EXPECT_EQ(inbox(chatOld).offline.first().code, kErrorSessionKicked);
    EXPECT_EQ(chatOld->status(), ClientStatus::Closed);
    QTest::qWait(100);
    EXPECT_EQ(inbox(chatOld).offline.size(), 1);
    EXPECT_TRUE(inbox(consult).offline.isEmpty());
    EXPECT_TRUE(inbox(chatNew).offline.isEmpty());
    EXPECT_EQ(consult->status(), ClientStatus::Opened);
    EXPECT_EQ(chatNew->status(), ClientStatus::Opened);

    // The kicked client reconnects with force and in turn kicks the newer one.
    EXPECT_EQ(openSync(chatOld, "alice", true).code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return !inbox(chatNew).offline.isEmpty(); }));
    EXPECT_EQ(inbox(chatNew).offline.first().code, kErrorSessionKicked);
}

TEST_F(ClientSessionTest, UnansweredCommandTimesOutOnce) {
    Client* alice = openClient("alice");
    ConversationPtr conversation = create(alice, "c", {"bob"});
    ASSERT_TRUE(conversation);
    alice->setCommandTimeout(std::chrono::milliseconds(100));

    // Another connection holds the database, so the send waits for it.
    SQLite::Database blocker(realtime::Store::databasePath(dataDir()).toStdString(),
                             SQLite::OPEN_READWRITE);
    blocker.exec("BEGIN EXCLUSIVE");
    int calls = 0;
    Error error;
    conversation->sendMessage(Message::textMessage("late"),
                              [&](bool ok, const Error& e, const Message&) {
                                  ++calls;
                                  error = e;
                                  EXPECT_FALSE(ok);
                              });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    EXPECT_EQ(error.code, kErrorTimedOut);
    blocker.exec("COMMIT");
    QTest::qWait(300);  // the late answer arrives and is dropped
    EXPECT_EQ(calls, 1);
}

TEST_F(ClientSessionTest, DroppedServicePausesAndResumes) {
    Client* alice = openClient("alice");
    const QString db = realtime::Store::databasePath(dataDir());
    ASSERT_TRUE(QFile::rename(db, db + ".away"));
    ASSERT_TRUE(waitUntil([&] { return !inbox(alice).paused.isEmpty(); }));
    EXPECT_EQ(alice->status(), ClientStatus::Paused);
    EXPECT_EQ(inbox(alice).paused.first().code, kErrorServiceUnavailable);
    ASSERT_TRUE(QFile::rename(db + ".away", db));
    ASSERT_TRUE(waitUntil([&] { return inbox(alice).resumed == 1; }));
    EXPECT_EQ(alice->status(), ClientStatus::Opened);
    EXPECT_EQ(inbox(alice).paused.size(), 1);
}

// The application quits while the client has commands queued behind a read
// that is running: the running read gives up, the queued reads are answered as
// stopped without running (the quit waits for none of them), and every write
// queued runs: a message the user sent is stored.
class QuitWhileBusyTest : public RealtimeFixture {
protected:
    // Lets the blocked read go on once the client tells that it is stopping,
    // so the stop has come before the read reaches the store.
    static void releaseOnStop(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QStringLiteral("stopping with"))) gate_->release();
    }
    static inline QSemaphore* gate_ = nullptr;
};

TEST_F(QuitWhileBusyTest, QueuedReadsAreAnsweredAsStoppedAndWritesRun) {
    ConversationPtr seeded = create(openClient("alice"), "c", {"bob"});
    ASSERT_TRUE(seeded);
    const QString id = seeded->conversationId();
    {
        // Enough messages that reading a page of them takes many steps of the store.
        SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        Error error;
        auto store = Store::within(db, dataDir(), &error);
        ASSERT_TRUE(store) << error.localizedDescription.toStdString();
        SQLite::Transaction tx(db);
        for (int i = 0; i < 3000; ++i) {
            Message m = Message::textMessage(QString::number(i));
            ASSERT_FALSE(store->sendMessage(id, "alice", 0, &m).isError());
        }
        tx.commit();
    }

    // The worker asks which conversations are opened to the client for the
    // reads and the join; the first ask waits at the gate.
    QSemaphore gate, blocked;
    std::atomic_bool gateTimedOut = false;
    gate_ = &gate;
    std::atomic_bool armed = false;
    std::atomic_int asked = 0;
    ClientConfiguration config = configuration();
    config.openedConversations = [&](const QString&) {
        if (armed && ++asked == 1) {
            blocked.release();
            // Let go by the quit; only a test that went wrong reaches the bound.
            if (!gate.tryAcquire(1, testsupport::kProcessBoundMs)) gateTimedOut = true;
        }
        return QStringList();
    };
    Client client(config);
    ASSERT_EQ(openSync(&client, "alice").code, kErrorNone);
    auto [conversation, fetched] = fetch(&client, id);
    ASSERT_TRUE(conversation) << fetched.localizedDescription.toStdString();
    armed = true;

    struct Answer {
        const char* command;
        bool write;
        std::optional<Error> error;
    };
    std::vector<Answer> answers = {{"read messages", false, {}}, {"send", true, {}},
                                   {"fetch", false, {}},         {"join", true, {}},
                                   {"find", false, {}},          {"mark as read", true, {}}};
    conversation->queryMessagesWithLimit(1000, [&](QList<Message>, const Error& e) { answers[0].error = e; });
    ASSERT_TRUE(blocked.tryAcquire(1, testsupport::kProcessBoundMs));
    conversation->sendMessage(Message::textMessage("sent before the quit"),
                              [&](bool, const Error& e, const Message&) { answers[1].error = e; });
    client.fetchConversation(id, [&](ConversationPtr, const Error& e) { answers[2].error = e; });
    conversation->join([&](bool, const Error& e) { answers[3].error = e; });
    client.conversationQuery().whereMembersContain("alice").findConversations(
        [&](QList<ConversationPtr>, const Error& e) { answers[4].error = e; });
    conversation->markAsRead([&](bool, const Error& e) { answers[5].error = e; });

    const QtMessageHandler previous = qInstallMessageHandler(&QuitWhileBusyTest::releaseOnStop);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();  // the client stops as the application is about to quit
    qInstallMessageHandler(previous);
    gate_ = nullptr;

    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.error.has_value(); });
    }));
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.command);
        if (answer.write) {
            EXPECT_FALSE(answer.error->isError()) << answer.error->localizedDescription.toStdString();
        } else {
            EXPECT_EQ(answer.error->code, kErrorServiceUnavailable);
            EXPECT_EQ(answer.error->localizedDescription, QStringLiteral("the realtime client has stopped"));
        }
    }
    EXPECT_FALSE(gateTimedOut) << "the blocked read was let go by its bound, not by the quit";
    // Only the read already running and the join asked: the other reads never ran.
    EXPECT_EQ(asked.load(), 2);
    SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM rt_messages WHERE content LIKE '%sent before the quit%'").getInt(), 1);
}

TEST_F(ClientSessionTest, DefaultClientIsOneAndUsesTheDefaultConfiguration) {
    Client::setDefaultConfiguration(configuration());
    Client* first = Client::defaultClient();
    EXPECT_EQ(first, Client::defaultClient());
    EXPECT_EQ(first->tag(), kDefaultClientTag);
    EXPECT_EQ(first->configuration().dataDir, dataDir());
    // The test program's own process-wide time-out.
    EXPECT_EQ(first->commandTimeout(), std::chrono::milliseconds(testsupport::kProcessBoundMs));
    // The process-wide time-out reaches clients made before it was set.
    Client::setTimeoutIntervalInSeconds(1.5);
    EXPECT_EQ(first->commandTimeout(), std::chrono::milliseconds(1500));
    first->setCommandTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(first->commandTimeout(), std::chrono::milliseconds(300));
    Client::setTimeoutIntervalInSeconds(20);
    delete first;  // the next test gets a fresh one
    Client::setDefaultConfiguration({});
}

}  // namespace
