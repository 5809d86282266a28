// Opening and closing sessions: the identity seam, status, completions, kicks,
// time-outs and a dropped service.
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>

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

TEST_F(ClientSessionTest, DefaultClientIsOneAndUsesTheDefaultConfiguration) {
    Client::setDefaultConfiguration(configuration());
    Client* first = Client::defaultClient();
    EXPECT_EQ(first, Client::defaultClient());
    EXPECT_EQ(first->tag(), kDefaultClientTag);
    EXPECT_EQ(first->configuration().dataDir, dataDir());
    EXPECT_EQ(first->commandTimeout(), std::chrono::milliseconds(20000));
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
