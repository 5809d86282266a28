// The checks both sign-in screens make before anything is sent, the backend's
// refusal, and the keyboard behaviour of both forms.
#include <QDateTime>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RNewLoginController.h"
#include "account/RRegisterCell.h"
#include "account/VARQLoginViewController.h"
#include "backend/Error.h"
#include "backend/ServiceEngine.h"
#include "backend/UserAccounts.h"
#include "shell/VARQNavigationController.h"
#include "support/Screenshot.h"
#include "ui/KeyboardService.h"
#include "ui/TableView.h"

using namespace accounttest;
using mirvale::RNewLoginController;
using mirvale::VARQLoginViewController;

namespace {

const QString kInvalidMobile = QStringLiteral("请输入正确的手机号码");
const QString kLengthRule = QStringLiteral("请输入规定长度密码");
const QString kEmptyPassword = QStringLiteral("请输入密码");
const QString kSent;  // the checks passed: the request went out

// One input: a name for SCOPED_TRACE, the phone and password typed in, and the caption expected
// right after the click.
struct Case {
    const char* name;
    const char* phone;
    const char* password;
    QString expected;
};

class SignInChecks : public AccountFixture {
protected:
    // Makes a new Screen the root of a fresh navigation stack on the window, so each call replaces
    // the screen shown before.
    template <typename Screen>
    Screen* show() {
        auto* screen = new Screen;
        window->setRootViewController(new mirvale::VARQNavigationController(screen));
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    // The two overloads type the same inputs into each screen's own fields, and the screen's type
    // picks the overload.
    void enter(RNewLoginController* screen, const Case& c) {
        screen->phoneNumberCell()->contentTextField()->setText(QString::fromUtf8(c.phone));
        screen->passwordCell()->contentTextField()->setText(QString::fromUtf8(c.password));
    }
    void enter(VARQLoginViewController* screen, const Case& c) {
        screen->userNameTextField()->setText(QString::fromUtf8(c.phone));
        screen->passwordTextField()->setText(QString::fromUtf8(c.password));
    }
    // The case entered and sent on the returning user's screen or the form.
    mirvale::VARQBaseViewController* signInOn(bool returning, const Case& input) {
        if (returning) {
            auto* s = show<VARQLoginViewController>();
            enter(s, input);
            s->loginButton()->click();
            return s;
        }
        auto* s = show<RNewLoginController>();
        enter(s, input);
        s->registerButton()->click();
        return s;
    }
    // Lets a request that went out come back, so it cannot touch the next case.
    void settle(QWidget* view) {
        // Waits until an overlay shows a details caption, meaning the request's answer has
        // arrived. It then advances two seconds, more than the 1.3 s the refusal tests allow for a
        // caption to clear.
        ASSERT_TRUE(waitUntil([&] {
            auto* hud = hudOn(view);
            return hud && !hud->detailsLabelText().isEmpty();
        }));
        time.advanceSeconds(2);
        QCoreApplication::processEvents();
    }
};

}  // namespace

// The form checks the number first: a bad number gives the number caption even with a
// one-character password, as in the "123"/"1" case. Passwords must then be 6 to 10 characters, so
// 5 and 11 fail while 6 and 10 are sent.
TEST_F(SignInChecks, FormScreenChecksNumberThenPasswordLength) {
    const Case cases[] = {
        {"empty number", "", "123456", kInvalidMobile},
        {"ten digits", "1380000000", "123456", kInvalidMobile},
        {"twelve digits", "138000000011", "123456", kInvalidMobile},
        {"second digit 2", "12800000001", "123456", kInvalidMobile},
        {"letters", "1380000000a", "123456", kInvalidMobile},
        {"number checked before password", "123", "1", kInvalidMobile},
        {"empty password", "13800000001", "", kLengthRule},
        {"five characters", "13800000001", "12345", kLengthRule},
        {"eleven characters", "13800000001", "12345678901", kLengthRule},
        {"six characters", "13800000001", "123456", kSent},
        {"ten characters", "13800000001", "1234567890", kSent},
    };
    auto* screen = show<RNewLoginController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter(screen, c);
        screen->registerButton()->click();
        // No overlay at all while the form's request runs.
        EXPECT_EQ(hudText(screen->view()), c.expected);
        if (c.expected == kSent) {
            EXPECT_EQ(hudOn(screen->view()), nullptr);
            settle(screen->view());
        } else {
            // The caption is still up at 0.9 s and gone by 1.4 s, which brackets its display time
            // around one second.
            time.advanceSeconds(0.9);
            EXPECT_EQ(hudText(screen->view()), c.expected) << "still shown before its second is up";
            time.advanceSeconds(0.5);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
        }
    }
    EXPECT_EQ(client()->currentUser(), nullptr);
}

