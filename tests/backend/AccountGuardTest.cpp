// Guessing is throttled per account and per code, codes sent to a number are
// capped, resets name their account, passwords have a minimum, a number has
// one account whose user name it is, and the service's files are its owner's
// alone. Time moves on the engine's clock.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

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

    // What a client's call answers, once it has: `start` makes the call with the callback it is given.
    template <typename Start>
    static Error call(Start&& start) {
        Error error;
        bool done = false;
        start([&](bool, const Error& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return error;
    }

    QString wrongCodeFor(const QString& phone) { return lastCode(phone) == "000000" ? "000001" : "000000"; }

    // The two codes a device asks for, each as it is asked and answered: a
    // sign-up code of kPhone (no account) and a reset code of kOther.
    struct CodeCase {
        const char* name;
        QString phone;
        std::function<Error(const QString& device)> request;
        std::function<Error(const QString& device, const QString& code)> answer;
    };
    std::vector<CodeCase> codeCases() {
        return {
            {"sign-up code", kPhone, [this](const QString& device) { return service().requestSmsCode(kPhone, device); },
             [this](const QString& device, const QString& code) {
                 return service().verifySmsCode(kPhone, code, device); }},
            {"reset code", kOther,
             [this](const QString& device) { return service().requestPasswordReset(kOther, device); },
             [this](const QString& device, const QString& code) {
                 return service().resetPassword(code, "new1234", kOther, device); }},
        };
    }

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
    const std::vector<CodeCase> cases = codeCases();
    for (const CodeCase& c : cases) {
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
    // Sign-up codes while the number has no account, reset codes once it has.
    const qint64 first = nowMs;
    for (int i = 0; i < UserAccounts::kMaximumCodesPerDay; ++i) {
        if (i == UserAccounts::kMaximumCodesPerDay / 2) {
            ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
        }
        const QString device = QStringLiteral("device-%1").arg(i);
        ASSERT_FALSE(i < UserAccounts::kMaximumCodesPerDay / 2 ? service().requestSmsCode(kPhone, device)
                                                               : service().requestPasswordReset(kPhone, device))
            << i;
        nowMs += UserAccounts::kResendGapMs;
    }
    EXPECT_EQ(service().requestPasswordReset(kPhone, "yet-another-device").code, Error::SendTooOften);
    EXPECT_EQ(outbox(kPhone).size(), UserAccounts::kMaximumCodesPerDay);
    EXPECT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone,
                                         QStringLiteral("device-%1").arg(UserAccounts::kMaximumCodesPerDay - 1)))
        << "the codes sent still work";
    EXPECT_FALSE(service().requestSmsCode(kOther)) << "another number has its own count";

    // Each send counts for 24 hours.
    nowMs = first + UserAccounts::kDayMs - 1;
    EXPECT_EQ(service().requestPasswordReset(kPhone).code, Error::SendTooOften);
    nowMs = first + UserAccounts::kDayMs;
    EXPECT_FALSE(service().requestPasswordReset(kPhone));
    EXPECT_EQ(service().requestPasswordReset(kPhone, "a-fresh-device").code, Error::SendTooOften)
        << "and a minute between sends";
}

// The caps count a number however it is written: a spelling gets no code the
// number itself would not.
TEST_F(AccountGuardTest, TheCapsCountANumberInOneSpelling) {
    struct Case {
        const char* spelling;
        // Its answer a moment after the plain number's code, and once the
        // plain number has had its day's codes.
        Error::Code once;
    };
    const Case cases[] = {
        {"+86%1", Error::SendTooOften},   {"86%1", Error::SendTooOften},   {"0086%1", Error::SendTooOften},
        {"0%1", Error::SendTooOften},     {"%1", Error::SendTooOften},
        {"+86 %1", Error::InvalidMobile}, {"+86-%1", Error::InvalidMobile},
        // No prefix but those four, and nothing after the number.
        {"+0086%1", Error::InvalidMobile}, {"%1\n", Error::InvalidMobile}, {"+86%1\n", Error::InvalidMobile},
        // Longer numbers that merely end in the same digits are no mobile numbers.
        {"88%1", Error::InvalidMobile},   {"1%1", Error::InvalidMobile},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        const QString plain = QStringLiteral("1380000%1").arg(n++, 4, 10, QLatin1Char('0'));
        const QString spelt = QString::fromLatin1(c.spelling).arg(plain);
        // A minute between sends, whatever the spelling.
        ASSERT_FALSE(service().requestSmsCode(plain, "first-device"));
        EXPECT_EQ(service().requestSmsCode(spelt, "second-device").code, c.once);
        if (c.once == Error::None) continue;
        for (int i = 1; i < UserAccounts::kMaximumCodesPerDay; ++i) {
            nowMs += UserAccounts::kResendGapMs;
            ASSERT_FALSE(service().requestSmsCode(plain, QStringLiteral("device-%1").arg(i))) << i;
        }
        nowMs += UserAccounts::kResendGapMs;
        const int sent = outbox({}).size();
        EXPECT_EQ(service().requestSmsCode(spelt, "second-device").code, c.once);
        EXPECT_EQ(outbox({}).size(), sent);
        nowMs += UserAccounts::kDayMs;
    }
}

