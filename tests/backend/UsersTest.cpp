// Accounts, SMS codes, password reset and sessions.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include <SQLiteCpp/SQLiteCpp.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "BackendFixture.h"
#include "backend/ErrorTexts.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

class UsersTest : public BackendFixture {
protected:
    static constexpr char kPhone[] = "13900000001";
    static constexpr char kOther[] = "13900000002";
};

TEST_F(UsersTest, SmsCodesAreRandomHashedSingleUseAndExpire) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    spdlog::default_logger()->sinks().push_back(sink);

    ASSERT_FALSE(service().requestSmsCode(kPhone));
    const QString code = lastCode(kPhone);
    EXPECT_EQ(code.size(), 6);
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(code).hasMatch());
    SQLite::Statement stored(service().database(), "SELECT code_hash FROM sms_codes");
    ASSERT_TRUE(stored.executeStep());
    EXPECT_FALSE(QString::fromStdString(stored.getColumn(0).getString()).contains(code));

    EXPECT_FALSE(service().verifySmsCode(kPhone, code));
    EXPECT_EQ(service().verifySmsCode(kPhone, code).code, Error::CodeWrongOrExpired) << "single use";

    nowMs += ServiceEngine::kResendGapMs;
    ASSERT_FALSE(service().requestSmsCode(kPhone));
    nowMs += ServiceEngine::kCodeLifetimeMs + 1;
    const Error expired = service().verifySmsCode(kPhone, lastCode(kPhone));
    EXPECT_EQ(expired.code, Error::CodeWrongOrExpired);
    EXPECT_EQ(expired.localizedDescription, texts::kCodeWrongOrExpired);

    for (const auto& line : sink->last_formatted()) EXPECT_EQ(line.find(code.toStdString()), std::string::npos);
    spdlog::default_logger()->sinks().pop_back();
}

TEST_F(UsersTest, FiveWrongTriesKillTheCodeAndSendsNeedAMinuteBetween) {
    ASSERT_FALSE(service().requestSmsCode(kPhone));
    const QString code = lastCode(kPhone);
    const QString wrong = code == "000000" ? "000001" : "000000";
    const Error early = service().requestSmsCode(kPhone);
    EXPECT_EQ(early.code, Error::SendTooOften);
    EXPECT_EQ(early.localizedDescription, texts::kSendTooOften);
    EXPECT_EQ(outbox(kPhone).size(), 1);
    EXPECT_FALSE(service().requestSmsCode(kOther)) << "the gap is per number";

    for (int i = 1; i <= 4; ++i) EXPECT_EQ(service().verifySmsCode(kPhone, wrong).code, Error::CodeWrongOrExpired);
    EXPECT_EQ(service().verifySmsCode(kPhone, wrong).code, Error::TooManyTries);
    const Error after = service().verifySmsCode(kPhone, code);
    EXPECT_EQ(after.code, Error::TooManyTries) << "the right code no longer helps";
    EXPECT_EQ(after.localizedDescription, texts::kTooManyTries);

    nowMs += ServiceEngine::kResendGapMs - 1;
    EXPECT_EQ(service().requestSmsCode(kPhone).code, Error::SendTooOften);
    nowMs += 1;
    ASSERT_FALSE(service().requestSmsCode(kPhone));
    // A new code replaces the old one.
    if (code != lastCode(kPhone)) {
        EXPECT_EQ(service().verifySmsCode(kPhone, code).code, Error::CodeWrongOrExpired);
    }
    EXPECT_FALSE(service().verifySmsCode(kPhone, lastCode(kPhone)));
    EXPECT_EQ(service().requestSmsCode("12ab").code, Error::InvalidMobile);
}

TEST_F(UsersTest, SignUpNeedsARecentVerificationOfItsNumber) {
    SessionResult session;
    EXPECT_EQ(service().signUp(kPhone, "secret1", kPhone, {}, &session).code, Error::MobileNotVerified);

    ASSERT_FALSE(service().requestSmsCode(kPhone));
    ASSERT_FALSE(service().verifySmsCode(kPhone, lastCode(kPhone)));
    nowMs += ServiceEngine::kVerificationWindowMs + 1;
    const Error stale = service().signUp(kPhone, "secret1", kPhone, {}, &session);
    EXPECT_EQ(stale.code, Error::MobileNotVerified);
    EXPECT_EQ(stale.localizedDescription, texts::kMobileNotVerified);

    ASSERT_FALSE(service().requestSmsCode(kPhone));
    ASSERT_FALSE(service().verifySmsCode(kPhone, lastCode(kPhone)));
    ASSERT_FALSE(service().signUp(kPhone, "secret1", kPhone, {}, &session));
    EXPECT_EQ(session.user.data.value("mobilePhoneVerified"), true);
    EXPECT_FALSE(session.user.data.contains("password"));
    // One verification, one account: a second sign-up must verify again.
    EXPECT_EQ(service().signUp(kPhone, "secret1", kPhone, {}, &session).code, Error::MobileNotVerified);

    // A number with an account gets no new code: the answer is a sign-up's with a taken name.
    nowMs += ServiceEngine::kResendGapMs;
    const Error noCode = service().requestSmsCode(kPhone);
    EXPECT_EQ(noCode.code, Error::UsernameTaken);
    EXPECT_EQ(noCode.localizedDescription, texts::kUsernameTaken);
    EXPECT_EQ(outbox(kPhone).size(), 2);
    // A number verified before it found its account signs up no second one.
    ASSERT_FALSE(service().requestSmsCode(kOther));
    ASSERT_FALSE(service().verifySmsCode(kOther, lastCode(kOther)));
    ASSERT_FALSE(service().createUserAsService(kOther, "secret1", kOther, nullptr));
    const Error taken = service().signUp(kOther, "secret1", kOther, {}, &session);
    EXPECT_EQ(taken.code, Error::UsernameTaken);
    EXPECT_EQ(taken.localizedDescription, texts::kUsernameTaken);

    SQLite::Statement hash(service().database(), "SELECT password_hash FROM credentials");
    ASSERT_TRUE(hash.executeStep());
    const QString stored = QString::fromStdString(hash.getColumn(0).getString());
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_FALSE(stored.contains("secret1"));
}

