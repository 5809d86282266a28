// Registration: the form's checks, the code button's countdown, and the whole
// chain against the service, including an account whose record save failed.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>

#include "AccountFixture.h"
#include "account/RCheckStatusController.h"
#include "account/RInfoSelectListController.h"
#include "account/RIntroduceController.h"
#include "account/RPersonalInfomationController.h"
#include "account/RRegisterCell.h"
#include "account/VARQLoginViewController.h"
#include "account/VARQRegistryViewController.h"
#include "backend/AccessRules.h"
#include "backend/Object.h"
#include "backend/ServiceEngine.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/AppDelegate.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace accounttest;
using mirvale::VARQRegistryViewController;

namespace {

const QString kVerifyTitle = QStringLiteral("获取验证码");

QString titleOf(ui::Button* button) { return button->titleForState(ui::Button::State::Normal); }

class Registration : public AccountFixture {
protected:
    VARQRegistryViewController* show() {
        auto* screen = new VARQRegistryViewController;
        screen->setNotShowLogin(true);
        stack = new mirvale::VARQNavigationController(screen);
        window->setRootViewController(stack);
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    static void fill(VARQRegistryViewController* s, const QString& phone, const QString& code,
                     const QString& name, const QString& password) {
        s->phoneNumberCell()->contentTextField()->setText(phone);
        s->verifyCodeCell()->contentTextField()->setText(code);
        s->nameCell()->contentTextField()->setText(name);
        s->passwordCell()->contentTextField()->setText(password);
    }
    // The codes the service's SMS gateway sent to `phone`, oldest first.
    QStringList smsCodes(const QString& phone) {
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
        for (const auto& m : messages) codes << m.code;
        return codes;
    }
    // Waits for the text overlay on the screen.
    ::testing::AssertionResult shows(QWidget* view, const QString& text) {
        if (waitUntil([&] { return hudText(view) == text; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows \"" << hudText(view).toStdString() << "\"";
    }

    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace

TEST_F(Registration, ChecksShowTheirTextForOneSecondAndSendNothing) {
    struct Case {
        const char* name;
        const char* phone;
        const char* code;
        const char* realName;
        bool department;
        const char* password;
        const char* expected;
    } cases[] = {
        {"empty number", "", "123456", "王医生", true, "123456", "请输入正确的手机号码"},
        {"ten digits", "1370000000", "123456", "王医生", true, "123456", "请输入正确的手机号码"},
        {"number before everything", "12", "", "", false, "", "请输入正确的手机号码"},
        {"five-character code", "13700000001", "12345", "王医生", true, "123456", "请输入正确的验证码"},
        {"seven-character code", "13700000001", "1234567", "王医生", true, "123456", "请输入正确的验证码"},
        {"code before name", "13700000001", "", "", false, "", "请输入正确的验证码"},
        {"empty name", "13700000001", "123456", "", true, "123456", "请输入真实姓名"},
        {"no department", "13700000001", "123456", "王医生", false, "123456", "请选择科室"},
        {"five-character password", "13700000001", "123456", "王医生", true, "12345", "请输入规定长度密码"},
        {"eleven-character password", "13700000001", "123456", "王医生", true, "12345678901",
         "请输入规定长度密码"},
    };
    auto* screen = show();
    auto department = backend::Object::objectWithClassName(QStringLiteral("GeneralDepartment"));
    department->setObject(QStringLiteral("内科"), QStringLiteral("name"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(screen, QString::fromUtf8(c.phone), QString::fromUtf8(c.code), QString::fromUtf8(c.realName),
             QString::fromUtf8(c.password));
        screen->setDepartment(c.department ? department : backend::ObjectPtr());
        screen->registerButton()->click();
        EXPECT_FALSE(screen->isRequestRunning());
        EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected));
        time.advanceSeconds(0.9);
        EXPECT_EQ(hudText(screen->view()), QString::fromUtf8(c.expected)) << "still shown before its second is up";
        time.advanceSeconds(0.4);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
    }
    EXPECT_EQ(client()->currentUser(), nullptr);

    // Six and ten characters pass; the code is then verified (and refused).
    for (const char* password : {"123456", "1234567890"}) {
        SCOPED_TRACE(password);
        fill(screen, QStringLiteral("13700000002"), QStringLiteral("123456"), QStringLiteral("王医生"),
             QString::fromUtf8(password));
        screen->setDepartment(department);
        screen->registerButton()->click();
        EXPECT_TRUE(screen->isRequestRunning());
        auto* hud = hudOn(screen->view());
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::Indeterminate);
        const QString refused = backend::Error::make(backend::Error::CodeWrongOrExpired).localizedDescription;
        ASSERT_TRUE(shows(screen->view(), refused));
        EXPECT_FALSE(screen->isRequestRunning());
        time.advanceSeconds(1.9);
        EXPECT_EQ(hudText(screen->view()), refused) << "a backend failure shows for two seconds";
        time.advanceSeconds(0.4);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
    }
    EXPECT_EQ(client()->currentUser(), nullptr);
    EXPECT_TRUE(smsCodes(QStringLiteral("13700000002")).isEmpty());

    // The code button checks the number first and then does not count down.
    screen->phoneNumberCell()->contentTextField()->setText(QStringLiteral("1370000"));
    screen->verifyCodeCell()->verifyButton()->click();
    EXPECT_EQ(hudText(screen->view()), QStringLiteral("请输入正确的手机号码"));
    EXPECT_TRUE(screen->verifyCodeCell()->verifyButton()->isEnabled());
    EXPECT_EQ(titleOf(screen->verifyCodeCell()->verifyButton()), kVerifyTitle);
    EXPECT_TRUE(smsCodes(QStringLiteral("1370000")).isEmpty());
}

TEST_F(Registration, FormRowsAndFooter) {
    auto* screen = show();
    EXPECT_EQ(screen->title(), QStringLiteral("注册"));
    struct Row {
        mirvale::RRegisterCell* cell;
        const char* title;
        const char* placeholder;
        bool codeButton;
        bool secure;
        ui::TableViewCell::Accessory accessory;
    } rows[] = {
        {screen->phoneNumberCell(), "手机号", "请输入手机号", false, false, ui::TableViewCell::Accessory::None},
        {screen->verifyCodeCell(), "验证码", "请输入验证码", true, false, ui::TableViewCell::Accessory::None},
        {screen->nameCell(), "真实姓名", "请输入真实姓名", false, false, ui::TableViewCell::Accessory::None},
        {screen->departmentCell(), "选择科室", "请选择科室", false, false,
         ui::TableViewCell::Accessory::DisclosureIndicator},
        {screen->passwordCell(), "密码", "请设置6-10位密码", false, true, ui::TableViewCell::Accessory::None},
    };
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.title);
        EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)), r.cell);
        EXPECT_EQ(r.cell->tipLabel()->text(), QString::fromUtf8(r.title));
        EXPECT_EQ(r.cell->contentTextField()->placeholderText(), QString::fromUtf8(r.placeholder));
        EXPECT_EQ(r.cell->verifyButton() != nullptr, r.codeButton);
        EXPECT_EQ(r.cell->contentTextField()->isSecureTextEntry(), r.secure);
        EXPECT_EQ(r.cell->accessoryType(), r.accessory);
    }
    EXPECT_TRUE(screen->verifyCodeCell()->verifyButton()->isVisible());
    // The department cannot be typed into.
    auto* department = screen->departmentCell()->contentTextField();
    EXPECT_TRUE(department->isReadOnly());
    EXPECT_EQ(department->focusPolicy(), Qt::NoFocus);
    // No link on the footer when told so.
    EXPECT_TRUE(screen->registerButton()->isVisible());
    EXPECT_EQ(screen->sectionFooterView()->findChildren<ui::Button*>().size(), 1);
}

