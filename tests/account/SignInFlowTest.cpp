// The shared continuation of both sign-in screens against the embedded
// service: routing by approval status, chat sign-in, the confirmation, the
// remembered user name and the installation binding.
#include <gtest/gtest.h>

#include <optional>

#include "AccountFixture.h"
#include "account/RCheckStatusController.h"
#include "account/RIntroduceController.h"
#include "account/RLoginCell.h"
#include "account/RNewLoginController.h"
#include "account/RRegisterCell.h"
#include "account/VARQLoginViewController.h"
#include "backend/Query.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "chatkit/ChatKit.h"
#include "realtime/Error.h"
#include "shell/AppDelegate.h"
#include "ui/Label.h"
#include "records/RecordKeys.h"
#include "shell/RDataBaseAgent.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "support/Screenshot.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "widgets/VARQEmptyView.h"

using namespace accounttest;
using mirvale::VARQAppNavigator;
using State = mirvale::VARQAppNavigator::State;

namespace {

enum class Screen { Form, Returning };

// Fixture for the sign-in tests. Each helper processes events before returning, so the caller's
// next step sees the screen that the helper brought up or filled in.
class SignInFlow : public AccountFixture {
protected:
    // Reaches the screen the way a doctor does: the form through the
    // introduction's link, the returning-user screen as the sign-in state.
    mirvale::VARQBaseViewController* open(Screen kind) {
        auto& nav = navigator();
        // Form path: opens the startup state, checks that the top screen is the introduction, and
        // presses its login link. If the introduction is missing, a failure is recorded and null
        // is returned so that the caller's ASSERT_NE stops the case.
        if (kind == Screen::Form) {
            nav.openStartupViewController();
            auto* intro = qobject_cast<mirvale::RIntroduceController*>(nav.mainNav()->topViewController());
            EXPECT_NE(intro, nullptr);
            if (!intro) return nullptr;
            // Loads the introduction's view before its login button is touched.
            intro->view();
            intro->loginButton()->click();
        } else {
            nav.openLoginViewController();
        }
        // Processes pending events so that topViewController reports the screen brought up by the
        // click or the state change.
        QCoreApplication::processEvents();
        // The screen is returned as the shared base type; callers cast it again to tell the form
        // and the returning-user screen apart.
        auto* top = qobject_cast<mirvale::VARQBaseViewController*>(nav.mainNav()->topViewController());
        top->view();
        return top;
    }

    // Types the phone and password into whichever of the two screens it gets, then presses that
    // screen's submit button: registerButton on the form, loginButton on the returning screen. Any
    // other screen type fails the running test, and FAIL returns from this helper only.
    void signIn(mirvale::VARQBaseViewController* screen, const QString& phone, const QString& password) {
        if (auto* form = qobject_cast<mirvale::RNewLoginController*>(screen)) {
            form->phoneNumberCell()->contentTextField()->setText(phone);
            form->passwordCell()->contentTextField()->setText(password);
            form->registerButton()->click();
        } else if (auto* returning = qobject_cast<mirvale::VARQLoginViewController*>(screen)) {
            returning->userNameTextField()->setText(phone);
            returning->passwordTextField()->setText(password);
            returning->loginButton()->click();
        } else {
            FAIL() << "not a sign-in screen";
        }
    }

    // Reads the user name that the flow stores in the standard preferences under the start key. In
    // these tests it stays empty until the confirmation has gone.
    static QString remembered() {
        return ui::Preferences::standard().stringForKey(QStringLiteral("kAppLoginStatusForStart"));
    }

