// A password reset made on another device, by an engine opened as every
// process that writes the service opens it, ends the chat of the devices
// whose sessions it ends: their open chat neither reads nor sends, gets
// nothing more, and cannot open again with its credential; the device that
// reset signs in with the new password and chats.
#include <QTest>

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
    realtime::Client* chatClient(const QString& device, const QString& token) {
        realtime::ClientConfiguration c;
        c.dataDir = dataDir();
        c.tag = QStringLiteral("chat");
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

    static int send(const realtime::ConversationPtr& conversation, const QString& text) {
        std::optional<int> code;
        conversation->sendMessage(realtime::Message::textMessage(text),
                                  [&](bool, const realtime::Error& e, const realtime::Message&) { code = e.code; });
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or(-1);
    }

    QString logIn(backend::ServiceEngine& engine, const QString& password, const QString& device) {
        backend::SessionResult session;
        EXPECT_FALSE(engine.logIn(kDoctor, password, &session, device));
        return session.sessionToken;
    }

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
    ASSERT_FALSE(resetter_->requestPasswordReset(kDoctor, "resetter"));
    QList<backend::SmsMessage> outbox;
    ASSERT_FALSE(resetter_->smsOutbox(kDoctor, &outbox));
    ASSERT_FALSE(outbox.isEmpty());
    ASSERT_FALSE(resetter_->resetPassword(outbox.last().code, "new1234", kDoctor, "resetter"));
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

}  // namespace
