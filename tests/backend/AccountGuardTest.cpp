// Guessing is throttled per account and per code, codes sent to a number are
// capped, resets name their account, passwords have a minimum, a number has
// one account whose user name it is, and the service's files are its owner's
// alone. Time moves on the engine's clock.
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <functional>

#include "BackendFixture.h"
#include "backend/ErrorTexts.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

class AccountGuardTest : public BackendFixture {
protected:
    static constexpr char kPhone[] = "13900000001";
    static constexpr char kOther[] = "13900000002";

    Error logIn(const QString& password) {
        SessionResult session;
        return service().logIn(kPhone, password, &session);
    }

    QString wrongCodeFor(const QString& phone) { return lastCode(phone) == "000000" ? "000001" : "000000"; }

    // A fresh verification code for the number, sent after the resend gap.
    void newCode(const QString& phone) {
        nowMs += ServiceEngine::kResendGapMs;
        ASSERT_FALSE(service().requestSmsCode(phone));
    }
};

TEST_F(AccountGuardTest, WrongPasswordsSlowSignInDownAndAHundredLockItUntilAReset) {
    signUpUser(kPhone, "right12");
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(logIn("wrong12").code, Error::WrongPassword) << i;
    // From now on each attempt waits: one second, then twice as long each time.
    EXPECT_EQ(logIn("right12").code, Error::TooManyTries) << "not even the right password goes through early";
    EXPECT_EQ(UserAccounts::delayAfterFailures(10), 1000);
    EXPECT_EQ(UserAccounts::delayAfterFailures(13), 8000);
    EXPECT_EQ(UserAccounts::delayAfterFailures(99), UserAccounts::kLongestDelayMs);
    nowMs += 999;
    EXPECT_EQ(logIn("wrong12").code, Error::TooManyTries);
    nowMs += 1;
    EXPECT_EQ(logIn("wrong12").code, Error::WrongPassword) << "the 11th failure";
    nowMs += 1999;
    EXPECT_EQ(logIn("wrong12").code, Error::TooManyTries);
    nowMs += 1;
    // A right password in its turn clears the count: nine more failures cost no wait.
    ASSERT_FALSE(logIn("right12"));
    for (int i = 1; i <= 9; ++i) ASSERT_EQ(logIn("wrong12").code, Error::WrongPassword) << i;

    for (int failures = 9; failures < UserAccounts::kFailuresBeforeLock; ++failures) {
        nowMs += UserAccounts::delayAfterFailures(failures);
        ASSERT_EQ(logIn("wrong12").code, Error::WrongPassword) << failures + 1;
    }
    nowMs += 24 * 60 * 60 * 1000;
    EXPECT_EQ(logIn("right12").code, Error::TooManyTries) << "locked until the password is reset";

    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone));
    EXPECT_FALSE(logIn("new1234"));
}

TEST_F(AccountGuardTest, AStrangersWrongGuessesSpendOnlyTheCodesTheyWereFor) {
    ASSERT_FALSE(service().createUserAsService(kOther, "right12", kOther, nullptr));
    const QString stranger = "stranger-device-credential", owner = "owner-device-credential";
    struct Case {
        const char* name;
        QString phone;
        std::function<Error(const QString& device)> request;
        std::function<Error(const QString& device, const QString& code)> answer;
    };
    const Case cases[] = {
        {"sign-up code", kPhone, [&](const QString& device) { return service().requestSmsCode(kPhone, device); },
         [&](const QString& device, const QString& code) { return service().verifySmsCode(kPhone, code, device); }},
        {"reset code", kOther, [&](const QString&) { return service().requestPasswordReset(kOther); },
         [&](const QString&, const QString& code) { return service().resetPassword(code, "new1234", kOther); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four codes, each killed by its wrong guesses: twenty in all.
        for (int code = 0; code < 4; ++code) {
            nowMs += UserAccounts::kResendGapMs;
            ASSERT_FALSE(c.request(stranger));
            for (int i = 0; i < UserAccounts::kMaximumCodeTries; ++i)
                ASSERT_TRUE(c.answer(stranger, wrongCodeFor(c.phone)).isError()) << code << " " << i;
        }
        nowMs += UserAccounts::kResendGapMs;
        ASSERT_FALSE(c.request(owner));
        EXPECT_FALSE(c.answer(owner, lastCode(c.phone))) << "the owner's right answer to a new code is taken";
    }
    SessionResult session;
    EXPECT_FALSE(service().logIn(kOther, "new1234", &session)) << "the reset opened the account again";
}

TEST_F(AccountGuardTest, CodesToANumberAreCappedPerMinuteAndPerDayWhateverTheyAreFor) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    const qint64 first = nowMs;
    for (int i = 0; i < UserAccounts::kMaximumCodesPerDay; ++i) {
        ASSERT_FALSE(i % 2 ? service().requestPasswordReset(kPhone) : service().requestSmsCode(kPhone)) << i;
        nowMs += UserAccounts::kResendGapMs;
    }
    EXPECT_EQ(service().requestSmsCode(kPhone).code, Error::SendTooOften);
    EXPECT_EQ(service().requestPasswordReset(kPhone).code, Error::SendTooOften);
    EXPECT_EQ(outbox(kPhone).size(), UserAccounts::kMaximumCodesPerDay);
    EXPECT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone)) << "the codes sent still work";
    EXPECT_FALSE(service().requestSmsCode(kOther)) << "another number has its own count";

    // Each send counts for 24 hours.
    nowMs = first + UserAccounts::kDayMs - 1;
    EXPECT_EQ(service().requestSmsCode(kPhone).code, Error::SendTooOften);
    nowMs = first + UserAccounts::kDayMs;
    EXPECT_FALSE(service().requestSmsCode(kPhone));
    EXPECT_EQ(service().requestSmsCode(kPhone).code, Error::SendTooOften) << "and a minute between sends";
}