// The number check matches the form, but the password only has to be non-empty, so 1, 5 and 11
// characters are all sent.
TEST_F(SignInChecks, ReturningScreenOnlyNeedsAPassword) {
    const Case cases[] = {
        {"empty number", "", "123456", kInvalidMobile},
        {"ten digits", "1380000000", "x", kInvalidMobile},
        {"empty password", "13800000001", "", kEmptyPassword},
        {"one character", "13800000001", "1", kSent},
        {"five characters", "13800000001", "12345", kSent},
        {"eleven characters", "13800000001", "12345678901", kSent},
    };
    auto* screen = show<VARQLoginViewController>();
    ASSERT_NE(screen->userNameTextField(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter(screen, c);
        screen->loginButton()->click();
        // Unlike the form, this screen shows an overlay in both outcomes, so it must exist before
        // the branch.
        auto* hud = hudOn(screen->view());
        ASSERT_NE(hud, nullptr);
        if (c.expected == kSent) {
            // A spinner without caption or auto-hide while the request runs.
            EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::Indeterminate);
            EXPECT_TRUE(hud->detailsLabelText().isEmpty());
            settle(screen->view());
        } else {
            EXPECT_EQ(hud->detailsLabelText(), c.expected);
            // 1.3 s is past the caption's time, so the overlay has gone.
            time.advanceSeconds(1.3);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
        }
    }
}

// Each refusal is tried on both screens. The expected caption is the backend's own
// localizedDescription for the code, so its wording is not fixed here.
TEST_F(SignInChecks, BackendRefusalShowsItsDescriptionForOneSecond) {
    struct Refusal {
        const char* name;
        const char* phone;
        backend::Error::Code code;
    } refusals[] = {
        {"wrong password", kApprovedPhone, backend::Error::WrongPassword},
        {"no such user", "13811112222", backend::Error::NoSuchUser},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        for (bool returning : {false, true}) {
            SCOPED_TRACE(returning ? "returning-user screen" : "form screen");
            const auto stateBefore = navigator().state();
            // wrong99 has 7 characters, inside the form's 6 to 10 range, so both screens pass
            // their local checks and send the request.
            mirvale::VARQBaseViewController* screen = signInOn(returning, Case{r.name, r.phone, "wrong99", {}});
            const QString expected = backend::Error::make(r.code).localizedDescription;
            ASSERT_FALSE(expected.isEmpty());
            ASSERT_TRUE(waitUntil([&] { return hudText(screen->view()) == expected; }))
                << qPrintable(hudText(screen->view()));
            EXPECT_EQ(client()->currentUser(), nullptr);
            // Still shown at 0.9 s and gone by 1.3 s. A refusal must also leave the navigator's
            // state unchanged.
            time.advanceSeconds(0.9);
            EXPECT_EQ(hudText(screen->view()), expected);
            time.advanceSeconds(0.4);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
            EXPECT_EQ(navigator().state(), stateBefore);
        }
    }
}

// A lane slowed by wrong passwords says to wait; a locked one, where waiting
// never helps, says to reset the password. The stranger's wrong passwords come
// from another device, so this app's sign-in counts in the same common lane.
TEST_F(SignInChecks, ASlowedOrLockedSignInSaysWhatHelps) {
    // One limit case: a phone pattern, how many wrong guesses the stranger makes first, and the
    // caption this app must then show.
    struct Limit {
        const char* name;
        const char* phone;
        int wrongPasswords;
        QString expected;
    } limits[] = {
        // 15 wrong: the next waits 32 s after the last, long past this test's sign-ins.
        {"delay", "1370007%1", 15, QStringLiteral("尝试次数过多，请稍后再试")},
        {"lock", "1370008%1", backend::UserAccounts::kFailuresBeforeLock,
         QStringLiteral("密码错误次数过多，账号已锁定，请通过忘记密码重设密码")},
    };
    // A new account each run: the service is the program's.
    static int run = 0;
    // run keeps phone numbers distinct across runs: arg fills %1 with run padded to four digits,
    // so run 3 turns 1370007%1 into 13700070003.
    ++run;
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.name);
        const QString phone = QString::fromUtf8(l.phone).arg(run, 4, 10, QLatin1Char('0'));
        {
            // The stranger's guesses on the service's clock, moved on as each wait allows.
            qint64 now = QDateTime::currentMSecsSinceEpoch();
            // A second engine on the same data directory, with a clock the lambda reads from now
            // by reference. Fast hashing keeps the loop of wrong guesses quick.
            backend::ServiceEngine::Options options{[&now] { return now; }, /*fastPasswordHashing=*/true};
            backend::Error error;
            auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, options, &error);
            ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
            ASSERT_FALSE(engine->createUserAsService(phone, QStringLiteral("right12"), phone, nullptr));
            for (int failures = 0; failures < l.wrongPasswords; ++failures) {
                // Before each guess the clock moves on by the delay the failures so far impose. No
                // guess is then refused for coming too soon, and each one counts as a wrong
                // password.
                now += backend::UserAccounts::delayAfterFailures(failures);
                backend::SessionResult session;
                ASSERT_EQ(engine->logIn(phone, QStringLiteral("wrong12"), &session, QStringLiteral("stranger")).code,
                          backend::Error::WrongPassword);
            }
        }
        for (bool returning : {false, true}) {
            SCOPED_TRACE(returning ? "returning-user screen" : "form screen");
            // The bytes are kept in number so constData stays valid for as long as signInOn reads
            // the Case.
            const QByteArray number = phone.toUtf8();
            mirvale::VARQBaseViewController* screen =
                signInOn(returning, Case{l.name, number.constData(), "right12", {}});
            ASSERT_TRUE(waitUntil([&] { return hudText(screen->view()) == l.expected; }))
                << qPrintable(hudText(screen->view()));
            EXPECT_EQ(client()->currentUser(), nullptr);
            // Only the form screen is captured, once per limit, named after the case.
            if (!returning) {
                ASSERT_FALSE(testsupport::saveScreenshot(window.get(), QStringLiteral("account_sign_in_") + l.name).isEmpty());
            }
            time.advanceSeconds(1.3);
            EXPECT_EQ(hudOn(screen->view()), nullptr);
        }
    }
}