TEST_F(UsersTest, SignInChecksNameAndPasswordAndSignOutEndsTheSession) {
    const SessionResult first = signUpUser(kPhone, "secret1");
    SessionResult session;
    struct Case {
        QString user, password;
        Error::Code code;
        const char* text;
    };
    for (const Case& c : {Case{kPhone, "wrong1", Error::WrongPassword, texts::kWrongPassword},
                          Case{"13999999999", "secret1", Error::NoSuchUser, texts::kNoSuchUser},
                          Case{"", "secret1", Error::EmptyUsername, texts::kEmptyUsername}}) {
        const Error e = service().logIn(c.user, c.password, &session);
        EXPECT_EQ(e.code, c.code) << c.text;
        EXPECT_EQ(e.localizedDescription, QString::fromUtf8(c.text));
    }
    ASSERT_FALSE(service().logIn(kPhone, "secret1", &session));
    EXPECT_NE(session.sessionToken, first.sessionToken);
    Actor actor;
    ASSERT_FALSE(service().actorForSession(session.sessionToken, &actor));
    EXPECT_EQ(actor.userId, first.user.objectId);
    ASSERT_FALSE(service().logOut(session.sessionToken));
    EXPECT_EQ(service().actorForSession(session.sessionToken, &actor).code, Error::SessionInvalid);
    EXPECT_FALSE(service().actorForSession(first.sessionToken, &actor)) << "other sessions live on";
}

TEST_F(UsersTest, AResetCodeIsBoundToItsAccountAndEndsItsSessions) {
    const SessionResult a = signUpUser(kPhone, "oldpass1");
    const SessionResult b = signUpUser(kOther, "bpass11");
    EXPECT_EQ(service().requestPasswordReset("13700000000").code, Error::NoSuchUser);

    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    const QString code = lastCode(kPhone);
    // A reset code does not verify a number, and a wrong code counts.
    EXPECT_EQ(service().verifySmsCode(kPhone, code).code, Error::CodeWrongOrExpired);
    const QString wrong = code == "111111" ? "222222" : "111111";
    EXPECT_EQ(service().resetPassword(wrong, "newpass1", kPhone).code, Error::CodeWrongOrExpired);
    // A code alone names no account: refused, and no code is tried.
    EXPECT_EQ(service().resetPassword(code, "newpass1", {}).code, Error::CodeWrongOrExpired);
    EXPECT_EQ(service().resetPassword(code, "newpass1", kOther).code, Error::CodeWrongOrExpired);

    ASSERT_FALSE(service().resetPassword(code, "newpass1", kPhone));
    SessionResult session;
    EXPECT_EQ(service().logIn(kPhone, "oldpass1", &session).code, Error::WrongPassword);
    EXPECT_FALSE(service().logIn(kPhone, "newpass1", &session));
    EXPECT_FALSE(service().logIn(kOther, "bpass11", &session)) << "the other account is untouched";
    Actor actor;
    EXPECT_EQ(service().actorForSession(a.sessionToken, &actor).code, Error::SessionInvalid);
    EXPECT_FALSE(service().actorForSession(b.sessionToken, &actor));
    EXPECT_EQ(service().resetPassword(code, "again11", kPhone).code, Error::CodeWrongOrExpired) << "single use";

    // Expiry and tries apply as for sign-up codes.
    nowMs += ServiceEngine::kResendGapMs;
    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    const QString late = lastCode(kPhone);
    nowMs += ServiceEngine::kCodeLifetimeMs + 1;
    EXPECT_EQ(service().resetPassword(late, "again11", kPhone).code, Error::CodeWrongOrExpired);
    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    const QString fresh = lastCode(kPhone);
    const QString bad = fresh == "333333" ? "444444" : "333333";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(service().resetPassword(bad, "again11", kPhone).code, Error::CodeWrongOrExpired);
    EXPECT_EQ(service().resetPassword(bad, "again11", kPhone).code, Error::TooManyTries);
    EXPECT_EQ(service().resetPassword(fresh, "again11", kPhone).code, Error::TooManyTries);
}

