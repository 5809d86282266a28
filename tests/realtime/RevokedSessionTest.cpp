// Sessions that carry their owner's credential: once the credential is
// revoked (by another connection, as a password reset in another process
// does), every session opened with it is over at once, whatever it was
// doing, and none opens with it again; the others go on.
#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

#include "RealtimeFixture.h"
#include "realtime/Store.h"

using namespace realtimetest;

namespace {

class RevokedSessionTest : public RealtimeFixture {
protected:
    // A chat client of a device whose sessions carry `credential`.
    Client* deviceClient(const QString& credential) {
        ClientConfiguration config = configuration(QStringLiteral("chat"));
        config.sessionCredential = [credential](const QString&) { return credential; };
        return newClient(config);
    }

    // Revokes as another process would: its own connection and transaction.
    void revoke(const QStringList& credentials, bool commit = true) {
        SQLite::Database db(Store::databasePath(dataDir()).toStdString(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(60000);
        db.exec("BEGIN IMMEDIATE");
        const Error error = Store::revokeCredentials(db, credentials);
        ASSERT_FALSE(error.isError()) << error.localizedDescription.toStdString();
        db.exec(commit ? "COMMIT" : "ROLLBACK");
    }

    static std::pair<QList<Message>, Error> latest(const ConversationPtr& conversation) {
        std::optional<std::pair<QList<Message>, Error>> result;
        conversation->queryMessagesWithLimit(20, [&](QList<Message> m, const Error& e) { result.emplace(m, e); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<QList<Message>, Error>{});
    }

    // `doctor` opened as "doctor" in a conversation with "patient", who has
    // sent `text`, which the doctor has: the doctor's side and the patient's.
    struct Talk {
        Client* patient = nullptr;
        ConversationPtr ours, theirs;
    };
    Talk talkWithPatient(Client* doctor, const char* text) {
        Talk talk;
        EXPECT_EQ(openSync(doctor, "doctor").code, kErrorNone);
        talk.patient = openClient("patient");
        talk.ours = create(doctor, "c", {"patient"});
        if (!talk.ours) return {};
        talk.theirs = fetch(talk.patient, talk.ours->conversationId()).first;
        if (!talk.theirs) return {};
        EXPECT_EQ(send(talk.theirs, Message::textMessage(text)).second.code, kErrorNone);
        EXPECT_TRUE(waitUntil([&] { return inbox(doctor).texts() == QStringList{text}; }));
        return talk;
    }

    static QStringList textsOf(const QList<Message>& messages) {
        QStringList texts;
        for (const Message& m : messages) texts << m.text();
        return texts;
    }
};

// The tester's case: the former holder's open chat neither reads nor sends
// after the revocation (not even a command the app sent before it heard),
// gets nothing more, and cannot force its way back in; the device that
// opens with its new credential reads, sends and receives.
TEST_F(RevokedSessionTest, ARevokedSessionReadsAndSendsNothingMoreAndTheNewOneDoes) {
    Client* former = deviceClient(QStringLiteral("old"));
    const auto [patient, ours, theirs] = talkWithPatient(former, "before");
    ASSERT_TRUE(ours && theirs && !HasFailure());

    revoke({QStringLiteral("old")});
    // Sent before the client has heard: the service refuses them.
    EXPECT_EQ(former->status(), ClientStatus::Opened);
    std::optional<Error> sent, read, found;
    ours->sendMessage(Message::textMessage("as the doctor"), [&](bool, const Error& e, const Message&) { sent = e; });
    ours->queryMessagesWithLimit(20, [&](QList<Message>, const Error& e) { read = e; });
    former->conversationQuery().findConversations([&](QList<ConversationPtr>, const Error& e) { found = e; });
    ASSERT_TRUE(waitUntil([&] { return sent && read && found; }));
    EXPECT_EQ(sent->code, kErrorSessionRevoked);
    EXPECT_EQ(read->code, kErrorSessionRevoked);
    EXPECT_EQ(found->code, kErrorSessionRevoked);
    ASSERT_TRUE(waitUntil([&] { return !inbox(former).offline.isEmpty(); }));
    EXPECT_EQ(inbox(former).offline.first().code, kErrorSessionRevoked);
    EXPECT_EQ(former->status(), ClientStatus::Closed);
    ASSERT_EQ(send(theirs, Message::textMessage("after")).second.code, kErrorNone);

    // The forced reconnection is refused before it kicks anyone.
    Client* renewed = deviceClient(QStringLiteral("new"));
    ASSERT_EQ(openSync(renewed, "doctor").code, kErrorNone);
    EXPECT_EQ(openSync(former, "doctor", /*force=*/true).code, kErrorSessionRevoked);
    EXPECT_EQ(former->status(), ClientStatus::Closed);

    // The new session gets what was sent meanwhile, reads and sends.
    ASSERT_TRUE(waitUntil([&] { return inbox(renewed).texts() == QStringList({"before", "after"}); }));
    const ConversationPtr mine = fetch(renewed, ours->conversationId()).first;
    ASSERT_TRUE(mine);
    EXPECT_EQ(send(mine, Message::textMessage("from the new device")).second.code, kErrorNone);
    const auto [history, readError] = latest(mine);
    EXPECT_EQ(readError.code, kErrorNone);
    EXPECT_EQ(textsOf(history), QStringList({"before", "after", "from the new device"}))
        << "nothing the former session tried was stored";
    ASSERT_TRUE(waitUntil([&] { return inbox(patient).texts() == QStringList{"from the new device"}; }));
    ASSERT_EQ(send(theirs, Message::textMessage("later")).second.code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(renewed).texts().contains("later"); }));
    EXPECT_TRUE(inbox(renewed).offline.isEmpty()) << "the refused open kicked nobody";
    EXPECT_EQ(inbox(former).texts(), QStringList{"before"});
    EXPECT_EQ(inbox(former).offline.size(), 1);
}

// An open whose identity check let it through before the revocation, and
// whose session reaches the service after it, is refused too; a revocation
// that rolled back with the work it was part of ended nothing.
TEST_F(RevokedSessionTest, OpensWithARevokedCredentialAreRefusedHoweverLateAndOnlyThose) {
    Client* untouched = deviceClient(QStringLiteral("kept"));
    ASSERT_EQ(openSync(untouched, "doctor").code, kErrorNone);
    revoke({QStringLiteral("kept")}, /*commit=*/false);

    ClientConfiguration config = configuration(QStringLiteral("chat"));
    config.identityCheck = nullptr;
    QList<IdentityAnswer> answers;
    config.identityCheckInBackground = [&](const QString&, IdentityAnswer answer) { answers << answer; };
    config.sessionCredential = [](const QString&) { return QStringLiteral("late"); };
    Client* late = newClient(config);
    std::optional<Error> opened;
    late->open("doctor", true, [&](bool, const Error& e) { opened = e; });
    ASSERT_EQ(answers.size(), 1);
    revoke({QStringLiteral("late")});
    answers.first()(true);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened->code, kErrorSessionRevoked);
    EXPECT_EQ(late->status(), ClientStatus::Closed);