TEST_F(SignInChecks, FormTablesShrinkAboveTheKeyboardAndGrowBack) {
    // Animations are made non-instant so the table height can be sampled mid-move. The keyboard
    // frame is 216 high at the bottom of a 375 by 667 screen.
    time.setAnimationsInstant(false);
    ui::KeyboardInfo info;
    info.endFrame = QRect(0, 667 - 216, 375, 216);
    for (bool returning : {false, true}) {
        SCOPED_TRACE(returning ? "returning-user screen" : "form screen");
        ui::TableView* table = nullptr;
        QWidget* view = nullptr;
        if (returning) {
            auto* s = show<VARQLoginViewController>();
            table = s->tableView();
            view = s->view();
        } else {
            auto* s = show<RNewLoginController>();
            table = s->tableView();
            view = s->view();
        }
        const int viewHeight = view->height();
        ASSERT_GT(viewHeight, 216);
        ui::KeyboardService::shared().injectWillShow(info);
        time.advanceSeconds(0.1);
        EXPECT_GT(table->height(), viewHeight - 216) << "still moving at 0.1 s of 0.25 s";
        time.advanceSeconds(0.2);
        // By 0.3 s the move has ended, and the table's height is the view's height less the
        // keyboard's 216.
        EXPECT_EQ(table->height(), viewHeight - 216);
        ui::KeyboardService::shared().injectWillHide(info);
        // After the hide, the table grows back to the full view height.
        time.advanceSeconds(0.3);
        EXPECT_EQ(table->height(), viewHeight);
    }
}

TEST_F(SignInChecks, FormRowsAndCodeButtonLook) {
    auto* screen = show<RNewLoginController>();
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    struct Row {
        mirvale::RRegisterCell* cell;
        const char* title;
        const char* placeholder;
        bool secure;
    } rows[] = {{screen->phoneNumberCell(), "手机号", "请输入手机号", false},
                {screen->passwordCell(), "密码", "请输入密码", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(r.cell->tipLabel()->text(), QString::fromUtf8(r.title));
        EXPECT_EQ(r.cell->contentTextField()->placeholderText(), QString::fromUtf8(r.placeholder));
        EXPECT_EQ(r.cell->contentTextField()->isSecureTextEntry(), r.secure);
        EXPECT_EQ(r.cell->verifyButton(), nullptr) << "the sign-in rows have no code button";
    }
    // Registration and reset keep the button: outlined brand blue, radius 5, shown.
    mirvale::RRegisterCell kept;
    // A standalone cell, sized and shown so that grab renders its button at real geometry.
    kept.resize(375, 45);
    kept.show();
    ASSERT_NE(kept.verifyButton(), nullptr);
    EXPECT_TRUE(kept.verifyButton()->isVisible());
    const QImage shot = kept.grab().toImage();
    const QRect frame = kept.verifyButton()->geometry();
    // One pixel on the button's top edge and one 3 px below it: the edge must be clearly bluer
    // than red, and the inside plain white.
    const QColor edge = shot.pixelColor(frame.center().x(), frame.top());
    const QColor inside = shot.pixelColor(frame.center().x(), frame.top() + 3);
    EXPECT_GT(edge.blue() - edge.red(), 60) << "a blue border along the top edge";
    EXPECT_EQ(inside, QColor(Qt::white)) << "no fill inside the outline";
}