TEST_F(Registration, CountdownRunsSixtyOneTicksAndOutlivesAFailedRequest) {
    auto* screen = show();
    ui::Button* button = screen->verifyCodeCell()->verifyButton();
    const QString phone = QStringLiteral("13700000010");
    screen->phoneNumberCell()->contentTextField()->setText(phone);
    button->click();
    QStringList shown{titleOf(button)};
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证码已发送")));
    for (int second = 1; second <= 60; ++second) {
        EXPECT_FALSE(button->isEnabled()) << "at " << second - 1 << " s";
        time.advanceSeconds(1);
        shown << titleOf(button);
    }
    QStringList expected;
    for (int n = 60; n >= 1; --n) expected << QStringLiteral("%1s").arg(n);
    expected << kVerifyTitle;
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(smsCodes(phone).size(), 1);

    // The service refuses a second code so soon (its own clock): the error
    // shows and the countdown runs its 60 s all the same.
    button->click();
    EXPECT_EQ(titleOf(button), QStringLiteral("60s"));
    ASSERT_TRUE(shows(screen->view(), backend::Error::make(backend::Error::SendTooOften).localizedDescription));
    time.advanceSeconds(30);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(titleOf(button), QStringLiteral("30s"));
    time.advanceSeconds(30);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(titleOf(button), kVerifyTitle);
    EXPECT_EQ(smsCodes(phone).size(), 1);
}