    // The installations that point at the doctor's record, once the binding
    // (a query, then saves, each answered on the GUI thread) has settled.
    // Installations are read by the service's side only.
    QStringList installationsOf(const backend::ObjectPtr& record) {
        // Opens the embedded service's store from its data directory, so the query reads stored
        // rows as the service actor rather than through the app's client.
        backend::Error error;
        const auto service = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
        EXPECT_TRUE(service) << error.localizedDescription.toStdString();
        if (!service) return {};
        backend::StoredQuery query;
        query.className = QString::fromUtf8(mirvale::keys::kInstallationClass);
        // Matches installations whose doctor field is a pointer, in its __type/className/objectId
        // form, to the given record.
        query.conditions << backend::StoredQuery::Condition{
            QString::fromUtf8(mirvale::keys::installation::kDoctor), backend::StoredQuery::Condition::Op::Equal,
            QJsonObject{{"__type", "Pointer"}, {"className", record->className()}, {"objectId", record->objectId()}},
            nullptr};
        QStringList ids;
        // Polls until the binding settles. Each poll rebuilds ids from scratch, so a retry never
        // keeps ids from an earlier poll. Settling needs a non-empty result that contains the
        // client's current installation, so a save the service holds but this device has not yet
        // heard answered keeps the wait going.
        const bool settled = waitUntil([&] {
            ids.clear();
            backend::QueryResult found;
            // find reports failure through its return value, so any failure fails the test on the
            // poll where it happens.
            EXPECT_FALSE(service->find(backend::Actor::service(), query, &found));
            for (const auto& row : found.rows) ids << row.objectId;
            // Settled: the service holds the binding and this device has heard its save answered.
            const auto mine = client()->currentInstallation();
            return !ids.isEmpty() && mine && ids.contains(mine->objectId());
        });
        // On a timeout the last ids seen are still returned, so the caller's comparison shows what
        // was bound.
        EXPECT_TRUE(settled) << "the installation's binding never settled";
        return ids;
    }

    // Finds the approval-status screen at the root of tab index. value() yields null for an index
    // out of range and qobject_cast yields null for a wrong type, so any missing piece returns
    // null rather than crashing.
    static mirvale::RCheckStatusController* checkStatusTab(int index) {
        auto* tabs = navigator().tabBarController();
        auto* stack = tabs ? qobject_cast<ui::NavigationController*>(tabs->viewControllers().value(index)) : nullptr;
        return stack ? qobject_cast<mirvale::RCheckStatusController*>(stack->viewControllers().value(0)) : nullptr;
    }
};

}  // namespace