// A client names its device itself, so the device cap holds back no client
// that makes up a new name for each request: codes go only to the mobile
// numbers the app's forms take, in the spellings the caps count as one.
TEST_F(AccountGuardTest, CodesGoOnlyToMobileNumbersWhateverDeviceAsks) {
    struct Case {
        const char* number;
        bool sent;
    };
    const Case cases[] = {
        {"13800000001", true},       {"13912345678", true},       {"15012345678", true},
        {"15912345678", true},       {"18012345678", true},       {"18912345678", true},
        {"+8613700000001", true},    {"8613700000002", true},     {"008613700000003", true},
        {"013700000005", true},
        // No other prefix: the four above are the ones the caps count as the number.
        {"+008613700000004", false}, {"00013700000006", false},   {"+013700000007", false},
        {"+8613700000008+", false},
        // What the forms refuse: other second digits, other lengths, other countries.
        {"12345", false},            {"12345678901234567890", false}, {"+12025550123", false},
        {"12800000001", false},      {"14700000001", false},      {"15400000001", false},
        {"17000000001", false},      {"19900000001", false},      {"1380000000", false},
        {"138000000011", false},     {"23800000001", false},      {"8713800000001", false},
        {"+8623800000001", false},
        // Blanks, dashes and letters.
        {"138 0000 0002", false},    {"138-0000-0002", false},    {"+86 13800000002", false},
        {"1380000000a", false},      {"", false},
        // Line breaks and blanks before or after the number, which `$` alone lets through at the end.
        {"13500000000\n", false},    {"+8613500000000\n", false}, {"\n13500000000", false},
        {"13500000000\r\n", false},  {"13500000000\n\n", false}, {"13500000000 ", false},
        {" 13500000000", false},
    };
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const int sent = outbox({}).size();
        const Error e = service().requestSmsCode(c.number, QStringLiteral("made-up-device-%1").arg(++request));
        EXPECT_EQ(e.code, c.sent ? Error::None : Error::InvalidMobile);
        if (!c.sent) {
            EXPECT_EQ(e.localizedDescription, texts::kInvalidMobile);
        }
        EXPECT_EQ(outbox({}).size(), sent + (c.sent ? 1 : 0));
    }
    // Nor does an account with another number get reset codes there.
    ASSERT_FALSE(service().createUserAsService("12345", "right12", "12345", nullptr));
    EXPECT_EQ(service().requestPasswordReset("12345", "made-up-device").code, Error::InvalidMobile);
    EXPECT_TRUE(outbox("12345").isEmpty());
}

// A folder from before the outbox kept what its caps count: the codes it
// sent still count, in one spelling, once it is opened again.
TEST_F(AccountGuardTest, AnOlderFolderCountsTheCodesItSentBefore) {
    const QString spelt = QStringLiteral("+86") + kPhone;
    const qint64 first = nowMs;
    for (int i = 0; i < UserAccounts::kMaximumCodesPerDay; ++i) {
        ASSERT_FALSE(service().requestSmsCode(spelt, QStringLiteral("device-%1").arg(i))) << i;
        nowMs += UserAccounts::kResendGapMs;
    }
    engine_.reset();
    {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP INDEX sms_outbox_number; DROP INDEX sms_outbox_device; "
                "ALTER TABLE sms_outbox DROP COLUMN number; ALTER TABLE sms_outbox DROP COLUMN device; "
                "ALTER TABLE sms_outbox DROP COLUMN lane");
    }
    EXPECT_EQ(service().requestSmsCode(kPhone, "new-device").code, Error::SendTooOften);
    nowMs = first + UserAccounts::kDayMs;
    EXPECT_FALSE(service().requestSmsCode(kPhone, "new-device"));
}

// A sign-up code goes only to a number no account has: a stranger cannot
// spend the owner's codes by asking for sign-up codes.
TEST_F(AccountGuardTest, ASignUpCodeForANumberWithAnAccountSendsNothing) {
    struct Case {
        const char* what;
        std::function<void(const QString& phone)> account;
        QString requested;  // %1: the account's number
    };
    const Case cases[] = {
        {"signed up with it", [&](const QString& phone) { signUpUser(phone); }, "%1"},
        {"its number", [&](const QString& phone) {
             ASSERT_FALSE(service().createUserAsService("user" + phone, "secret1", phone, nullptr)); }, "%1"},
        {"its user name", [&](const QString& phone) {
             ASSERT_FALSE(service().createUserAsService(phone, "secret1", {}, nullptr)); }, "%1"},
        {"another spelling of its number", [&](const QString& phone) { signUpUser(phone); }, "+86%1"},
        {"a spelling stored as it", [&](const QString& phone) {
             ASSERT_FALSE(service().createUserAsService("86" + phone, "secret1", "86" + phone, nullptr)); }, "0%1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString phone = QStringLiteral("1370000%1").arg(n++, 4, 10, QLatin1Char('0'));
        c.account(phone);
        nowMs += UserAccounts::kResendGapMs;
        const QString requested = c.requested.arg(phone);
        const int sent = outbox({}).size();
        const Error e = service().requestSmsCode(requested, "stranger-device");
        EXPECT_EQ(e.code, Error::UsernameTaken);
        EXPECT_EQ(e.localizedDescription, texts::kUsernameTaken);
        EXPECT_EQ(outbox({}).size(), sent) << "nothing sent";
    }
    EXPECT_FALSE(service().requestSmsCode("13799999999", "stranger-device")) << "a number without an account";
}

// Reset codes asked for by a device the account has signed in on count for
// that device alone: others asking for codes never use them up.
TEST_F(AccountGuardTest, OtherDevicesCannotUseUpTheResetCodesOfTheAccountsOwnDevices) {
    const QString signedUpOn = "signed-up-device", signedInOn = "signed-in-device", triedOn = "wrong-password-device";
    ASSERT_FALSE(service().requestSmsCode(kPhone, signedUpOn));
    ASSERT_FALSE(service().verifySmsCode(kPhone, lastCode(kPhone), signedUpOn));
    SessionResult session;
    ASSERT_FALSE(service().signUp(kPhone, "right12", kPhone, {}, &session, signedUpOn));
    ASSERT_FALSE(service().logIn(kPhone, "right12", &session, signedInOn));
    ASSERT_EQ(service().logIn(kPhone, "wrong12", &session, triedOn).code, Error::WrongPassword);

    // Strangers ask for sign-up codes (nothing sent) and reset codes until the
    // number's shared lane is spent.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(service().requestSmsCode(kPhone, "stranger-device").code, Error::UsernameTaken) << i;
    int strangers = 0;
    for (;; ++strangers) {
        nowMs += UserAccounts::kResendGapMs;
        if (service().requestPasswordReset(kPhone, QStringLiteral("stranger-%1").arg(strangers))) break;
    }
    EXPECT_EQ(strangers, UserAccounts::kMaximumCodesPerDay - 1) << "the sign-up code of the sign-up counts";

    struct Case {
        const char* what;
        QString device;
        Error::Code code;
    };
    const Case cases[] = {
        {"the device it signed up on", signedUpOn, Error::None},
        {"a device it signed in on", signedInOn, Error::None},
        {"a device that only tried a wrong password", triedOn, Error::SendTooOften},
        {"no device", {}, Error::SendTooOften},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nowMs += UserAccounts::kResendGapMs;
        EXPECT_EQ(service().requestPasswordReset(kPhone, c.device).code, c.code);
    }

    // Each own device has its day's codes of its own, and no more.
    for (int i = 1; i < UserAccounts::kMaximumCodesPerDay; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        ASSERT_FALSE(service().requestPasswordReset(kPhone, signedUpOn)) << i;
    }
    EXPECT_EQ(service().requestPasswordReset(kPhone, signedInOn).code, Error::SendTooOften)
        << "a minute between sends all the same";
    nowMs += UserAccounts::kResendGapMs;
    EXPECT_EQ(service().requestPasswordReset(kPhone, signedUpOn).code, Error::SendTooOften);
    EXPECT_FALSE(service().requestPasswordReset(kPhone, signedInOn)) << "the other own device is untouched";
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone, signedInOn));
    EXPECT_FALSE(service().logIn(kPhone, "new1234", &session, signedInOn));
}