// A number that already has an account gets no code: the screen says, as a
// sign-up with that number would, that the name is taken.
TEST_F(Registration, ACodeForANumberWithAnAccountShowsTheNameTaken) {
    auto* screen = show();
    ui::Button* button = screen->verifyCodeCell()->verifyButton();
    const QString phone = QString::fromUtf8(kApprovedPhone);
    const qsizetype sent = smsCodes(phone).size();
    screen->phoneNumberCell()->contentTextField()->setText(phone);
    button->click();
    const QString taken = QStringLiteral("用户名已被占用");
    ASSERT_TRUE(shows(screen->view(), taken));
    EXPECT_EQ(backend::Error::make(backend::Error::UsernameTaken).localizedDescription, taken);
    time.advanceSeconds(0.9);
    EXPECT_EQ(hudText(screen->view()), taken);
    EXPECT_FALSE(button->isEnabled()) << "the countdown runs as after any request";
    time.advanceSeconds(0.4);
    EXPECT_EQ(hudOn(screen->view()), nullptr);
    EXPECT_EQ(smsCodes(phone).size(), sent);
}

TEST_F(Registration, ButtonsThatOpenRegistration) {
    auto* intro = new mirvale::RIntroduceController;
    auto* introStack = new mirvale::VARQNavigationController(intro);
    window->setRootViewController(introStack);
    intro->view();
    intro->clickEnterButton();
    auto* fromIntro = qobject_cast<VARQRegistryViewController*>(introStack->topViewController());
    ASSERT_NE(fromIntro, nullptr);
    EXPECT_TRUE(fromIntro->loginStyle());
    fromIntro->view();
    // The link centred, its top 40 points above the bottom of the footer area.
    const QSize screenSize = ui::Screen::logicalSize();
    const QRect link = fromIntro->loginButton()->geometry();
    EXPECT_EQ(link.left() + link.width() / 2, screenSize.width() / 2);
    EXPECT_EQ(link.top(), screenSize.height() - ui::NavigationBar::kHeight - 225 - 40);
    EXPECT_EQ(titleOf(fromIntro->loginButton()), QStringLiteral("已有账号？  "));

    auto* login = new mirvale::VARQLoginViewController;
    auto* loginStack = new mirvale::VARQNavigationController(login);
    window->setRootViewController(loginStack);
    login->view();
    login->navigationRightButtonAction(nullptr);
    auto* fromLogin = qobject_cast<VARQRegistryViewController*>(loginStack->topViewController());
    ASSERT_NE(fromLogin, nullptr);
    EXPECT_TRUE(fromLogin->notShowLogin());
}