    // The session whose revocation rolled back still works and was kicked by nobody.
    Client* patient = openClient("patient");
    const ConversationPtr conversation = create(untouched, "c", {"patient"});
    ASSERT_TRUE(conversation);
    EXPECT_EQ(send(conversation, Message::textMessage("still here")).second.code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(patient).texts() == QStringList{"still here"}; }));
    EXPECT_TRUE(inbox(untouched).offline.isEmpty());
    EXPECT_EQ(untouched->status(), ClientStatus::Opened);
}

// What the app left unacknowledged is handed again to the next session of
// the same client, however the session that handed it ended: here by a
// revocation that came after the app left it, with the client reopened for
// the same user with a new credential.
TEST_F(RevokedSessionTest, WhatTheAppLeftIsHandedAgainAfterTheSessionIsRevoked) {
    auto credential = std::make_shared<QString>(QStringLiteral("old"));
    ClientConfiguration config = configuration(QStringLiteral("chat"));
    config.appAcknowledgesDeliveries = true;
    config.sessionCredential = [credential](const QString&) { return *credential; };
    Client* doctor = newClient(config);
    const ConversationPtr theirs = talkWithPatient(doctor, "left").theirs;
    ASSERT_TRUE(theirs && !HasFailure());
    doctor->leaveUnacknowledged();

    revoke({QStringLiteral("old")});
    ASSERT_TRUE(waitUntil([&] { return doctor->status() == ClientStatus::Closed; }));
    *credential = QStringLiteral("new");
    ASSERT_EQ(openSync(doctor, "doctor").code, kErrorNone);
    ASSERT_EQ(send(theirs, Message::textMessage("after")).second.code, kErrorNone);
    ASSERT_TRUE(waitUntil([&] { return inbox(doctor).texts().contains("after"); }));
    EXPECT_EQ(inbox(doctor).texts(), (QStringList{"left", "left", "after"}));
    // The new session's acknowledgements are its own, not capped where the old one was left.
    EXPECT_TRUE(acknowledgeSync(doctor, doctor->handedMark()));
    const QString left = inbox(doctor).typed.first().messageId();
    EXPECT_TRUE(isTaken(doctor, left));
}

}  // namespace