TEST_F(AccountGuardTest, OneDevicesCodesAreCappedAcrossNumbersSpellingsAndPurposes) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    const QString device = "busy-device";
    const qint64 first = nowMs;
    for (int i = 0; i < UserAccounts::kMaximumCodesPerDevicePerDay; ++i) {
        const QString phone = QStringLiteral("1360000%1").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_FALSE(service().requestSmsCode(phone, device)) << i;
    }
    struct Case {
        const char* what;
        std::function<Error(const QString& device)> request;
    };
    const Case cases[] = {
        {"another number", [&](const QString& d) { return service().requestSmsCode("13611110000", d); }},
        {"a number it had, spelt anew",
         [&](const QString& d) { return service().requestSmsCode("+8613600000000", d); }},
        {"a reset code", [&](const QString& d) { return service().requestPasswordReset(kPhone, d); }},
    };
    nowMs += UserAccounts::kResendGapMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.request(device).code, Error::SendTooOften);
        EXPECT_FALSE(c.request("other-device")) << "another device has its own count";
        nowMs += UserAccounts::kResendGapMs;
    }
    nowMs = first + UserAccounts::kDayMs;
    EXPECT_FALSE(service().requestSmsCode("13622220000", device)) << "each code counts for 24 hours";
}

// The way the app asks: a stranger's client spends what it can; the owner's
// client, signed in on the account before, still gets its reset code.
TEST_F(AccountGuardTest, AStrangersClientCannotStopTheOwnersPasswordReset) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    auto owner = openClient("owner");
    auto stranger = openClient("stranger");
    bool signedIn = false;
    owner->logInWithUsername(kPhone, "right12", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    owner->logOut();

    for (int i = 0; i < 10; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        const Error e = call([&](auto cb) { stranger->requestSmsCodeWithPhoneNumber(kPhone, cb); });
        ASSERT_EQ(e.code, Error::UsernameTaken) << i;
    }
    for (int i = 0;; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        const Error e = call([&](auto cb) { stranger->requestPasswordResetWithSmsCode(kPhone, cb); });
        if (e) {
            EXPECT_EQ(e.code, Error::SendTooOften);
            break;
        }
        ASSERT_LT(i, UserAccounts::kMaximumCodesPerDay);
    }
    nowMs += UserAccounts::kResendGapMs;
    ASSERT_FALSE(call([&](auto cb) { owner->requestPasswordResetWithSmsCode(kPhone, cb); }));
    // The stranger's client guesses: it spends its own codes' tries at most, none of the owner's.
    for (int i = 0; i < UserAccounts::kMaximumCodeTries; ++i) {
        const Error e =
            call([&](auto cb) { stranger->resetPasswordWithSmsCode(wrongCodeFor(kPhone), "taken12", kPhone, cb); });
        ASSERT_TRUE(e.isError()) << i;
    }
    ASSERT_FALSE(call([&](auto cb) { owner->resetPasswordWithSmsCode(lastCode(kPhone), "new1234", kPhone, cb); }));
    SessionResult session;
    EXPECT_FALSE(service().logIn(kPhone, "new1234", &session));
}

TEST_F(AccountGuardTest, WrongResetCodesCountForTheirNumberOnly) {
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
}

// Anyone may ask for a number's reset codes and guess at them: two days of a
// stranger's guesses, every code spent, leave the account's sign-in as it was.
TEST_F(AccountGuardTest, AStrangersWrongResetCodesNeverSlowOrLockTheOwnersSignIn) {
    signUpUser(kPhone, "right12");
    const QString stranger = "stranger-device";
    for (int day = 0; day < 2; ++day) {
        if (day > 0) nowMs += UserAccounts::kDayMs;
        int codes = 0;
        for (;; ++codes) {
            nowMs += UserAccounts::kResendGapMs;
            if (service().requestPasswordReset(kPhone, stranger)) break;
            for (int i = 0; i < UserAccounts::kMaximumCodeTries; ++i)
                ASSERT_TRUE(service().resetPassword(wrongCodeFor(kPhone), "new1234", kPhone, stranger).isError()) << i;
        }
        EXPECT_GE(codes, UserAccounts::kMaximumCodesPerDay - 1) << day;
    }
    // The owner signs in at once on a phone it never signed in on, and its
    // own wrong passwords still have their whole count before any wait.
    SessionResult session;
    EXPECT_FALSE(service().logIn(kPhone, "right12", &session, "new-phone"));
    for (int i = 1; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logIn("wrong12").code, Error::WrongPassword) << i;
    EXPECT_FALSE(logIn("right12"));
}