// Runs each row of the table through the whole flow: routing, the context's user and doctor
// record, the status tabs, the confirmation and where it sits, the chat sign-in, the remembered
// name after the confirmation's timer, the returning screen's root stack, and the installation
// binding.
TEST_F(SignInFlow, RoutesByApprovalStatusThenConfirmsAndRemembers) {
    // A row holds a trace label, the starting screen, a seeded doctor's phone, the state sign-in
    // must reach, the status text both tabs must show (null when the main state is expected), and
    // whether a chat sign-in is expected.
    struct Case {
        const char* name;
        Screen screen;
        const char* phone;
        State state;
        const char* status;  // of both approval-status tabs
        bool chat;
    } cases[] = {
        {"approved, form", Screen::Form, kApprovedPhone, State::Main, nullptr, true},
        {"approved, returning", Screen::Returning, kApprovedPhone, State::Main, nullptr, true},
        {"pending, form", Screen::Form, kPendingPhone, State::CheckStatus, "待审核", false},
        {"pending, returning", Screen::Returning, kPendingPhone, State::CheckStatus, "待审核", false},
        {"refused, form", Screen::Form, kRefusedPhone, State::CheckStatus, "审核未通过", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp here and TearDown at the end of the body reset the fixture around each case, so
        // every case starts signed out.
        SetUp();  // each case from nobody signed in
        auto* screen = open(c.screen);
        ASSERT_NE(screen, nullptr);
        // Held as a QPointer so it reads null, rather than dangling, if the state change destroys
        // the root stack. The returning-screen checks below assert that it survived.
        QPointer<ui::NavigationController> rootStack = navigator().mainNav();
        signIn(screen, QString::fromUtf8(c.phone), QString::fromUtf8(kDemoPassword));

        // Routing finishes asynchronously, so the state is waited for rather than read at once.
        ASSERT_TRUE(waitUntil([&] { return navigator().state() == c.state; }));
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        const auto record = context.currentUserInformation();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->objectForKey(mirvale::keys::doctor::kPhoneNumber).toString(), QString::fromUtf8(c.phone));
        ASSERT_NE(context.currentUser(), nullptr);
        // The context's user must carry the client's current user's object id, which shows the
        // context adopted the user who just signed in.
        EXPECT_EQ(context.currentUser()->objectId(), client()->currentUser()->objectId());
        // The record came with its pointers filled.
        const auto department = record->objectForKey(mirvale::keys::doctor::kInDepartment).toObject();
        ASSERT_NE(department, nullptr);
        // A non-empty department name shows the pointer was fetched with its fields, not left as a
        // bare id.
        EXPECT_FALSE(department->objectForKey(mirvale::keys::department::kName).toString().isEmpty());

        if (c.status) {
            // Both tabs must hold a status screen showing the same status text.
            for (int tab : {0, 1}) {
                auto* status = checkStatusTab(tab);
                ASSERT_NE(status, nullptr) << "tab " << tab;
                ASSERT_TRUE(status->status().has_value());
                EXPECT_EQ(*status->status(), QString::fromUtf8(c.status));
            }
        }
        // Confirmation shows; the user name is remembered only once it has gone.
        ASSERT_TRUE(waitUntil([&] { return hudText(window.get()) == QStringLiteral("登录成功"); }));
        if (c.status) {
            // It leaves the status screen's texts and button readable.
            auto* status = checkStatusTab(navigator().tabBarController()->selectedIndex());
            ASSERT_NE(status, nullptr);
            auto* hud = hudOn(window.get());
            // boxRect is in the hud's own coordinates. Mapping its top-left into the window and
            // keeping its size gives a rectangle comparable with the parts, which are mapped the
            // same way.
            const QRect box(hud->mapTo(window.get(), hud->boxRect().topLeft()), hud->boxRect().size());
            for (QWidget* part : QList<QWidget*>{status->emptyView()->hintLabel1(), status->emptyView()->hintLabel2(),
                                                 status->emptyView()->hintButton()}) {
                const QRect shown(part->mapTo(window.get(), QPoint(0, 0)), part->size());
                // Any overlap with a label or the button fails, and the failure names the part by
                // its accessible name.
                EXPECT_FALSE(box.intersects(shown)) << qPrintable(part->accessibleName());
            }
            // The screenshot is named after the case's phone number.
            testsupport::saveScreenshot(window.get(), QStringLiteral("signed_in_%1").arg(c.phone));
        }
        // Still empty here, because the name is written only once the confirmation has gone.
        EXPECT_TRUE(remembered().isEmpty());
        // Approved doctors sign in to chat exactly once, using the phone as the id, and the fetch
        // that follows fills fetched. For other statuses, no chat sign-in has been attempted after
        // one event pass.
        if (c.chat) {
            ASSERT_TRUE(waitUntil([&] { return !chat->fetched.isEmpty(); }));
            EXPECT_EQ(chat->signInIds, QStringList{QString::fromUtf8(c.phone)});
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(chat->signInIds.isEmpty());
        }
        // Fake clock: at 0.9 s the name is not yet stored. By 1.4 s the confirmation has gone, the
        // name is remembered and no hud is left, so the hide falls between those two times.
        time.advanceSeconds(0.9);
        EXPECT_TRUE(remembered().isEmpty());
        time.advanceSeconds(0.5);
        EXPECT_EQ(remembered(), QString::fromUtf8(c.phone));
        EXPECT_EQ(hudOn(window.get()), nullptr);
        // After a sign-in from the returning screen, the original root stack still exists, with
        // its bar hidden and exactly one screen.
        if (c.screen == Screen::Returning) {
            ASSERT_NE(rootStack, nullptr);
            EXPECT_TRUE(rootStack->isNavigationBarHidden());
            EXPECT_EQ(rootStack->viewControllers().size(), 1);
        }
        // This device, and only it, points at the doctor, whatever the status.
        const QStringList bound = installationsOf(record);
        ASSERT_NE(client()->currentInstallation(), nullptr);
        EXPECT_EQ(bound, QStringList{client()->currentInstallation()->objectId()});
        // Pairs with the SetUp at the top of the loop body.
        TearDown();
    }
}

