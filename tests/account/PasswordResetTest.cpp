// Password reset: the checks before anything is sent, the links that open it,
// and a reset against the service after which only the new password works.
#include <QDateTime>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RNewLoginController.h"
#include "account/RRegisterCell.h"
#include "account/RRetrievePasswordController.h"
#include "account/VARQLoginViewController.h"
#include "account/VARQRegistryViewController.h"
#include "backend/ServiceEngine.h"
#include "backend/UserAccounts.h"
#include "support/Screenshot.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace accounttest;
using mirvale::RRetrievePasswordController;

namespace {

class PasswordReset : public AccountFixture {
protected:
    // The reset screen pushed over a root screen, as the sign-in links push it.
    RRetrievePasswordController* show() {
        // The reset screen is pushed over a plain root without animation, so it is on top at once.
        // Tests later wait for the stack to pop back to this root.
        root = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(root);
        window->setRootViewController(stack);
        auto* screen = new RRetrievePasswordController;
        stack->pushViewController(screen, false);
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    static void fill(RRetrievePasswordController* s, const QString& phone, const QString& code,
                     const QString& password) {
        // Only the text is set here; nothing is checked until navigationRightButtonAction runs.
        s->phoneNumberCell()->contentTextField()->setText(phone);
        s->verifyCodeCell()->contentTextField()->setText(code);
        s->passwordCell()->contentTextField()->setText(password);
    }
    static backend::ServiceEngine::Options engineOptions(bool readOnly) {
        backend::ServiceEngine::Options options;
        options.readOnly = readOnly;
        return options;
    }
    QStringList resetCodes(const QString& phone) {
        // Waiting for the client to go idle lets pending requests reach the service before its
        // data is read.
        client()->waitForIdle();
        backend::Error error;
        // The service's data directory is opened read-only here, so reading the outbox cannot
        // change what the app sees.
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, engineOptions(true), &error);
        EXPECT_TRUE(engine) << qPrintable(error.localizedDescription);
        QList<backend::SmsMessage> messages;
        if (engine) {
            // A false return is success for smsOutbox. Only messages with purpose "reset" are
            // kept, so sign-up codes for the same number are ignored.
            EXPECT_FALSE(engine->smsOutbox(phone, &messages));
        }
        QStringList codes;
        for (const auto& m : messages)
            if (m.purpose == QStringLiteral("reset")) codes << m.code;
        return codes;
    }
    // Signs in and out again; the sign-in's error.
    backend::Error signIn(const QString& phone, const QString& password) {
        backend::Error result;
        bool done = false;
        client()->logInWithUsername(phone, password, [&](const backend::ObjectPtr&, const backend::Error& e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        // The client signs out after each attempt, so the next call starts from a signed-out
        // state.
        client()->logOut();
        return result;
    }
    ::testing::AssertionResult shows(QWidget* view, const QString& text) {
        // The check polls until the overlay shows the text. On failure it reports what was
        // actually shown, which makes mismatched wording easy to read.
        if (waitUntil([&] { return hudText(view) == text; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows \"" << hudText(view).toStdString() << "\"";
    }

    mirvale::VARQBaseViewController* root = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace

TEST_F(PasswordReset, ChecksShowTheirTextAndAnyFullCodeIsSent) {
    struct Case {
        const char* name;
        const char* phone;
        const char* code;
        const char* password;
        // The order of the cases shows the order of the checks: the phone (exactly 11 digits)
        // first, then a 6-character code, then a 6–10 character password. Empty code and password
        // report the code message.
        const char* expected;  // null: sent
    } cases[] = {
        {"empty number", "", "123456", "123456", "请输入正确的手机号码"},
        {"ten digits", "1370000000", "123456", "123456", "请输入正确的手机号码"},
        {"five-character code", "13700000030", "12345", "123456", "请输入正确的验证码"},
        {"seven-character code", "13700000030", "1234567", "123456", "请输入正确的验证码"},
        {"code before password", "13700000030", "", "", "请输入正确的验证码"},
        {"five-character password", "13700000030", "123456", "12345", "请输入规定长度密码"},
        {"eleven-character password", "13700000030", "123456", "12345678901", "请输入规定长度密码"},
        {"six-character password", "13700000030", "123456", "123456", nullptr},
        {"ten-character password", "13700000030", "abcdef", "1234567890", nullptr},
    };
    auto* screen = show();
    EXPECT_EQ(screen->title(), QStringLiteral("找回密码"));
    // This is the text the service's wrong-or-expired error gives, compared with the overlay.
    const QString refused = backend::Error::make(backend::Error::CodeWrongOrExpired).localizedDescription;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(screen, QString::fromUtf8(c.phone), QString::fromUtf8(c.code), QString::fromUtf8(c.password));
        screen->navigationRightButtonAction(nullptr);
        if (c.expected) {
            EXPECT_FALSE(screen->isRequestRunning());
            EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
            // A local check's message is still up at 0.9 s and gone by 1.3 s. No request is
            // started for it.
            time.advanceSeconds(0.9);
            EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
            time.advanceSeconds(0.4);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
            continue;
        }
        // No code was asked for on this screen: the service refuses it, for two seconds.
        EXPECT_TRUE(screen->isRequestRunning());
        ASSERT_NE(hudOn(screen->view()), nullptr);
        EXPECT_EQ(hudOn(screen->view())->mode(), ui::ProgressHud::Mode::Indeterminate);
        ASSERT_TRUE(shows(screen->view(), refused));
        EXPECT_FALSE(screen->isRequestRunning());
        // The service's refusal stays up longer: still shown at 1.9 s and gone by 2.3 s.
        time.advanceSeconds(1.9);
        EXPECT_EQ(hudText(screen->view()), refused);
        time.advanceSeconds(0.4);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
        EXPECT_EQ(stack->topViewController(), screen) << "the screen stays for another try";
    }
    // No code was requested in any case, so the outbox holds no reset code for this number.
    EXPECT_TRUE(resetCodes(QStringLiteral("13700000030")).isEmpty());

    // Rows: the code button only on the code row, the new password hidden.
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    // Of the three rows, only the code row has the send-code button.
    EXPECT_EQ(screen->phoneNumberCell()->verifyButton(), nullptr);
    EXPECT_NE(screen->verifyCodeCell()->verifyButton(), nullptr);
    EXPECT_EQ(screen->passwordCell()->verifyButton(), nullptr);
    EXPECT_EQ(screen->passwordCell()->tipLabel()->text(), QStringLiteral("新密码"));
    EXPECT_EQ(screen->passwordCell()->contentTextField()->placeholderText(), QStringLiteral("请设置6-10字符密码"));
    EXPECT_TRUE(screen->passwordCell()->contentTextField()->isSecureTextEntry());
}

TEST_F(PasswordReset, BothSignInLinksOpenIt) {
    auto* form = new mirvale::RNewLoginController;
    auto* formStack = new mirvale::VARQNavigationController(form);
    window->setRootViewController(formStack);
    form->view();
    form->loginButton()->click();
    EXPECT_NE(qobject_cast<RRetrievePasswordController*>(formStack->topViewController()), nullptr);

    auto* returning = new mirvale::VARQLoginViewController;
    auto* returningStack = new mirvale::VARQNavigationController(returning);
    window->setRootViewController(returningStack);
    returning->view();
    returning->passwordButton()->click();
    EXPECT_NE(qobject_cast<RRetrievePasswordController*>(returningStack->topViewController()), nullptr);
}

TEST_F(PasswordReset, ResetWithTheTextedCodeReplacesThePasswordAndGoesBack) {
    const QString phone = QStringLiteral("13700000031");
    {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, engineOptions(false), &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        backend::StoredRecord user;
        // Each reset test creates its own user on a number used by no other test, with a known old
        // password.
        ASSERT_FALSE(engine->createUserAsService(phone, QStringLiteral("oldpass1"), phone, &user).isError());
    }
    auto* screen = show();
    screen->phoneNumberCell()->contentTextField()->setText(phone);
    ui::Button* button = screen->verifyCodeCell()->verifyButton();
    // Tapping the code button disables it and starts a countdown titled 60s. No overlay blocks the
    // screen during the request; only the sent message appears.
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(ui::Button::State::Normal), QStringLiteral("60s"));
    EXPECT_EQ(hudOn(screen->view()), nullptr) << "no overlay while the code is requested";
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证码已发送")));
    const QStringList codes = resetCodes(phone);
    ASSERT_EQ(codes.size(), 1);
    // Waiting 1.5 s clears the sent message, so the next shows() sees the reset's own text.
    time.advanceSeconds(1.5);

    fill(screen, phone, codes.first(), QStringLiteral("newpass12"));
    screen->navigationRightButtonAction(nullptr);
    // A second tap while the reset is running starts nothing, so only one success is shown.
    screen->navigationRightButtonAction(nullptr);  // ignored while the reset runs
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("重置密码成功")));
    EXPECT_EQ(stack->topViewController(), screen);
    // The success message stays briefly; after 1.5 s the screen pops back to the root.
    time.advanceSeconds(1.5);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == root; }));