// A reset code belongs to the device that asked for it, as a sign-up code
// does: guesses from anywhere else, the right code among them, neither reset
// the password nor spend the code's tries.
TEST_F(AccountGuardTest, AResetCodeWorksOnlyOnTheDeviceThatAskedForIt) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    const QString phone = "owner-phone", tablet = "owner-tablet";
    SessionResult session;
    for (const QString& device : {phone, tablet}) ASSERT_FALSE(service().logIn(kPhone, "right12", &session, device));
    struct Case {
        const char* who;
        QString device;
    };
    const Case cases[] = {
        {"a device that asked for no code", "stranger-device"},
        {"a client without a device key", {}},
        {"another device the account signed in on", tablet},
    };
    int reset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        nowMs += UserAccounts::kResendGapMs;
        ASSERT_FALSE(service().requestPasswordReset(kPhone, phone));
        const QString code = lastCode(kPhone);
        for (int i = 0; i < 2 * UserAccounts::kMaximumCodeTries; ++i)
            ASSERT_EQ(service().resetPassword(wrongCodeFor(kPhone), "taken12", kPhone, c.device).code,
                      Error::CodeWrongOrExpired) << i;
        EXPECT_EQ(service().resetPassword(code, "taken12", kPhone, c.device).code, Error::CodeWrongOrExpired);
        const QString password = QStringLiteral("reset-%1").arg(++reset);
        ASSERT_FALSE(service().resetPassword(code, password, kPhone, phone)) << "the code kept all its tries";
        EXPECT_FALSE(service().logIn(kPhone, password, &session, phone));
    }
    // Nor does a code another device asks for next take the owner's away.
    nowMs += UserAccounts::kResendGapMs;
    ASSERT_FALSE(service().requestPasswordReset(kPhone, phone));
    const QString code = lastCode(kPhone);
    nowMs += UserAccounts::kResendGapMs;
    ASSERT_FALSE(service().requestPasswordReset(kPhone, "stranger-device"));
    for (int i = 0; i < UserAccounts::kMaximumCodeTries; ++i)
        ASSERT_TRUE(service().resetPassword(wrongCodeFor(kPhone), "taken12", kPhone, "stranger-device").isError()) << i;
    ASSERT_FALSE(service().resetPassword(code, "reset-again", kPhone, phone));
    // The owner on a phone it never signed in on gets a code for that phone.
    nowMs += UserAccounts::kResendGapMs;
    ASSERT_FALSE(service().requestPasswordReset(kPhone, "new-phone"));
    EXPECT_EQ(service().resetPassword(lastCode(kPhone), "taken12", kPhone, phone).code, Error::CodeWrongOrExpired);
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone, "new-phone"));
    EXPECT_FALSE(service().logIn(kPhone, "new1234", &session, "new-phone"));
}

// Wrong passwords count in lanes: each device the account has signed in on
// has its own, every other device shares the account's common lane. A
// stranger's guesses slow and lock only the common lane; the owner's known
// phones sign in whatever it holds, and a reset clears every lane.
TEST_F(AccountGuardTest, AStrangersWrongPasswordsHoldUpNoDeviceTheAccountSignedInOn) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    const QString phone = "owner-phone", tablet = "owner-tablet", stranger = "stranger-device";
    const auto logInOn = [&](const QString& device, const QString& password) {
        SessionResult session;
        return service().logIn(kPhone, password, &session, device).code;
    };
    for (const QString& device : {phone, tablet}) ASSERT_EQ(logInOn(device, "right12"), Error::None);
    struct Case {
        const char* who;
        QString device;
        Error::Code rightPassword;
    };
    // Whether the right password goes through at once, device by device.
    const auto expectRightPassword = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(logInOn(c.device, "right12"), c.rightPassword) << c.who;
    };

    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logInOn(stranger, "wrong12"), Error::WrongPassword) << i;
    expectRightPassword({{"the owner's phone", phone, Error::None},
                         {"the owner's tablet", tablet, Error::None},
                         {"a phone the account never signed in on", "new-phone", Error::TooManyTries},
                         {"a client without a device key", {}, Error::TooManyTries}});
    // The stranger keeps on as each wait allows, until the common lane locks;
    // the owner's successes in between clear none of the stranger's count.
    for (int failures = UserAccounts::kFailuresBeforeDelay; failures < UserAccounts::kFailuresBeforeLock; ++failures) {
        nowMs += UserAccounts::delayAfterFailures(failures);
        ASSERT_EQ(logInOn(stranger, "wrong12"), Error::WrongPassword) << failures + 1;
        if (failures % 30 == 0) {
            ASSERT_EQ(logInOn(phone, "right12"), Error::None) << failures;
        }
    }
    nowMs += UserAccounts::kDayMs;
    expectRightPassword({{"the owner's phone", phone, Error::None},
                         {"the stranger", stranger, Error::TooManyTries},
                         {"a phone the account never signed in on", "new-phone", Error::TooManyTries}});

    // A known device's own wrong passwords slow that device alone.
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logInOn(phone, "wrong12"), Error::WrongPassword) << i;
    expectRightPassword({{"the owner's phone", phone, Error::TooManyTries},
                         {"the owner's tablet", tablet, Error::None}});
    nowMs += UserAccounts::delayAfterFailures(UserAccounts::kFailuresBeforeDelay);
    ASSERT_EQ(logInOn(phone, "right12"), Error::None) << "after its own wait";
    for (int i = 1; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logInOn(phone, "wrong12"), Error::WrongPassword) << "its success cleared its own lane " << i;
    for (int failures = UserAccounts::kFailuresBeforeDelay - 1; failures < UserAccounts::kFailuresBeforeLock;
         ++failures) {
        nowMs += UserAccounts::delayAfterFailures(failures);
        ASSERT_EQ(logInOn(phone, "wrong12"), Error::WrongPassword) << failures + 1;
    }
    nowMs += UserAccounts::kDayMs;
    expectRightPassword({{"the owner's phone, locked by its own failures", phone, Error::TooManyTries},
                         {"the owner's tablet", tablet, Error::None}});

    // A reset, here from a phone the account never signed in on, opens every lane.
    ASSERT_FALSE(service().requestPasswordReset(kPhone, "new-phone"));
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone, "new-phone"));
    for (const QString& device : {phone, stranger, QString()})
        EXPECT_EQ(logInOn(device, "new1234"), Error::None) << device.toStdString();
}