// With the chat sign-in set to fail, an approved doctor still reaches the main state and sees the
// confirmation. The chat sign-in is attempted, nothing is fetched, and the name is still
// remembered after the timer.
TEST_F(SignInFlow, ChatRefusalStillReachesTheMainStateWithoutGroups) {
    chat->signInSucceeds = false;
    auto* screen = open(Screen::Form);
    signIn(screen, QString::fromUtf8(kApprovedPhone), QString::fromUtf8(kDemoPassword));
    ASSERT_TRUE(waitUntil([&] { return hudText(window.get()) == QStringLiteral("登录成功"); }));
    EXPECT_EQ(navigator().state(), State::Main);
    ASSERT_TRUE(waitUntil([&] { return !chat->signInIds.isEmpty(); }));
    // Five event passes give any fetch that could follow the refused chat sign-in a chance to run
    // before fetched is checked.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(chat->fetched.isEmpty());
    // 1.3 s of fake time is past the confirmation's timer, so the name has been written.
    time.advanceSeconds(1.3);
    EXPECT_EQ(remembered(), QString::fromUtf8(kApprovedPhone));
}

// A user with no doctor record keeps its backend sign-in. The sign-in screen shows the sync error
// hud on its own view, the context's record and the navigator state stay as they were, nothing is
// remembered and no chat sign-in happens.
TEST_F(SignInFlow, UserWithoutDoctorRecordStaysSignedInAndUnrouted) {
    for (Screen kind : {Screen::Form, Screen::Returning}) {
        SCOPED_TRACE(kind == Screen::Form ? "form" : "returning");
        SetUp();
        auto* screen = open(kind);
        // Captured before sign-in, so the checks below can show that neither the state nor the
        // record changed.
        const State before = navigator().state();
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        const auto recordBefore = context.currentUserInformation();
        signIn(screen, QString::fromUtf8(kPatientPhone), QString::fromUtf8(kDemoPassword));
        // The hud is looked for on the screen's own view, since no navigation takes place. On
        // failure, the hud text that was seen is printed.
        ASSERT_TRUE(waitUntil([&] { return hudText(screen->view()) == QStringLiteral("同步用户信息错误"); }))
            << qPrintable(hudText(screen->view()));
        ASSERT_NE(client()->currentUser(), nullptr) << "the backend keeps the user signed in";
        EXPECT_EQ(client()->currentUser()->objectForKey(mirvale::keys::user::kUsername).toString(),
                  QString::fromUtf8(kPatientPhone));
        EXPECT_EQ(context.currentUserInformation(), recordBefore);
        EXPECT_EQ(navigator().state(), before);
        // The error hud follows the confirmation's timing: still shown at 0.9 s and gone by 1.4 s.
        time.advanceSeconds(0.9);
        EXPECT_EQ(hudText(screen->view()), QStringLiteral("同步用户信息错误"));
        time.advanceSeconds(0.5);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
        EXPECT_TRUE(remembered().isEmpty());
        EXPECT_TRUE(chat->signInIds.isEmpty());
        TearDown();
    }
}

