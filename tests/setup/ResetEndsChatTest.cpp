// A password reset made on another device, by an engine opened as every
// process that writes the service opens it, ends the chat of the devices
// whose sessions it ends: their open chat neither reads nor sends, gets
// nothing more, and cannot open again with its credential; the device that
// reset signs in with the new password and chats. A sign-out ends the chat
// its session opened the same way, on the device and on any copy of it, and
// a reset ends every chat open under the account's id, whatever opened it.
#include <QDateTime>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

#include "backend/ServiceEngine.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "setup/ServiceFolderSetup.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

class ResetEndsChatTest : public testsupport::TempDataFolder {
protected:
    static constexpr char kDoctor[] = "13800000001";
    static constexpr char kPatient[] = "13900000001";

    void SetUp() override {
        TempDataFolder::SetUp();
        backend::ServiceEngine::Options options = mirvale::ServiceFolderSetup::engineOptions();
        options.fastPasswordHashing = true;
        // The accounts' clock, so that a test's resets need not wait the minute between codes.
        options.clock = [this] { return nowMs_; };
        backend::Error error;
        // Two connections, as two devices' processes have.
        former_ = backend::ServiceEngine::open(dataDir(), options, &error);
        resetter_ = backend::ServiceEngine::open(dataDir(), options, &error);
        ASSERT_TRUE(former_ && resetter_);
        ASSERT_FALSE(former_->createUserAsService(kDoctor, "old1234", kDoctor, nullptr));
    }
    void TearDown() override {
        clients_.clear();
        TempDataFolder::TearDown();
    }

    // A chat client of a device, its sessions carrying the credential of the backend session `token`.
    realtime::Client* chatClient(const QString& device, const QString& token,
                                 const QString& tag = QStringLiteral("chat")) {
        realtime::ClientConfiguration c;
        c.dataDir = dataDir();
        c.tag = tag;
        c.deviceDir = QDir(rootDir()).filePath(device);
        c.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        const QString credential = backend::ServiceEngine::credentialOfSession(token);
        c.sessionCredential = [credential](const QString&) { return credential; };
        clients_.push_back(std::make_unique<realtime::Client>(c));
        realtime::Client* client = clients_.back().get();
        QObject::connect(client, &realtime::Client::didReceiveTypedMessage, client,
                         [this, client](realtime::ConversationPtr, realtime::Message m) { received_[client] << m.text(); });
        QObject::connect(client, &realtime::Client::didOffline, client,
                         [this, client](realtime::Error e) { offline_[client] << e.code; });
        return client;
    }

    static int open(realtime::Client* client, const QString& id, bool force) {
        std::optional<int> code;
        client->open(id, force, [&](bool, const realtime::Error& e) { code = e.code; });
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or(-1);
    }

    static realtime::ConversationPtr fetch(realtime::Client* client, const QString& id) {
        std::optional<realtime::ConversationPtr> found;
        client->fetchConversation(id, [&](realtime::ConversationPtr c, const realtime::Error&) { found = c; });
        EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
        return found.value_or(nullptr);
    }

    static int history(const realtime::ConversationPtr& conversation) {
        std::optional<int> code;
        conversation->queryMessagesWithLimit(20, [&](const QList<realtime::Message>&, const realtime::Error& e) {
            code = e.code;
        });
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or(-1);
    }

    static int send(const realtime::ConversationPtr& conversation, const QString& text) {
        std::optional<int> code;
        conversation->sendMessage(realtime::Message::textMessage(text),
                                  [&](bool, const realtime::Error& e, const realtime::Message&) { code = e.code; });
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or(-1);
    }

    void reset(const QString& password) {
        nowMs_ += backend::ServiceEngine::kResendGapMs;
        ASSERT_FALSE(resetter_->requestPasswordReset(kDoctor, "resetter"));
        QList<backend::SmsMessage> outbox;
        ASSERT_FALSE(resetter_->smsOutbox(kDoctor, &outbox));
        ASSERT_FALSE(outbox.isEmpty());
        ASSERT_FALSE(resetter_->resetPassword(outbox.last().code, password, kDoctor, "resetter"));
    }

    // The patient's chat and a conversation the doctor's `doctor` made with it, as the patient sees it.
    realtime::ConversationPtr conversationWithPatient(realtime::Client* doctor, realtime::ConversationPtr* ours) {
        realtime::Client* patient = chatClient("patient", QString());
        EXPECT_EQ(open(patient, kPatient, false), 0);
        patient_ = patient;
        std::optional<realtime::ConversationPtr> made;
        doctor->createConversation("c", {kPatient}, {}, {},
                                   [&](realtime::ConversationPtr c, const realtime::Error&) { made = c; });
        EXPECT_TRUE(waitUntil([&] { return made.has_value(); }));
        *ours = made.value_or(nullptr);
        return *ours ? fetch(patient, (*ours)->conversationId()) : nullptr;
    }