// A folder from before the lanes kept one count per account: it goes on as
// the account's common lane.
TEST_F(AccountGuardTest, AnOlderFoldersSignInCountIsTheCommonLane) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    SessionResult session;
    ASSERT_FALSE(service().logIn(kPhone, "right12", &session, "owner-phone"));
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(service().logIn(kPhone, "wrong12", &session, "stranger-device").code, Error::WrongPassword) << i;
    engine_.reset();
    {
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP TABLE IF EXISTS device_sign_in_failures");
    }
    EXPECT_EQ(service().logIn(kPhone, "right12", &session, "new-phone").code, Error::TooManyTries);
    EXPECT_FALSE(service().logIn(kPhone, "right12", &session, "owner-phone"));
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(service().logIn(kPhone, "wrong12", &session, "owner-phone").code, Error::WrongPassword) << i;
    EXPECT_EQ(service().logIn(kPhone, "right12", &session, "owner-phone").code, Error::TooManyTries)
        << "the known phone's own lane counts in the reopened folder";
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

// A number verified in two spellings on two devices signs up one account,
// whether the two sign-ups come one after the other or side by side: the
// other is refused as the code request would be, and leaves nothing.
TEST_F(AccountGuardTest, ANumberVerifiedInTwoSpellingsSignsUpOnce) {
    struct Case {
        const char* first;  // %1: the number's 11 digits
        const char* second;
        bool sideBySide;
    };
    const Case cases[] = {
        {"%1", "+86%1", false},
        {"+86%1", "%1", false},
        {"0%1", "0086%1", false},
        {"%1", "+86%1", true},
        {"86%1", "0%1", true},
    };
    auto other = openEngine();
    ASSERT_TRUE(other);
    int n = 0;
    for (const Case& c : cases) {
        const QString number = QStringLiteral("1350000%1").arg(7000 + n++);
        const QString spelt[] = {QString::fromLatin1(c.first).arg(number), QString::fromLatin1(c.second).arg(number)};
        SCOPED_TRACE((spelt[0] + " then " + spelt[1] + (c.sideBySide ? " side by side" : "")).toStdString());
        const QString devices[] = {QStringLiteral("first-device"), QStringLiteral("second-device")};
        for (int i = 0; i < 2; ++i) {
            nowMs += ServiceEngine::kResendGapMs;
            ASSERT_FALSE(service().requestSmsCode(spelt[i], devices[i]));
            ASSERT_FALSE(service().verifySmsCode(spelt[i], lastCode(number), devices[i]));
        }
        ServiceEngine* engines[] = {&service(), other.get()};
        SessionResult sessions[2];
        Error errors[2];
        const auto signUp = [&](int i) {
            errors[i] = engines[i]->signUp(spelt[i], "secret1", spelt[i], {}, &sessions[i], devices[i]);
        };
        if (c.sideBySide) {
            std::thread second(signUp, 1);
            signUp(0);
            second.join();
        } else {
            signUp(0);
            signUp(1);
        }
        const int winner = errors[0] ? 1 : 0;
        const int loser = 1 - winner;
        if (!c.sideBySide) EXPECT_EQ(winner, 0) << "the first sign-up keeps the number";
        EXPECT_FALSE(errors[winner]) << errors[winner].localizedDescription.toStdString();
        EXPECT_EQ(errors[loser].code, Error::UsernameTaken);
        EXPECT_EQ(errors[loser].localizedDescription, texts::kUsernameTaken);
        EXPECT_TRUE(sessions[loser].sessionToken.isEmpty());
        SessionResult signedIn;
        EXPECT_EQ(service().logIn(spelt[loser], "secret1", &signedIn).code, Error::NoSuchUser) << "no second account";
        EXPECT_FALSE(service().logIn(spelt[winner], "secret1", &signedIn));
    }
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
    // The service works in it at once, and nobody else gets into it.
    ASSERT_FALSE(engine->saveFile("more", "b.txt", &file));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    // What lies inside is closed by the time the engine has gone.
    engine.reset();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : folders + files) {
        const QFileDevice::Permissions mode = QFileInfo(path).permissions();
        EXPECT_EQ(mode & others, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner)) << path.toStdString();
    }
    for (const QString& path : folders) EXPECT_TRUE(QFileInfo(path).permissions().testFlag(QFileDevice::ExeOwner));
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

// A new code ends only the earlier code of the device that asked for it: a
// stranger asking for one a minute after the owner takes nothing away.
TEST_F(AccountGuardTest, ANewCodeEndsOnlyTheEarlierCodeOfTheDeviceThatAsked) {
    ASSERT_FALSE(service().createUserAsService(kOther, "right12", kOther, nullptr));
    const QString owner = "newcomer-device", stranger = "stranger-device";
    const std::vector<CodeCase> cases = codeCases();
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        nowMs += UserAccounts::kResendGapMs;
        ASSERT_FALSE(c.request(owner));
        const QString first = lastCode(c.phone);
        nowMs += UserAccounts::kResendGapMs + 1000;
        ASSERT_FALSE(c.request(stranger));
        EXPECT_FALSE(c.answer(owner, first)) << "the stranger's code left the owner's as it was";
    }
    SessionResult session;
    EXPECT_FALSE(service().signUp(kPhone, "secret1", kPhone, {}, &session, owner));
    EXPECT_FALSE(service().logIn(kOther, "new1234", &session, owner));
}