// With nothing remembered, the returning screen's name field starts empty. Once a name is stored,
// a freshly opened returning screen shows it in the field.
TEST_F(SignInFlow, ReturningScreenShowsWhatWasRemembered) {
    auto* screen = qobject_cast<mirvale::VARQLoginViewController*>(open(Screen::Returning));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->userNameTextField()->text().isEmpty());
    // Row 0 of section 0 holds the portrait, the name field and the password field.
    auto* cell = qobject_cast<mirvale::RLoginCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->portraitImageView()->image(), ui::Image::named(QStringLiteral("ren")));
    EXPECT_TRUE(cell->passwordTextField()->isSecureTextEntry());
    EXPECT_EQ(cell->userNameTextField()->keyboardType(), ui::TextField::KeyboardType::NumberPad);
    // The password row meets the white footer: no strip of the table's grey between them.
    QWidget* passwordRow = cell->passwordTextField()->parentWidget();
    QWidget* footer = screen->sectionFooterView();
    ASSERT_TRUE(footer && footer->isVisible());
    // The bottom edge of the password row and the top edge of the footer, both mapped into the
    // screen's view, must share the same y.
    EXPECT_EQ(passwordRow->mapTo(screen->view(), QPoint(0, passwordRow->height())).y(),
              footer->mapTo(screen->view(), QPoint(0, 0)).y());

    // Writes the preference the flow writes after a sign-in, then opens the screen again so that
    // it reads the value.
    ui::Preferences::standard().setString(QStringLiteral("kAppLoginStatusForStart"), QStringLiteral("13800000002"));
    auto* again = qobject_cast<mirvale::VARQLoginViewController*>(open(Screen::Returning));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->userNameTextField()->text(), QStringLiteral("13800000002"));
    // Not to be left in the sign-in state: no back button.
    auto* left = again->navigationItem()->leftBarButtonItem();
    EXPECT_TRUE(again->navigationItem()->hidesBackButton());
    // A left item may exist only if it is not a button.
    EXPECT_TRUE(!left || !qobject_cast<QAbstractButton*>(left->customView()));
}

// A wrong password first shows that a failed request frees the screen for the next press. Then one
// sign-in plus two more presses made while it runs must give a single chat sign-in and one
// remembered name.
TEST_F(SignInFlow, PressesWhileSigningInAreIgnoredAndTakenAgainOnceItEnds) {
    const QString phone = QStringLiteral("13800000002");
    // Presses the submit button of whichever screen it gets, without typing anything again.
    auto press = [](mirvale::VARQBaseViewController* screen) {
        if (auto* form = qobject_cast<mirvale::RNewLoginController*>(screen)) form->registerButton()->click();
        if (auto* returning = qobject_cast<mirvale::VARQLoginViewController*>(screen))
            returning->loginButton()->click();
    };
    // Alternates waiting for the client's outstanding requests with processing events, five times.
    // This lets any request started by an extra press, and the callbacks it queues, finish before
    // the counts are read.
    auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            client()->waitForIdle();
            QCoreApplication::processEvents();
        }
    };
    for (Screen kind : {Screen::Form, Screen::Returning}) {
        SCOPED_TRACE(kind == Screen::Form ? "form" : "returning");
        SetUp();
        auto* screen = open(kind);
        ASSERT_NE(screen, nullptr);
        // A refused password ends the request: the screen takes the next press.
        signIn(screen, phone, QStringLiteral("wrong123"));
        // Any hud text means the refused request has ended.
        ASSERT_TRUE(waitUntil([&] { return !hudText(screen->view()).isEmpty(); }));
        EXPECT_NE(navigator().state(), State::Main);

        signIn(screen, phone, QString::fromUtf8(kDemoPassword));
        // Two more presses straight after the one inside signIn, while that request is still
        // running.
        press(screen);
        press(screen);
        ASSERT_TRUE(waitUntil([&] { return navigator().state() == State::Main; }));
        ASSERT_TRUE(waitUntil([&] { return !chat->fetched.isEmpty(); }));
        // Moves past the confirmation's timer so the name is written before settling.
        time.advanceSeconds(1.3);
        settle();
        // One sign-in flow: one chat sign-in.
        EXPECT_EQ(chat->signInIds, QStringList{phone});
        EXPECT_EQ(remembered(), phone);
        TearDown();
    }
}