    // The doctor's chat `ended`, with `ours` its conversation with the
    // patient (`theirs` on the patient's side), is over: refused (and told
    // once), handed nothing the patient sends, and not opened again.
    void expectEnded(realtime::Client* ended, const realtime::ConversationPtr& ours,
                     const realtime::ConversationPtr& theirs, const QString& text) {
        const QStringList before = received_[ended];
        // Refused as the ended session, or, once the client has heard it
        // ended (the 4114 it tells), as the client that closed.
        EXPECT_NE(send(ours, "as the doctor after " + text), 0);
        EXPECT_NE(history(ours), 0);
        EXPECT_TRUE(waitUntil([&] { return !offline_[ended].isEmpty(); }));
        EXPECT_EQ(offline_[ended], QList<int>{realtime::kErrorSessionRevoked});
        ASSERT_EQ(send(theirs, text), 0);
        // A chat still open would have it by the time a fresh one has the whole history.
        realtime::Client* witness = chatClient(QStringLiteral("witness-%1").arg(clients_.size()), QString());
        EXPECT_EQ(open(witness, kDoctor, false), 0);
        EXPECT_TRUE(waitUntil([&] { return received_[witness].contains(text); }));
        witness->close({});
        EXPECT_EQ(received_[ended], before);
        EXPECT_FALSE(received_[ended].contains(text));
    }

    QString logIn(backend::ServiceEngine& engine, const QString& password, const QString& device) {
        backend::SessionResult session;
        EXPECT_FALSE(engine.logIn(kDoctor, password, &session, device));
        return session.sessionToken;
    }

    qint64 nowMs_ = QDateTime::currentMSecsSinceEpoch();
    realtime::Client* patient_ = nullptr;
    std::unique_ptr<backend::ServiceEngine> former_, resetter_;
    std::vector<std::unique_ptr<realtime::Client>> clients_;
    QHash<realtime::Client*, QStringList> received_;
    QHash<realtime::Client*, QList<int>> offline_;
};

TEST_F(ResetEndsChatTest, TheFormerHoldersChatEndsAndTheResettingDevicesWorks) {
    const QString oldToken = logIn(*former_, "old1234", "former");
    realtime::Client* former = chatClient("former", oldToken);
    ASSERT_EQ(open(former, kDoctor, true), 0);
    realtime::Client* patient = chatClient("patient", QString());
    ASSERT_EQ(open(patient, kPatient, false), 0);
    std::optional<realtime::ConversationPtr> made;
    former->createConversation("c", {kPatient}, {}, {}, [&](realtime::ConversationPtr c, const realtime::Error&) { made = c; });
    ASSERT_TRUE(waitUntil([&] { return made.has_value(); }));
    const realtime::ConversationPtr ours = *made;
    ASSERT_TRUE(ours);
    const realtime::ConversationPtr theirs = fetch(patient, ours->conversationId());
    ASSERT_TRUE(theirs);
    ASSERT_EQ(send(theirs, "before"), 0);
    ASSERT_TRUE(waitUntil([&] { return received_[former] == QStringList{"before"}; }));

    // The other device resets; the former's app has not heard yet.
    reset("new1234");
    EXPECT_EQ(former->status(), realtime::ClientStatus::Opened);
    EXPECT_EQ(send(ours, "as the doctor"), realtime::kErrorSessionRevoked);
    ASSERT_TRUE(waitUntil([&] { return !offline_[former].isEmpty(); }));
    EXPECT_EQ(offline_[former], QList<int>{realtime::kErrorSessionRevoked});
    backend::Actor actor;
    EXPECT_EQ(former_->actorForSession(oldToken, &actor).code, backend::Error::SessionInvalid);
    ASSERT_EQ(send(theirs, "after"), 0);
    EXPECT_EQ(open(former, kDoctor, true), realtime::kErrorSessionRevoked) << "no way back in with the old session";

    // The device that reset signs in with the new password and chats.
    realtime::Client* renewed = chatClient("resetter", logIn(*resetter_, "new1234", "resetter"));
    ASSERT_EQ(open(renewed, kDoctor, true), 0);
    ASSERT_TRUE(waitUntil([&] { return received_[renewed] == QStringList({"before", "after"}); }));
    const realtime::ConversationPtr mine = fetch(renewed, ours->conversationId());
    ASSERT_TRUE(mine);
    ASSERT_EQ(send(mine, "from the new device"), 0);
    ASSERT_TRUE(waitUntil([&] { return received_[patient] == QStringList{"from the new device"}; }));
    EXPECT_EQ(received_[former], QStringList{"before"});
    EXPECT_TRUE(offline_[renewed].isEmpty());
}