// Someone who once had the password and signed in on many devices gains
// nothing from them once the owner resets it: a completed reset forgets every
// device of the account but the one that reset, and the others count as
// unknown devices until they sign in with the new password.
TEST_F(AccountGuardTest, AResetForgetsEveryDeviceButTheOneThatReset) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    const QString phone = "owner-phone", tablet = "owner-tablet";
    const QStringList former{"former-device-1", "former-device-2", "former-device-3"};
    const auto logInOn = [&](const QString& device, const QString& password) {
        SessionResult session;
        return service().logIn(kPhone, password, &session, device).code;
    };
    for (const QString& device : QStringList{phone, tablet} + former)
        ASSERT_EQ(logInOn(device, "right12"), Error::None) << device.toStdString();
    ASSERT_FALSE(service().requestPasswordReset(kPhone, phone));
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone, phone));

    // The former devices' wrong passwords fill the common lane between them.
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logInOn(former[i % former.size()], "wrong12"), Error::WrongPassword) << i;
    struct Case {
        const char* who;
        QString device;
        Error::Code code;
    };
    const Case signIns[] = {
        {"a former device", former[0], Error::TooManyTries},
        {"the owner's tablet, not signed in since", tablet, Error::TooManyTries},
        {"a phone the account never signed in on", "new-phone", Error::TooManyTries},
        {"the phone that reset", phone, Error::None},
    };
    for (const Case& c : signIns) EXPECT_EQ(logInOn(c.device, "new1234"), c.code) << c.who;

    // Their reset codes count in the number's shared lane, which strangers spend.
    for (int i = 0;; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        if (service().requestPasswordReset(kPhone, QStringLiteral("stranger-%1").arg(i))) break;
        ASSERT_LT(i, UserAccounts::kMaximumCodesPerDay);
    }
    const Case resets[] = {
        {"a former device", former[1], Error::SendTooOften},
        {"the owner's tablet, not signed in since", tablet, Error::SendTooOften},
        {"the phone that reset", phone, Error::None},
    };
    for (const Case& c : resets) {
        nowMs += UserAccounts::kResendGapMs;
        EXPECT_EQ(service().requestPasswordReset(kPhone, c.device).code, c.code) << c.who;
    }

    // Signing in with the new password makes a device the account's own again.
    nowMs += UserAccounts::delayAfterFailures(UserAccounts::kFailuresBeforeDelay);
    ASSERT_EQ(logInOn(tablet, "new1234"), Error::None);
    nowMs += UserAccounts::kResendGapMs;
    EXPECT_FALSE(service().requestPasswordReset(kPhone, tablet));
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i)
        ASSERT_EQ(logInOn(former[0], "wrong12"), Error::WrongPassword) << i;
    EXPECT_EQ(logInOn(tablet, "new1234"), Error::None) << "its own lane again";
}

// Wrong passwords sent side by side are each counted before any is compared:
// at most kFailuresBeforeDelay of them are compared before the delay starts,
// one per wait after it, and kFailuresBeforeLock in all before the lock,
// however many arrive at once.
TEST_F(AccountGuardTest, SignInsSentSideBySideAreCountedBeforeAnyIsCompared) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    // Each comparison is held until every sign-in of its burst has reached
    // its own comparison or been answered without one: the burst is all in
    // before any of it is found wrong.
    std::mutex mutex;
    std::condition_variable changed;
    int compared = 0, accounted = 0, burstSize = 0;
    static thread_local bool reachedComparison = false;
    ServiceEngine::Options o = options();
    o.beforePasswordCheck = [&] {
        reachedComparison = true;
        std::unique_lock lock(mutex);
        ++compared;
        ++accounted;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return accounted >= burstSize; });
    };
    constexpr int kSideBySide = 30;
    std::vector<std::unique_ptr<ServiceEngine>> engines;
    for (int i = 0; i < kSideBySide; ++i) {
        Error error;
        engines.push_back(ServiceEngine::open(dataDir(), o, &error));
        ASSERT_TRUE(engines.back()) << error.localizedDescription.toStdString();
    }
    int device = 0;
    // Sends `count` sign-ins at once, each from a device the account never
    // signed in on; answers how many it compared and how many it refused.
    struct Burst {
        int compared = 0, wrong = 0, refused = 0;
    };
    const auto burst = [&](int count, const QString& password) {
        {
            std::lock_guard lock(mutex);
            compared = accounted = 0;
            burstSize = count;
        }
        std::vector<Error::Code> codes(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&, i, key = QStringLiteral("new-device-%1").arg(++device)] {
                reachedComparison = false;
                SessionResult session;
                codes[i] = engines[i]->logIn(kPhone, password, &session, key).code;
                if (reachedComparison) return;
                std::lock_guard lock(mutex);
                ++accounted;
                changed.notify_all();
            });
        }
        for (std::thread& t : threads) t.join();
        Burst b;
        b.compared = compared;
        for (Error::Code code : codes) {
            b.wrong += code == Error::WrongPassword;
            b.refused += code == Error::TooManyTries;
        }
        return b;
    };

    const Burst first = burst(kSideBySide, "wrong12");
    EXPECT_EQ(first.compared, UserAccounts::kFailuresBeforeDelay);
    EXPECT_EQ(first.wrong, UserAccounts::kFailuresBeforeDelay);
    EXPECT_EQ(first.refused, kSideBySide - UserAccounts::kFailuresBeforeDelay);
    int failures = first.compared;
    // After the delay starts, each wait lets one of a burst through.
    while (failures < UserAccounts::kFailuresBeforeLock) {
        nowMs += UserAccounts::delayAfterFailures(failures);
        const Burst b = burst(10, "wrong12");
        ASSERT_EQ(b.compared, 1) << failures;
        ASSERT_EQ(b.wrong, 1) << failures;
        failures += b.compared;
    }
    nowMs += UserAccounts::kDayMs;
    const Burst locked = burst(kSideBySide, "right12");
    EXPECT_EQ(locked.compared, 0) << "locked after " << failures << " compared";
    EXPECT_EQ(locked.refused, kSideBySide);
}