// The service ends the session of a signed-in device (a password reset on
// another device): whichever hears it first, a backend read answered 209 or
// the chat session ended, the app signs out as a sign-out does, without
// forcing its way back in and without the bar of a sign-out the doctor
// chose, and shows the sign-in screen with the service's own words for why.
// In the chat case the backend session stays valid, so only the chat's word
// can take the app there (as an idle device whose chat ended hears nothing
// from the backend).
TEST_F(SignInFlow, ASessionTheServiceEndedSignsOutToTheSignInScreenSayingWhy) {
    // Each case chooses which channel reports the end: a backend read, or the chat's offline
    // notice.
    struct Case {
        const char* name;
        bool byChat;
    } cases[] = {{"a backend read answers 209", false}, {"only the chat session ended", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the call counts below belong to this case only. The fixture is not reset
        // between cases, so the second case signs in again from the state the first case left.
        chat->calls.clear();
        signIn(open(Screen::Returning), QString::fromUtf8(kApprovedPhone), QString::fromUtf8(kDemoPassword));
        ASSERT_TRUE(waitUntil([&] { return navigator().state() == State::Main && !chat->signInIds.isEmpty(); }));
        // As a start and a chat sign-in install them.
        mirvale::AppDelegate::setUpServices();
        mirvale::ChatServiceSetup::sharedInstance().exampleInit();
        // Kept so the backend case can end exactly this session at the service.
        const QString token = client()->sessionToken();
        ASSERT_FALSE(token.isEmpty());

        if (c.byChat) {
            // Chat case: delivers a session-revoked offline error to the chat kit while the
            // backend session stays valid.
            chatkit::ChatKit::sharedInstance().handleOffline(
                realtime::Error::make(realtime::kErrorSessionRevoked, QStringLiteral("revoked")));
        } else {
            backend::Error error;
            const auto service = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
            ASSERT_TRUE(service);
            // logOut returns a falsy value on success. After it, the service treats the token as
            // ended, and the client's next read is answered with SessionInvalid.
            ASSERT_FALSE(service->logOut(token));
            std::optional<backend::Error> read;
            // Any read will do here; its callback stores the error that the wait below looks for.
            client()->findObjects(backend::Query(QString::fromUtf8(mirvale::keys::doctor::kClass)),
                                  [&](const QList<backend::ObjectPtr>&, const backend::Error& e) { read = e; });
            ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
            EXPECT_EQ(read->code, backend::Error::SessionInvalid);
        }
        // Both channels must bring the app to the login state.
        ASSERT_TRUE(waitUntil([&] { return navigator().state() == State::Login; }));
        auto* login = qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController());
        ASSERT_NE(login, nullptr);
        login->view();
        QCoreApplication::processEvents();
        // The notice is checked as the screen's value and as the text of a label visible within
        // its view.
        EXPECT_EQ(login->notice(), QStringLiteral("登录已失效，请重新登录"));
        ASSERT_NE(login->noticeLabel(), nullptr);
        EXPECT_EQ(login->noticeLabel()->text(), QStringLiteral("登录已失效，请重新登录"));
        EXPECT_TRUE(login->noticeLabel()->isVisibleTo(login->view()));
        // The client's user, the client's token and the context's user are all cleared.
        EXPECT_FALSE(client()->currentUser());
        EXPECT_TRUE(client()->sessionToken().isEmpty());
        EXPECT_FALSE(mirvale::VARQAPPContext::sharedAppContext().currentUser());
        EXPECT_EQ(chat->calls.count(QStringLiteral("signOutEnded")), 1) << "signed out as a sign-out does";
        EXPECT_EQ(chat->calls.count(QStringLiteral("signOut")), 0) << "not as one the doctor chose";
        // A second word of the same end changes nothing.
        chatkit::ChatKit::sharedInstance().handleOffline(
            realtime::Error::make(realtime::kErrorSessionRevoked, QStringLiteral("revoked")));
        // Lets the repeated notice be handled before the counts and the top screen are read again.
        QCoreApplication::processEvents();
        EXPECT_EQ(chat->calls.count(QStringLiteral("signOutEnded")), 1);
        // The same login screen stays on top; no second one is pushed.
        EXPECT_EQ(navigator().mainNav()->topViewController(), login);
    }
}