TEST_F(AccountGuardTest, WrongResetCodesCountForTheirNumberAndAccountOnly) {
    signUpUser(kPhone, "right12");
    signUpUser(kOther, "other12");
    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    ASSERT_FALSE(service().requestPasswordReset(kOther));
    const QString otherCode = lastCode(kOther);
    // Guesses without a number try nothing; guesses at one number spend only its code.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(service().resetPassword(wrongCodeFor(kOther), "new1234", {}).code, Error::CodeWrongOrExpired);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(service().resetPassword(wrongCodeFor(kPhone), "new1234", kPhone).isError());
    EXPECT_EQ(service().resetPassword(lastCode(kPhone), "new1234", kPhone).code, Error::TooManyTries);
    ASSERT_FALSE(service().resetPassword(otherCode, "new1234", kOther)) << "the other account's code is untouched";
    SessionResult session;
    EXPECT_FALSE(service().logIn(kOther, "new1234", &session));
    // The five wrong codes count against the first account as wrong passwords do.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(logIn("wrong12").code, Error::WrongPassword) << i;
    EXPECT_EQ(logIn("right12").code, Error::TooManyTries);
}

TEST_F(AccountGuardTest, PasswordsShorterThanTheFormsAllowAreRefused) {
    struct Case {
        const char* password;
        Error::Code code;
    };
    const Case cases[] = {{"12345", Error::PasswordTooShort}, {"123456", Error::None}};
    int n = 0;
    for (const Case& c : cases) {
        const QString phone = QStringLiteral("1370000000%1").arg(n++);
        newCode(phone);
        ASSERT_FALSE(service().verifySmsCode(phone, lastCode(phone)));
        SessionResult session;
        EXPECT_EQ(service().signUp(phone, c.password, phone, {}, &session).code, c.code) << c.password;
        EXPECT_EQ(service().createUserAsService("user" + phone, c.password, {}, nullptr).code, c.code) << c.password;
    }
    signUpUser(kPhone, "right12");
    ASSERT_FALSE(service().requestPasswordReset(kPhone));
    EXPECT_EQ(service().resetPassword(lastCode(kPhone), "12345", kPhone).code, Error::PasswordTooShort);
    EXPECT_EQ(Error::make(Error::PasswordTooShort).localizedDescription, "请输入规定长度密码");
    EXPECT_FALSE(service().resetPassword(lastCode(kPhone), "123456", kPhone)) << "the refusal spent nothing";
}

TEST_F(AccountGuardTest, ANumberHasOneAccount) {
    newCode(kPhone);
    ASSERT_FALSE(service().verifySmsCode(kPhone, lastCode(kPhone)));
    SessionResult session;
    ASSERT_FALSE(service().signUp(kPhone, "secret1", kPhone, {}, &session));
    EXPECT_EQ(service().createUserAsService("bob", "secret1", kPhone, nullptr).code, Error::MobileTaken);
    EXPECT_EQ(service().createUserAsService(kPhone, "secret1", kOther, nullptr).code, Error::UsernameTaken);
    EXPECT_FALSE(service().createUserAsService("bob", "secret1", kOther, nullptr));
}

// Others know an account by its user name (its chat id): a sign-up takes only
// the number it verified, and never a name the rules keep for the service.
TEST_F(AccountGuardTest, ASignUpTakesOnlyItsVerifiedNumberAndNoReservedName) {
    auto rules = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    rules->reservedUserNames = {kOther};
    AccessRules::setDefaultTable(rules);
    for (const char* phone : {kPhone, kOther}) {
        newCode(phone);
        ASSERT_FALSE(service().verifySmsCode(phone, lastCode(phone)));
    }
    struct Case {
        const char* what;
        QString username, mobile;
        Error::Code code;
    };
    const Case cases[] = {
        {"another number", "13900000003", kPhone, Error::UsernameNotMobile},
        {"a name no account has (the service's chat id)", "doctor001", kPhone, Error::UsernameNotMobile},
        {"the number with a blank", QStringLiteral(" ") + kPhone, kPhone, Error::UsernameNotMobile},
        {"a verified number the rules reserve", kOther, kOther, Error::UsernameTaken},
    };
    for (const Case& c : cases) {
        SessionResult session;
        const Error e = service().signUp(c.username, "secret1", c.mobile, {}, &session);
        EXPECT_EQ(e.code, c.code) << c.what;
        EXPECT_TRUE(session.sessionToken.isEmpty()) << c.what;
        EXPECT_EQ(service().logIn(c.username, "secret1", &session).code, Error::NoSuchUser) << c.what;
    }
    EXPECT_EQ(Error::make(Error::UsernameNotMobile).localizedDescription, texts::kUsernameNotMobile);
    // The refusals spent no verification: the number signs itself up.
    SessionResult session;
    ASSERT_FALSE(service().signUp(kPhone, "secret1", kPhone, {}, &session));
    EXPECT_EQ(session.user.data.value("username").toString(), kPhone);
}

