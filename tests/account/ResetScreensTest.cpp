// The two password-reset screens no screen opens: the first step of the
// two-step reset (number and code, "下一步") and the reset laid out on a
// scroll view, each with its checks, its code request and, for the latter, a
// reset against the service.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RGetVerifyCodeController.h"
#include "account/RRegisterCell.h"
#include "account/RRetrievePasswordController.h"
#include "account/VARQRetrieveViewController.h"
#include "backend/ServiceEngine.h"
#include "support/Screenshot.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace accounttest;
using mirvale::RGetVerifyCodeController;
using mirvale::VARQRetrieveViewController;

namespace {

QString resetButtonTitle(ui::Button* button) { return button->titleForState(ui::Button::State::Normal); }

class ResetScreens : public AccountFixture {
protected:
    // `screen` pushed over a root screen.
    template <typename Screen>
    Screen* push(Screen* screen) {
        root = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(root);
        window->setRootViewController(stack);
        stack->pushViewController(screen, false);
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    // The code-built reset presented in a stack of its own over a root screen.
    VARQRetrieveViewController* present() {
        root = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(root);
        window->setRootViewController(stack);
        auto* screen = new VARQRetrieveViewController;
        presented = new mirvale::VARQNavigationController(screen);
        root->presentViewController(presented, false);
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    static QStringList resetCodes(const QString& phone) {
        client()->waitForIdle();
        backend::ServiceEngine::Options options;
        options.readOnly = true;
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, options, &error);
        EXPECT_TRUE(engine) << qPrintable(error.localizedDescription);
        QList<backend::SmsMessage> messages;
        if (engine) {
            EXPECT_FALSE(engine->smsOutbox(phone, &messages));
        }
        QStringList codes;
        for (const auto& m : messages)
            if (m.purpose == QStringLiteral("reset")) codes << m.code;
        return codes;
    }
    static void addAccount(const QString& phone, const QString& password) {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        backend::StoredRecord user;
        ASSERT_FALSE(engine->createUserAsService(phone, password, phone, &user).isError());
    }
    backend::Error signIn(const QString& phone, const QString& password) {
        backend::Error result;
        bool done = false;
        client()->logInWithUsername(phone, password, [&](const backend::ObjectPtr&, const backend::Error& e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        client()->logOut();
        return result;
    }
    ::testing::AssertionResult shows(QWidget* view, const QString& text) {
        if (waitUntil([&] { return hudText(view) == text; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows \"" << hudText(view).toStdString() << "\"";
    }

    mirvale::VARQBaseViewController* root = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
    mirvale::VARQNavigationController* presented = nullptr;
};

}  // namespace

TEST_F(ResetScreens, FirstStepBuildsItsRowsAndChecksBeforeGoingOn) {
    auto* screen = push(new RGetVerifyCodeController);
    EXPECT_TRUE(screen->title().isEmpty());
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    ASSERT_NE(screen->phoneNumberCell(), nullptr);
    ASSERT_NE(screen->verifyCodeCell(), nullptr);
    EXPECT_EQ(screen->phoneNumberCell()->tipLabel()->text(), QStringLiteral("手机号"));
    EXPECT_EQ(screen->phoneNumberCell()->contentTextField()->placeholderText(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(screen->phoneNumberCell()->verifyButton(), nullptr);
    EXPECT_EQ(screen->verifyCodeCell()->tipLabel()->text(), QStringLiteral("验证码"));
    ASSERT_NE(screen->verifyCodeCell()->verifyButton(), nullptr);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath({0, 1}), screen->verifyCodeCell());
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_get_verify_code").isEmpty());

    struct Case {
        const char* name;
        const char* phone;
        const char* code;
        const char* expected;  // null: the reset screen opens
    } cases[] = {
        {"invalid number, good code", "1380000000", "123456", "请输入正确的手机号码"},
        {"invalid number, no code", "", "", "请输入正确的手机号码"},
        {"five-character code", "13800000001", "12345", "请输入正确的验证码"},
        {"seven-character code", "13800000001", "1234567", "请输入正确的验证码"},
        {"six characters", "13800000001", "12345a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->phoneNumberCell()->contentTextField()->setText(QString::fromUtf8(c.phone));
        screen->verifyCodeCell()->contentTextField()->setText(QString::fromUtf8(c.code));
        screen->navigationRightButtonAction(nullptr);
        QCoreApplication::processEvents();
        if (c.expected) {
            EXPECT_EQ(stack->topViewController(), screen);
            EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
            time.advanceSeconds(0.9);
            EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
            time.advanceSeconds(0.4);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
            continue;
        }
        auto* next = qobject_cast<mirvale::RRetrievePasswordController*>(stack->topViewController());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->verifyCode(), QStringLiteral("12345a"));
        next->view();
        EXPECT_TRUE(next->phoneNumberCell()->contentTextField()->text().isEmpty()) << "its rows start empty";
        EXPECT_TRUE(next->verifyCodeCell()->contentTextField()->text().isEmpty());
    }
}

TEST_F(ResetScreens, FirstStepAsksForTheResetCodeUnderASpinner) {
    const QString phone = QStringLiteral("13700000041");
    addAccount(phone, QStringLiteral("oldpass1"));
    auto* screen = push(new RGetVerifyCodeController);
    ui::Button* button = screen->verifyCodeCell()->verifyButton();

    // An invalid number sends nothing and starts no countdown.
    screen->phoneNumberCell()->contentTextField()->setText(QStringLiteral("1370000004"));
    button->click();
    EXPECT_EQ(hudText(screen->view()), QStringLiteral("请输入正确的手机号码"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("获取验证码"));
    time.advanceSeconds(1.5);

    screen->phoneNumberCell()->contentTextField()->setText(phone);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("60s"));
    ASSERT_NE(hudOn(screen->view()), nullptr);
    EXPECT_EQ(hudOn(screen->view())->mode(), ui::ProgressHud::Mode::Indeterminate);
    EXPECT_TRUE(screen->isRequestRunning());
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证码已发送")));
    EXPECT_FALSE(screen->isRequestRunning());
    EXPECT_EQ(resetCodes(phone).size(), 1) << "the password-reset code, for the account of this number";

    // A number without an account: the service's text, and the countdown runs on.
    auto* other = push(new RGetVerifyCodeController);
    ui::Button* otherButton = other->verifyCodeCell()->verifyButton();
    other->phoneNumberCell()->contentTextField()->setText(QStringLiteral("13700000049"));
    otherButton->click();
    ASSERT_TRUE(waitUntil([&] { return !other->isRequestRunning(); }));
    const QString refused = hudText(other->view());
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_NE(refused, QStringLiteral("验证码已发送"));
    EXPECT_TRUE(resetCodes(QStringLiteral("13700000049")).isEmpty());
    time.advanceSeconds(1.2);
    EXPECT_EQ(hudOn(other->view()), nullptr);
    EXPECT_FALSE(otherButton->isEnabled());
    EXPECT_TRUE(resetButtonTitle(otherButton).endsWith(QLatin1Char('s')));
}

TEST_F(ResetScreens, CodeBuiltResetChecksLooselyAndInOrder) {
    auto* screen = present();
    EXPECT_EQ(screen->title(), QStringLiteral("找回密码"));
    EXPECT_TRUE(screen->verifyCodeTextField()->isSecureTextEntry()) << "the code is hidden like the password";
    EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
    struct Case {
        const char* name;
        const char* phone;
        const char* password;
        const char* code;
        const char* expected;  // null: sent
    } cases[] = {
        {"everything empty", "", "", "", "请输入正确的手机号码"},
        {"ten characters", "1370000005", "x", "1", "请输入正确的手机号码"},
        {"twelve characters", "137000000512", "x", "1", "请输入正确的手机号码"},
        {"eleven of anything, no password", "abcdefghijk", "", "", "请输入密码"},
        {"no code", "13700000051", "x", "", "请输入验证码"},
        {"one character each", "13700000051", "x", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->phoneNumberTextField()->setText(QString::fromUtf8(c.phone));
        screen->passwordTextField()->setText(QString::fromUtf8(c.password));
        screen->verifyCodeTextField()->setText(QString::fromUtf8(c.code));
        screen->submitButton()->click();
        if (c.expected) {
            EXPECT_FALSE(screen->isRequestRunning());
            EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
            time.advanceSeconds(1.2);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
            continue;
        }
        // The service decides: it refuses the password, for two seconds; the
        // form keeps what was typed.
        EXPECT_TRUE(screen->isRequestRunning());
        screen->submitButton()->click();  // ignored while the reset runs
        const QString refused = backend::Error::make(backend::Error::PasswordTooShort).localizedDescription;
        ASSERT_TRUE(shows(screen->view(), refused));
        EXPECT_FALSE(screen->isRequestRunning());
        time.advanceSeconds(1.9);
        EXPECT_EQ(hudText(screen->view()), refused);
        time.advanceSeconds(0.3);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
        EXPECT_EQ(screen->phoneNumberTextField()->text(), QStringLiteral("13700000051"));
        EXPECT_EQ(screen->passwordTextField()->text(), QStringLiteral("x"));
        EXPECT_EQ(screen->verifyCodeTextField()->text(), QStringLiteral("1"));
        EXPECT_EQ(root->presentedViewController(), presented);
    }
}

TEST_F(ResetScreens, CodeBuiltResetLaysItsRowsOutWithoutOverlap) {
    auto* screen = present();
    window->resize(375, 667);
    QCoreApplication::processEvents();
    const QRect button = screen->verifyCodeButton()->geometry();
    EXPECT_EQ(button, QRect(375 - 100, 41, 100, 40));
    EXPECT_LE(screen->verifyCodeTextField()->geometry().right(), button.left() - 10);
    const int column = screen->phoneNumberTextField()->x();
    EXPECT_EQ(screen->verifyCodeTextField()->x(), column);
    EXPECT_EQ(screen->passwordTextField()->x(), column);
    EXPECT_EQ(screen->passwordTextField()->geometry().right(), 375 - 15 - 1);
    const QRect submit = screen->submitButton()->geometry();
    EXPECT_EQ(submit.top(), 15 + 120 + 20);
    EXPECT_EQ(submit.left(), 375 - 1 - submit.right()) << "centred";
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_retrieve_code_built").isEmpty());
}

TEST_F(ResetScreens, CodeBuiltResetCountsDownUntilLeftAndResetsAgainstTheService) {
    const QString phone = QStringLiteral("13700000061");
    addAccount(phone, QStringLiteral("oldpass1"));
    auto* screen = present();
    ui::Button* button = screen->verifyCodeButton();
    screen->phoneNumberTextField()->setText(QStringLiteral("1370000006"));
    button->click();
    EXPECT_EQ(hudText(screen->view()), QStringLiteral("请输入正确的手机号码"));
    EXPECT_TRUE(button->isEnabled());
    time.advanceSeconds(1.5);

    screen->phoneNumberTextField()->setText(phone);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("60s"));
    EXPECT_EQ(hudOn(screen->view()), nullptr) << "no spinner while the code is asked for";
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证码已发送")));
    time.advanceSeconds(3);
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("57s"));

    // Leaving the screen ends the countdown; back here, the code can be asked again.
    auto* over = new mirvale::VARQBaseViewController;
    presented->pushViewController(over, false);
    presented->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("获取验证码"));
    time.advanceSeconds(2);
    EXPECT_EQ(resetButtonTitle(button), QStringLiteral("获取验证码")) << "the timer stopped";

    const QStringList codes = resetCodes(phone);
    ASSERT_EQ(codes.size(), 1);
    // A new client, as after a restart: the number in its row names the account.
    ASSERT_EQ(SharedService::instance().use(), QString());
    screen->verifyCodeTextField()->setText(codes.first());
    screen->passwordTextField()->setText(QStringLiteral("newpass12"));
    screen->submitButton()->click();
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("重置密码成功")));
    EXPECT_EQ(root->presentedViewController(), presented);
    time.advanceSeconds(1.5);
    ASSERT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }))
        << "the stack it was presented in is closed";

    EXPECT_EQ(signIn(phone, QStringLiteral("oldpass1")).code, backend::Error::WrongPassword);
    EXPECT_FALSE(signIn(phone, QStringLiteral("newpass12")).isError());
}