    // The old password must now fail with WrongPassword and the new one must succeed, proving the
    // service stored the change.
    EXPECT_EQ(signIn(phone, QStringLiteral("oldpass1")).code, backend::Error::WrongPassword);
    EXPECT_FALSE(signIn(phone, QStringLiteral("newpass12")).isError());
}

TEST_F(PasswordReset, ACodeTextedBeforeARestartResetsWithTheNumberInItsRow) {
    const QString phone = QStringLiteral("13700000032");
    {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, engineOptions(false), &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        backend::StoredRecord user;
        ASSERT_FALSE(engine->createUserAsService(phone, QStringLiteral("oldpass1"), phone, &user).isError());
    }
    auto* asked = show();
    asked->phoneNumberCell()->contentTextField()->setText(phone);
    asked->verifyCodeCell()->verifyButton()->click();
    ASSERT_TRUE(shows(asked->view(), QStringLiteral("验证码已发送")));
    const QStringList codes = resetCodes(phone);
    ASSERT_EQ(codes.size(), 1);

    // The app starts again: a new client, a new reset screen, the code button left alone.
    ASSERT_EQ(SharedService::instance().use(), QString());
    auto* screen = show();
    fill(screen, phone, codes.first(), QStringLiteral("newpass12"));
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("重置密码成功")));
    EXPECT_EQ(signIn(phone, QStringLiteral("oldpass1")).code, backend::Error::WrongPassword);
    EXPECT_FALSE(signIn(phone, QStringLiteral("newpass12")).isError());
}