TEST_F(Registration, ChainSignsUpOnceAndRetriesOnlyTheRecordSave) {
    auto* screen = show();
    QSignalSpy registered(screen, &VARQRegistryViewController::registered);
    const QString phone = QStringLiteral("13700000020");

    // The department comes from the list, name and record together.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(3, 0));
    auto* list = qobject_cast<mirvale::RInfoSelectListController*>(stack->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() > 0; }));
    const QString picked = list->rowText(0);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
    time.advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == screen; }));
    ASSERT_NE(screen->department(), nullptr);
    EXPECT_EQ(screen->departmentCell()->contentTextField()->text(), picked);

    screen->phoneNumberCell()->contentTextField()->setText(phone);
    screen->verifyCodeCell()->verifyButton()->click();
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证码已发送")));
    const QStringList codes = smsCodes(phone);
    ASSERT_EQ(codes.size(), 1);
    const QString wrong = codes.first() == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");

    // A wrong code: its error for two seconds, nothing created.
    fill(screen, phone, wrong, QStringLiteral("李明"), QStringLiteral("secret1"));
    screen->registerButton()->click();
    ASSERT_TRUE(shows(screen->view(), backend::Error::make(backend::Error::CodeWrongOrExpired).localizedDescription));
    EXPECT_EQ(client()->currentUser(), nullptr);
    time.advanceSeconds(2.5);

    // The right code, but the service refuses the doctor's record (counting
    // the saves that reach it).
    auto recordSaves = std::make_shared<std::atomic<int>>(0);
    auto refusing = std::make_shared<backend::AccessRuleTable>(*mirvale::RecordAccessRules::table());
    refusing->classes[QStringLiteral("DoctorInformation")].save =
        [recordSaves](const backend::RuleContext&, const backend::SaveOp&, const std::optional<backend::StoredRecord>&,
                      const QString&) {
            ++*recordSaves;
            return backend::Error::make(backend::Error::Forbidden);
        };
    backend::AccessRules::setDefaultTable(refusing);
    fill(screen, phone, codes.first(), QStringLiteral("李明"), QStringLiteral("secret1"));
    screen->registerButton()->click();
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("验证成功")));
    // A second press while the chain runs sends nothing: a second
    // verification of the spent code would come back refused, replace the
    // message and end the request before the sign-up.
    screen->registerButton()->click();
    client()->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isRequestRunning());
    EXPECT_EQ(hudText(screen->view()), QStringLiteral("验证成功"));
    time.advanceSeconds(1.1);
    const QString refused = backend::Error::make(backend::Error::Forbidden).localizedDescription;
    ASSERT_TRUE(shows(screen->view(), refused));
    EXPECT_EQ(recordSaves->load(), 1);
    ASSERT_NE(client()->currentUser(), nullptr);
    const QString userId = client()->currentUser()->objectId();
    EXPECT_EQ(client()->currentUser()->objectForKey(QStringLiteral("username")).toString(), phone);
    EXPECT_EQ(mirvale::VARQAPPContext::sharedAppContext().currentUserInformation(), nullptr);
    EXPECT_TRUE(registered.isEmpty());
    time.advanceSeconds(2.5);

    // The next press saves the record alone: no second sign-up (which the
    // service would refuse for the taken number) and no second code.
    mirvale::RecordAccessRules::install();
    screen->registerButton()->click();
    ASSERT_TRUE(shows(screen->view(), QStringLiteral("登录成功")));
    EXPECT_EQ(registered.size(), 1);
    EXPECT_EQ(client()->currentUser()->objectId(), userId);
    EXPECT_EQ(smsCodes(phone).size(), 1);

    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    ASSERT_NE(context.currentUserInformation(), nullptr);
    EXPECT_EQ(context.currentUser()->objectId(), userId);
    EXPECT_EQ(ui::Preferences::standard().stringForKey(QString::fromUtf8(mirvale::AppDelegate::kAppLoginStatusForStart)),
              phone);
    // Exactly one record, with what the form held and no approval status.
    QList<backend::ObjectPtr> rows;
    bool done = false;
    client()->findObjects(mirvale::RecordQueries::doctorOfUser(client()->currentUser()),
                          [&](const QList<backend::ObjectPtr>& found, const backend::Error&) {
                              rows = found;
                              done = true;
                          });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->objectForKey(QStringLiteral("name")).toString(), QStringLiteral("李明"));
    EXPECT_EQ(rows.first()->objectForKey(QStringLiteral("phoneNumber")).toString(), phone);
    EXPECT_TRUE(rows.first()->objectForKey(QStringLiteral("approvalStatus")).isUndefined());
    const auto inDepartment = rows.first()->objectForKey(QStringLiteral("inDepartment")).toObject();
    ASSERT_NE(inDepartment, nullptr);
    EXPECT_EQ(inDepartment->objectId(), screen->department()->objectId());

    // Once "登录成功" has gone: the profile in completion mode, whose
    // submit leads to the approval status, neither to be left.
    time.advanceSeconds(1.1);
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<mirvale::RPersonalInfomationController*>(stack->topViewController()) != nullptr;
    }));
    auto* profile = qobject_cast<mirvale::RPersonalInfomationController*>(stack->topViewController());
    profile->view();
    EXPECT_TRUE(profile->canNotGoBack());
    EXPECT_TRUE(profile->showTableHeader());
    EXPECT_EQ(profile->doctorInfo(), context.currentUserInformation());
    EXPECT_EQ(profile->getDescriptionAtIndexPath(ui::IndexPath::forRow(1, 0)), QStringLiteral("李明"));
    EXPECT_EQ(profile->getDescriptionAtIndexPath(ui::IndexPath::forRow(0, 1)), picked);
    profile->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController()) != nullptr;
    }));
    auto* status = qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController());
    EXPECT_TRUE(status->canNotGoBack());
    EXPECT_FALSE(status->status().has_value());

    // The new account signs in with its password.
    client()->logOut();
    backend::ObjectPtr signedIn;
    client()->logInWithUsername(phone, QStringLiteral("secret1"),
                                [&](const backend::ObjectPtr& user, const backend::Error&) { signedIn = user; done = true; });
    done = false;
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_NE(signedIn, nullptr);
    EXPECT_EQ(signedIn->objectId(), userId);
}