TEST_F(AccountGuardTest, TheServiceFolderAndItsFilesAreTheOwnersAlone) {
    const QString folder = rootDir() + "/fresh/service";
    Error error;
    auto engine = ServiceEngine::open(folder, options(), &error);
    ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
    StoredFile file;
    ASSERT_FALSE(engine->saveFile("bytes", "a.txt", &file));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    for (const QString& path : {folder, folder + "/files", folder + "/service.db", folder + "/service.db-wal",
                                QUrl(file.url).toLocalFile()}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & ~ownerOnly, QFileDevice::Permissions()) << path.toStdString();
    }
}

TEST_F(AccountGuardTest, AServiceFolderThatWasOpenedUpIsClosedWhenTheServiceOpens) {
    // Made as the owner's alone, then opened up (copied with another umask, unpacked).
    const QString folder = rootDir() + "/opened/service";
    StoredFile file;
    {
        Error error;
        auto engine = ServiceEngine::open(folder, options(), &error);
        ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
        ASSERT_FALSE(engine->saveFile("bytes", "a.txt", &file));
    }
    ASSERT_TRUE(QDir().mkpath(folder + "/web/pages"));
    QFile page(folder + "/web/pages/rules.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const auto folderOpen = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto fileOpen = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QStringList folders{folder, folder + "/files", folder + "/web", folder + "/web/pages"};
    const QStringList files{folder + "/service.db", QUrl(file.url).toLocalFile(), page.fileName()};
    for (const QString& path : folders) ASSERT_TRUE(QFile::setPermissions(path, folderOpen)) << path.toStdString();
    for (const QString& path : files) ASSERT_TRUE(QFile::setPermissions(path, fileOpen)) << path.toStdString();

    Error error;
    auto engine = ServiceEngine::open(folder, options(), &error);
    ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : folders + files) {
        const QFileDevice::Permissions mode = QFileInfo(path).permissions();
        EXPECT_EQ(mode & others, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner)) << path.toStdString();
    }
    for (const QString& path : folders) EXPECT_TRUE(QFileInfo(path).permissions().testFlag(QFileDevice::ExeOwner));
    // And the service still works in it.
    ASSERT_FALSE(engine->saveFile("more", "b.txt", &file));
}

TEST_F(AccountGuardTest, ASignUpVerificationBelongsToTheDeviceThatAskedForTheCode) {
    const QString owner = "owner-device-credential", other = "other-device-credential";
    ASSERT_FALSE(service().requestSmsCode(kPhone, owner));
    const QString code = lastCode(kPhone);
    EXPECT_EQ(service().verifySmsCode(kPhone, code, other).code, Error::CodeWrongOrExpired)
        << "the code is no good on another device";
    ASSERT_FALSE(service().verifySmsCode(kPhone, code, owner));
    SessionResult session;
    EXPECT_EQ(service().signUp(kPhone, "secret1", kPhone, {}, &session, other).code, Error::MobileNotVerified)
        << "another device cannot use the owner's verification";
    EXPECT_EQ(service().signUp(kPhone, "secret1", kPhone, {}, &session).code, Error::MobileNotVerified);
    EXPECT_FALSE(service().signUp(kPhone, "secret1", kPhone, {}, &session, owner));
}

TEST_F(AccountGuardTest, ASecondDeviceCannotSignUpWithTheOwnersVerification) {
    auto owner = openClient("owner");
    auto other = openClient("other");
    const auto call = [&](auto&& start) {
        Error error;
        bool done = false;
        start([&](bool, const Error& e) { error = e; done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return error;
    };
    ASSERT_FALSE(call([&](auto cb) { owner->requestSmsCodeWithPhoneNumber(kPhone, cb); }));
    const QString code = lastCode(kPhone);
    EXPECT_EQ(call([&](auto cb) { other->verifySmsCode(code, kPhone, cb); }).code, Error::CodeWrongOrExpired);
    ASSERT_FALSE(call([&](auto cb) { owner->verifySmsCode(code, kPhone, cb); }));
    const auto newUser = [&] {
        auto user = Object::objectWithClassName("_user");
        user->setObject(kPhone, "username");
        user->setPassword("secret1");
        user->setObject(kPhone, "mobilePhoneNumber");
        return user;
    };
    EXPECT_EQ(call([&](auto cb) { other->signUp(newUser(), cb); }).code, Error::MobileNotVerified);
    EXPECT_FALSE(call([&](auto cb) { owner->signUp(newUser(), cb); }));
}