// A number whose day's codes are spent says when the next can come, on both
// screens that ask for codes: 找回密码 (a number with an account, which the
// operator can also open) and 注册 (a number without one).
TEST_F(PasswordReset, SpentCodesSayWhenTheNextCanComeOnResetAndSignUp) {
    // A new number each run: the service is the program's.
    static int run = 0;
    // The static counter gives each run within the process its own number. For example, reset on
    // run 1 gives "137001" + "1" + "0001" = 13700110001, eleven digits.
    ++run;
    struct Screen {
        const char* name;
        bool reset;
        const char* words;  // %1: the date and minute
    } screens[] = {
        {"找回密码", true, "该手机号今日验证码已达上限，请于%1后再试，或联系客服解锁账号"},
        {"注册", false, "该手机号今日验证码已达上限，请于%1后再试"},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        const QString phone = QStringLiteral("137001%1%2").arg(s.reset ? 1 : 2).arg(run, 4, 10, QLatin1Char('0'));
        // A stranger's day of codes from ten devices, a minute apart, the first on a whole minute half an hour ago.
        const qint64 minute = 60 * 1000;
        // first is now, rounded down to a whole minute, minus 30 minutes, so the expected time
        // below has no seconds to lose in formatting.
        const qint64 first = QDateTime::currentMSecsSinceEpoch() / minute * minute - 30 * minute;
        {
            qint64 now = first;
            // The clock is the lambda, so each request is stamped with the test's own now. Fast
            // hashing keeps user creation quick.
            backend::ServiceEngine::Options options{[&now] { return now; }, /*fastPasswordHashing=*/true};
            backend::Error error;
            auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, options, &error);
            ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
            if (s.reset) {
                ASSERT_FALSE(engine->createUserAsService(phone, QStringLiteral("oldpass1"), phone, nullptr));
            }
            // Each request comes from a different device, and the clock advances by kResendGapMs
            // between them, so the resend gap blocks none of them and the day's limit is reached
            // exactly.
            for (int i = 0; i < backend::UserAccounts::kMaximumCodesPerDay; ++i) {
                const QString device = QStringLiteral("stranger-%1").arg(i);
                ASSERT_FALSE(s.reset ? engine->requestPasswordReset(phone, device) : engine->requestSmsCode(phone, device));
                now += backend::UserAccounts::kResendGapMs;
            }
        }
        // The next code is allowed one kDayMs after the first request. It is formatted to the
        // minute, which is exact because first is on a whole minute.
        const QString expected = QString::fromUtf8(s.words).arg(
            QDateTime::fromMSecsSinceEpoch(first + backend::UserAccounts::kDayMs).toString(QStringLiteral("M月d日 HH:mm")));
        mirvale::VARQBaseViewController* screen = nullptr;
        ui::Button* button = nullptr;
        if (s.reset) {
            auto* reset = show();
            reset->phoneNumberCell()->contentTextField()->setText(phone);
            button = reset->verifyCodeCell()->verifyButton();
            screen = reset;
        } else {
            auto* signUp = new mirvale::VARQRegistryViewController;
            signUp->setNotShowLogin(true);
            // The sign-up screen is the root of its own stack, not pushed over another screen.
            window->setRootViewController(new mirvale::VARQNavigationController(signUp));
            signUp->view();
            QCoreApplication::processEvents();
            signUp->phoneNumberCell()->contentTextField()->setText(phone);
            button = signUp->verifyCodeCell()->verifyButton();
            screen = signUp;
        }
        ASSERT_NE(button, nullptr);
        button->click();
        // The limit is reported when the code button is tapped, before any code is sent.
        ASSERT_TRUE(shows(screen->view(), expected));
        ASSERT_FALSE(testsupport::saveScreenshot(window.get(), QStringLiteral("account_codes_spent_%1").arg(s.reset ? "reset" : "sign_up"))
                         .isEmpty());
        if (s.reset) {
            // The outbox still holds only the kMaximumCodesPerDay codes sent above, so the tap
            // sent nothing.
            EXPECT_EQ(resetCodes(phone).size(), backend::UserAccounts::kMaximumCodesPerDay) << "nothing more was sent";
        }
        // The message is cleared before the next screen's case begins.
        time.advanceSeconds(1.5);
    }
}