// The phone that completes a reset has shown it holds the number: from then
// on it is one of the account's devices, with a lane of its own, so a
// stranger who keeps guessing from new device keys, filling the common lane
// again the moment the reset empties it, keeps it out no more than the
// owner's other phones.
TEST_F(AccountGuardTest, ThePhoneThatResetSignsInWhileAStrangerKeepsGuessing) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    int key = 0;
    // The stranger's guesses of one second, each from a new key: as many as the common lane takes.
    const auto strangerGuesses = [&] {
        for (int i = 0; i < 2 * UserAccounts::kFailuresBeforeDelay; ++i) {
            SessionResult session;
            const Error e = service().logIn(kPhone, "wrong12", &session, QStringLiteral("stranger-%1").arg(++key));
            ASSERT_TRUE(e.code == Error::WrongPassword || e.code == Error::TooManyTries) << e.code;
        }
    };
    const auto logInOn = [&](const QString& device, const QString& password) {
        SessionResult session;
        return service().logIn(kPhone, password, &session, device).code;
    };
    const QString newPhone = "owner-new-phone";
    strangerGuesses();
    ASSERT_EQ(logInOn(newPhone, "right12"), Error::TooManyTries) << "the common lane is the stranger's";
    ASSERT_FALSE(service().requestPasswordReset(kPhone, newPhone));
    ASSERT_FALSE(service().resetPassword(lastCode(kPhone), "new1234", kPhone, newPhone));
    strangerGuesses();

    struct Case {
        const char* who;
        QString device;
        Error::Code code;
    };
    const Case cases[] = {
        {"the phone that reset", newPhone, Error::None},
        {"another phone the account never signed in on", "owner-other-phone", Error::TooManyTries},
        {"a client without a device key", {}, Error::TooManyTries},
    };
    // At once, and 5, 10 and 15 s later, the stranger guessing every second in between.
    for (int second = 0; second <= 15; ++second) {
        if (second % 5 == 0) {
            SCOPED_TRACE(second);
            for (const Case& c : cases) EXPECT_EQ(logInOn(c.device, "new1234"), c.code) << c.who;
        }
        nowMs += 1000;
        strangerGuesses();
    }
    // Its reset codes are its own too: strangers spending the number's shared codes leave it its own.
    for (int i = 0;; ++i) {
        nowMs += UserAccounts::kResendGapMs;
        if (service().requestPasswordReset(kPhone, QStringLiteral("code-stranger-%1").arg(i))) break;
        ASSERT_LT(i, UserAccounts::kMaximumCodesPerDay);
    }
    nowMs += UserAccounts::kResendGapMs;
    EXPECT_FALSE(service().requestPasswordReset(kPhone, newPhone));
}

// Each limit answers in its own words, saying what holds and what helps: the
// delay and the minute between codes to wait, the lock to reset the password,
// a day's codes spent when the next can come (the earliest send it counts
// and a day) and, for a number with an account, that the operator can open it.
TEST_F(AccountGuardTest, EachLimitAnswersWithWhatHoldsAndWhatHelps) {
    // 04:52:30 local time: a day after the first send, the next code comes in the minute 04:53.
    const qint64 first = QDateTime(QDate(2024, 12, 15), QTime(4, 52, 30)).toMSecsSinceEpoch();
    const auto signIns = [&](const QString& phone, int wrong) {
        ASSERT_FALSE(service().createUserAsService(phone, "right12", phone, nullptr));
        for (int failures = 0; failures < wrong; ++failures) {
            nowMs += UserAccounts::delayAfterFailures(failures);
            SessionResult session;
            ASSERT_EQ(service().logIn(phone, "wrong12", &session, "stranger").code, Error::WrongPassword) << failures;
        }
    };
    // A day's codes to `phone` from `devices` new devices a minute apart, the first at `first`.
    const auto spendDay = [&](const QString& phone, bool reset, const QString& device = {}) {
        nowMs = first;
        for (int i = 0; i < UserAccounts::kMaximumCodesPerDay; ++i) {
            const QString asking = device.isEmpty() ? QStringLiteral("device-%1-%2").arg(phone).arg(i) : device;
            ASSERT_FALSE(reset ? service().requestPasswordReset(phone, asking) : service().requestSmsCode(phone, asking))
                << i;
            nowMs += UserAccounts::kResendGapMs;
        }
    };
    const QString usedUp = "该手机号今日验证码已达上限，请于12月16日 04:53后再试";
    struct Case {
        const char* limit;
        std::function<Error()> reach;
        Error::Code code;
        QString words;
    };
    const Case cases[] = {
        {"a lane's delay",
         [&] {
             signIns("13900000101", UserAccounts::kFailuresBeforeDelay);
             SessionResult session;
             return service().logIn("13900000101", "right12", &session, "new-phone");
         },
         Error::TooManyTries, "尝试次数过多，请稍后再试"},
        {"a lane's lock",
         [&] {
             signIns("13900000102", UserAccounts::kFailuresBeforeLock);
             nowMs += UserAccounts::kDayMs;
             SessionResult session;
             return service().logIn("13900000102", "right12", &session, "new-phone");
         },
         Error::TooManyTries, "密码错误次数过多，账号已锁定，请通过忘记密码重设密码"},
        {"the minute between a number's codes",
         [&] {
             EXPECT_FALSE(service().requestSmsCode("13900000103", "one-device"));
             nowMs += UserAccounts::kResendGapMs - 1;
             return service().requestSmsCode("13900000103", "another-device");
         },
         Error::SendTooOften, "发送过于频繁，请稍后再试"},
        {"a number's sign-up codes for the day, within the minute too",
         [&] {
             spendDay("13900000104", false);
             nowMs -= UserAccounts::kResendGapMs / 2;
             return service().requestSmsCode("13900000104", "yet-another-device");
         },
         Error::SendTooOften, usedUp},
        {"a number's shared reset codes for the day",
         [&] {
             EXPECT_FALSE(service().createUserAsService("13900000105", "right12", "13900000105", nullptr));
             spendDay("13900000105", true);
             return service().requestPasswordReset("13900000105", "yet-another-device");
         },
         Error::SendTooOften, usedUp + "，或联系客服解锁账号"},
        {"the reset codes of a device of the account",
         [&] {
             EXPECT_FALSE(service().createUserAsService("13900000106", "right12", "13900000106", nullptr));
             SessionResult session;
             EXPECT_FALSE(service().logIn("13900000106", "right12", &session, "own-phone"));
             spendDay("13900000106", true, "own-phone");
             return service().requestPasswordReset("13900000106", "own-phone");
         },
         Error::SendTooOften, usedUp + "，或联系客服解锁账号"},
        {"a device's codes for the day",
         [&] {
             nowMs = first;
             for (int i = 0; i < UserAccounts::kMaximumCodesPerDevicePerDay; ++i)
                 EXPECT_FALSE(service().requestSmsCode(QStringLiteral("1360000%1").arg(i, 4, 10, QLatin1Char('0')), "busy"));
             nowMs += UserAccounts::kResendGapMs;
             return service().requestSmsCode("13900000107", "busy");
         },
         Error::SendTooOften, "本设备今日验证码已达上限，请于12月16日 04:53后再试"},
        {"a device's day ending later than the number's",
         [&] {
             spendDay("13900000108", false);
             nowMs = first + 30 * 60 * 1000;
             for (int i = 0; i < UserAccounts::kMaximumCodesPerDevicePerDay; ++i)
                 EXPECT_FALSE(service().requestSmsCode(QStringLiteral("1350000%1").arg(i, 4, 10, QLatin1Char('0')), "busier"));
             return service().requestSmsCode("13900000108", "busier");
         },
         Error::SendTooOften, "本设备今日验证码已达上限，请于12月16日 05:23后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        nowMs = first;
        const Error e = c.reach();
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.localizedDescription.toStdString(), c.words.toStdString());
    }

    // The time named moves on with the sends a day counts: once the first is a
    // day old a code goes, and the next refusal names the second's day.
    nowMs = first + UserAccounts::kDayMs;
    ASSERT_FALSE(service().requestSmsCode("13900000104", "a-day-later"));
    nowMs += 1000;
    EXPECT_EQ(service().requestSmsCode("13900000104", "a-day-later-too").localizedDescription.toStdString(),
              "该手机号今日验证码已达上限，请于12月16日 04:54后再试");
}