TEST_F(UsersTest, TheClientKeepsItsUserInAPrivateFileWithoutThePassword) {
    auto client = openClient();
    bool done = false;
    client->requestSmsCodeWithPhoneNumber(kPhone, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    done = false;
    client->verifySmsCode(lastCode(kPhone), kPhone, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    auto user = Object::objectWithClassName("_user");
    user->setObject(kPhone, "username");
    user->setPassword("secret1");
    user->setObject(kPhone, "mobilePhoneNumber");
    Error error;
    done = false;
    client->signUp(user, [&](bool, const Error& e) { error = e; done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_FALSE(error) << error.localizedDescription.toStdString();
    EXPECT_EQ(client->currentUser(), user);
    EXPECT_EQ(user->objectId().size(), 24);

    const QString path = rootDir() + "/device/backend/session.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("secret1"));
    EXPECT_TRUE(text.contains(kPhone));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // The next launch finds the user.
    client.reset();
    client = openClient();
    ASSERT_TRUE(client->currentUser());
    EXPECT_EQ(client->currentUser()->objectId(), user->objectId());
    EXPECT_EQ(client->currentUser()->objectForKey("username").toString(), kPhone);
    EXPECT_EQ(client->currentUser()->objectForKey("mobilePhoneNumber").toString(), kPhone);

    // A reset revokes this session: writes are refused, not silently anonymous.
    nowMs += ServiceEngine::kResendGapMs;
    done = false;
    client->requestPasswordResetWithSmsCode(kPhone, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    done = false;
    client->resetPasswordWithSmsCode(lastCode(kPhone), "newpass1", kPhone, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    auto mine = Object::objectWithClassName("Note");
    done = false;
    client->saveObject(mine, [&](bool, const Error& e) { error = e; done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(error.code, Error::SessionInvalid);

    ObjectPtr signedIn;
    done = false;
    client->logInWithUsername(kPhone, "newpass1", [&](const ObjectPtr& u, const Error&) { signedIn = u; done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(signedIn);
    const QString token = client->sessionToken();
    Actor actor;
    ASSERT_FALSE(service().actorForSession(token, &actor));
    client->logOut();
    client->waitForIdle();
    EXPECT_FALSE(client->currentUser());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(service().actorForSession(token, &actor).code, Error::SessionInvalid) << "signing out ends the session";
}

// A reset names the sessions it ends to the engine's hook, inside its own
// transaction (a hook that fails leaves the reset undone); a client whose
// session it ended hears so once, however many of its requests the service
// answers with 209.
TEST_F(UsersTest, AResetNamesTheSessionsItEndsAndTheirClientsHearItOnce) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "old1234", kPhone, nullptr));
    auto former = openClient("former");
    int ended = 0;
    former->setSessionEndedHandler([&] { ++ended; });
    bool signedIn = false;
    former->logInWithUsername(kPhone, "old1234", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    const QString credential = former->sessionCredential();
    EXPECT_EQ(credential, ServiceEngine::credentialOfSession(former->sessionToken()));
    EXPECT_FALSE(credential.isEmpty());
    EXPECT_NE(credential, former->sessionToken()) << "the credential is not the session's secret";

    struct Case {
        const char* name;
        bool hookFails;
    } cases[] = {{"hook fails", true}, {"hook succeeds", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList named;
        ServiceEngine::Options o = options();
        o.sessionsEnded = [&](SQLite::Database& db, const UserAccounts::EndedSessions& ended) {
            EXPECT_FALSE(db.getHandle() == nullptr);
            named = ended.credentials;
            EXPECT_EQ(ended.accountName, kPhone);
            return c.hookFails ? Error::make(Error::ServiceError) : Error();
        };
        Error error;
        auto resetter = ServiceEngine::open(dataDir(), o, &error);
        ASSERT_TRUE(resetter);
        nowMs += ServiceEngine::kResendGapMs;
        ASSERT_FALSE(resetter->requestPasswordReset(kPhone, "resetter"));
        const Error reset = resetter->resetPassword(lastCode(kPhone), "new1234", kPhone, "resetter");
        EXPECT_EQ(named, QStringList{credential});
        SessionResult session;
        EXPECT_EQ(service().logIn(kPhone, "old1234", &session).code,
                  c.hookFails ? Error::None : Error::WrongPassword);
        if (!session.sessionToken.isEmpty()) {
            ASSERT_FALSE(service().logOut(session.sessionToken));
        }
        EXPECT_EQ(reset.code, c.hookFails ? Error::ServiceError : Error::None);
    }

    // Two reads of the ended session: both 209, one call of the handler.
    std::optional<Error> first, second;
    former->fetchObject(Object::objectWithoutDataWithClassName("Note", "x"),
                        [&](const ObjectPtr&, const Error& e) { first = e; });
    former->findObjects(Query("Note"), [&](const QList<ObjectPtr>&, const Error& e) { second = e; });
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_EQ(first->code, Error::SessionInvalid);
    EXPECT_EQ(second->code, Error::SessionInvalid);
    EXPECT_EQ(ended, 1);
    former->logOut();
    EXPECT_TRUE(former->sessionCredential().isEmpty());
}