// A sign-out ends the chat its session opened, on the device and on a copy
// of the device's folder that holds the same session; the reset after it
// finds the chat ended. The device signs in again and chats.
TEST_F(ResetEndsChatTest, ASignOutEndsTheChatItsSessionOpenedOnEveryCopy) {
    struct Case {
        const char* name;
        bool copy;  // the chat left open is a copy's; the device's own chat closed as the app closes it
    } cases[] = {{"the device's own chat, kept open", false}, {"a copy of the device's folder", true}};
    QString password = QStringLiteral("old1234");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clients_.clear();
        received_.clear();
        offline_.clear();
        const QString device = QStringLiteral("device-%1").arg(c.copy);
        const QString token = logIn(*former_, password, device);
        realtime::Client* own = chatClient(device, token);
        ASSERT_EQ(open(own, kDoctor, true), 0);
        realtime::ConversationPtr ours;
        const realtime::ConversationPtr theirs = conversationWithPatient(own, &ours);
        ASSERT_TRUE(ours && theirs);
        realtime::Client* left = own;
        realtime::ConversationPtr leftOurs = ours;
        if (c.copy) {
            // The copy opens beside the device (another tag: no kick between them).
            left = chatClient(device + "-copy", token, QStringLiteral("copy"));
            ASSERT_EQ(open(left, kDoctor, false), 0);
            leftOurs = fetch(left, ours->conversationId());
            ASSERT_TRUE(leftOurs);
            ASSERT_EQ(send(leftOurs, "from the copy"), 0);
            std::optional<bool> closed;
            own->close([&](bool done, const realtime::Error&) { closed = done; });
            ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
        }
        ASSERT_FALSE(former_->logOut(token));
        expectEnded(left, leftOurs, theirs, QStringLiteral("after the sign-out, %1").arg(c.name));
        EXPECT_EQ(open(left, kDoctor, true), realtime::kErrorSessionRevoked) << "no way back in with the ended session";
        password = QStringLiteral("renewed-%1").arg(c.copy);
        reset(password);
        EXPECT_NE(send(leftOurs, "after the reset too"), 0);

        // Signed in again with the new password, the device chats.
        realtime::Client* renewed = chatClient(device + "-again", logIn(*former_, password, device));
        ASSERT_EQ(open(renewed, kDoctor, true), 0);
        const realtime::ConversationPtr mine = fetch(renewed, ours->conversationId());
        ASSERT_TRUE(mine);
        ASSERT_EQ(send(mine, "signed in again"), 0);
        EXPECT_TRUE(waitUntil([&] { return received_[patient_].contains("signed in again"); }));
        EXPECT_EQ(history(mine), 0);
        EXPECT_TRUE(offline_[renewed].isEmpty());
    }
}

// A reset ends every chat open under the account's id, whatever opened it:
// one whose session ended without its chat being told (as a sign-out did
// before it ended chats), one opened without a credential.
TEST_F(ResetEndsChatTest, AResetEndsEveryChatOpenUnderTheAccountsId) {
    const QString signedOut = logIn(*former_, "old1234", "signed-out");
    realtime::Client* stale = chatClient("signed-out", signedOut);
    ASSERT_EQ(open(stale, kDoctor, true), 0);
    realtime::ConversationPtr ours;
    const realtime::ConversationPtr theirs = conversationWithPatient(stale, &ours);
    ASSERT_TRUE(ours && theirs);
    {
        // The session goes as an older service let it: the chat is not told.
        SQLite::Database db(backend::ServiceEngine::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM sessions");
    }
    backend::Actor actor;
    ASSERT_EQ(former_->actorForSession(signedOut, &actor).code, backend::Error::SessionInvalid);
    ASSERT_EQ(send(ours, "still open"), 0) << "the chat outlived its session";
    // Another tag, as the consultation client's: no kick between the two.
    realtime::Client* bare = chatClient("bare", QString(), QStringLiteral("consult"));
    ASSERT_EQ(open(bare, kDoctor, false), 0);
    const realtime::ConversationPtr bareOurs = fetch(bare, ours->conversationId());
    ASSERT_TRUE(bareOurs);

    reset("new1234");
    struct Opened {
        const char* name;
        realtime::Client* client;
        realtime::ConversationPtr conversation;
    };
    for (const Opened& o : {Opened{"opened by a session signed out before", stale, ours},
                            Opened{"opened without a credential", bare, bareOurs}}) {
        SCOPED_TRACE(o.name);
        expectEnded(o.client, o.conversation, theirs, QString::fromLatin1(o.name));
    }
    // The account's id opens again with the new session.
    realtime::Client* renewed = chatClient("resetter", logIn(*resetter_, "new1234", "resetter"));
    ASSERT_EQ(open(renewed, kDoctor, true), 0);
    const realtime::ConversationPtr mine = fetch(renewed, ours->conversationId());
    ASSERT_TRUE(mine);
    EXPECT_EQ(send(mine, "after the reset"), 0);
    EXPECT_TRUE(offline_[renewed].isEmpty());
}

}  // namespace