// A sign-in is counted as a wrong password before its password is compared,
// so one that ends during the comparison (the app quit, the process killed)
// stays counted, the right password included: ending sign-ins early gains
// no guesses.
TEST_F(AccountGuardTest, ASignInEndedDuringItsPasswordCheckCountsAsAWrongPassword) {
    ASSERT_FALSE(service().createUserAsService(kPhone, "right12", kPhone, nullptr));
    ServiceEngine::Options o = options();
    o.beforePasswordCheck = [] { throw std::runtime_error("ended during the password check"); };
    Error error;
    auto ending = ServiceEngine::open(dataDir(), o, &error);
    ASSERT_TRUE(ending) << error.localizedDescription.toStdString();
    for (int i = 0; i < UserAccounts::kFailuresBeforeDelay; ++i) {
        SessionResult session;
        ASSERT_TRUE(ending->logIn(kPhone, "right12", &session, "new-phone").isError()) << i;
        EXPECT_TRUE(session.sessionToken.isEmpty());
    }
    EXPECT_EQ(logIn("right12").code, Error::TooManyTries) << "the common lane holds every one of them";
}

// A reset ends the sessions there are when it commits. A sign-in that
// compared its password before the reset and makes its session after it
// would keep the account for whoever took the old password, the reset
// notwithstanding: it is refused as the wrong password it now is, makes no
// session, remembers no device and clears no lane.
TEST_F(AccountGuardTest, ASignInWhosePasswordAResetReplacedMeanwhileGetsNoSession) {
    enum class Reset { None, BeforeTheClaim, BetweenTheClaimAndTheSession };
    struct Case {
        const char* name;
        Reset reset;
        bool knownDevice;  // the former holder signed in on it before
        Error::Code code;
        int sessions;      // the account's sessions afterwards
        int commonLane;    // wrong attempts the account's common lane holds afterwards
    };
    // The stranger's three guesses land in the common lane during every comparison.
    const Case cases[] = {
        {"no reset, a known device", Reset::None, true, Error::None, 2, 3},
        {"no reset, a new device", Reset::None, false, Error::None, 1, 0},
        {"a reset before the claim", Reset::BeforeTheClaim, true, Error::WrongPassword, 0, 4},
        {"a reset during the comparison, a known device", Reset::BetweenTheClaimAndTheSession, true,
         Error::WrongPassword, 0, 3},
        {"a reset during the comparison, a new device", Reset::BetweenTheClaimAndTheSession, false,
         Error::WrongPassword, 0, 3},
    };
    std::function<void()> duringComparison;
    ServiceEngine::Options o = options();
    o.beforePasswordCheck = [&] {
        if (duringComparison) duringComparison();
    };
    Error error;
    // The former holder's sign-ins go through a connection of their own, as another process's would.
    auto former = ServiceEngine::open(dataDir(), o, &error);
    ASSERT_TRUE(former) << error.localizedDescription.toStdString();
    SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READONLY);
    const auto count = [&](const char* sql, const QString& userId) {
        SQLite::Statement q(db, sql);
        q.bind(1, userId.toStdString());
        return q.executeStep() ? q.getColumn(0).getInt() : 0;
    };

    int account = 0, stranger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString phone = QStringLiteral("139000001%1").arg(++account, 2, 10, QLatin1Char('0'));
        StoredRecord user;
        ASSERT_FALSE(service().createUserAsService(phone, "old1234", phone, &user));
        const QString device = c.knownDevice ? QStringLiteral("former-phone") : QStringLiteral("former-laptop");
        SessionResult session;
        if (c.knownDevice) {
            ASSERT_FALSE(former->logIn(phone, "old1234", &session, device));
        }
        const auto reset = [&] {
            ASSERT_FALSE(service().requestPasswordReset(phone, "owner-phone"));
            ASSERT_FALSE(service().resetPassword(lastCode(phone), "new1234", phone, "owner-phone"));
        };
        if (c.reset == Reset::BeforeTheClaim) reset();
        duringComparison = [&] {
            if (c.reset == Reset::BetweenTheClaimAndTheSession) reset();
            for (int i = 0; i < 3; ++i) {
                SessionResult guess;
                EXPECT_EQ(service().logIn(phone, "wrong12", &guess, QStringLiteral("stranger-%1").arg(++stranger)).code,
                          Error::WrongPassword);
            }
        };
        session = {};
        EXPECT_EQ(former->logIn(phone, "old1234", &session, device).code, c.code);
        duringComparison = nullptr;
        EXPECT_EQ(session.sessionToken.isEmpty(), c.code != Error::None);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE user_id = ?", user.objectId), c.sessions);
        EXPECT_EQ(count("SELECT count FROM sign_in_failures WHERE user_id = ?", user.objectId), c.commonLane);
        // After a reset the account knows the phone that reset and nothing else.
        EXPECT_EQ(count("SELECT COUNT(*) FROM account_devices WHERE user_id = ?", user.objectId), 1);
        if (c.reset != Reset::None) {
            SessionResult renewed;
            EXPECT_FALSE(former->logIn(phone, "new1234", &renewed, "owner-phone")) << "the new password signs in";
        }
    }
}
