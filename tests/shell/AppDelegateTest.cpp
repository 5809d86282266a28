#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include <future>

#include "ShellFixture.h"
#include "account/RArticleController.h"
#include "account/RCheckStatusController.h"
#include "account/RPersonalInfomationController.h"
#include "account/SignOut.h"
#include "account/VARQLoginViewController.h"
#include "chat/ConversationHooks.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ConversationViewController.h"
#include "patients/RArchiveAddViewController.h"
#include "patientside/VARQPersonalCenterViewController.h"
#include "realtime/Client.h"
#include "shell/AppDelegate.h"
#include "shell/Palette.h"
#include "shell/RDataBaseAgent.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "support/Screenshot.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/FakeWebView.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/MessageBar.h"
#include "ui/PickedImage.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Tint.h"
#include "widgets/VARQEmptyView.h"

using mirvale::AppDelegate;
using mirvale::VARQAppNavigator;
using State = VARQAppNavigator::State;
namespace keys = mirvale::keys;

namespace {

class AppDelegateTest : public shelltest::ShellFixture {
protected:
    std::unique_ptr<ui::Application> app;
    AppDelegate* delegate = nullptr;
    QList<State> states;
    QStringList statuses;  // the status shown by each approval-status state
    QMetaObject::Connection watch;

    void SetUp() override {
        ShellFixture::SetUp();
        ui::WebView::setFactory(ui::FakeWebView::factory());
    }
    void TearDown() override {
        QObject::disconnect(watch);
        app.reset();
        ShellFixture::TearDown();
    }

    // A launch as the entry point makes it; the routing it causes is recorded.
    void launch() {
        auto owned = std::make_unique<AppDelegate>();
        delegate = owned.get();
        app = std::make_unique<ui::Application>(std::move(owned));
        // The stored route runs inside the launch, so watch from the start.
        auto& navigator = VARQAppNavigator::sharedInstance();
        watch = QObject::connect(&navigator, &VARQAppNavigator::stateChanged, [this](State s) {
            states << s;
            if (s == State::CheckStatus) statuses << shownStatus();
        });
        ASSERT_TRUE(app->finishLaunching());
    }

    void settle() {
        auto* client = backend::Client::defaultClient();
        for (int i = 0; i < 5; ++i) {
            client->waitForIdle();
            QCoreApplication::processEvents();
        }
    }

    VARQAppNavigator& navigator() { return VARQAppNavigator::sharedInstance(); }

    QString shownStatus() {
        auto* stack = qobject_cast<ui::NavigationController*>(
            navigator().tabBarController()->viewControllers().value(0));
        // The approval-status screen shows texts chosen by the status it holds.
        if (auto* checkStatus = qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController()))
            return checkStatus->status().value_or(QString());
        for (auto* label : stack->topViewController()->view()->findChildren<QLabel*>())
            if (!label->text().isEmpty()) return label->text();
        return {};
    }

    QList<ui::ProgressHud*> windowHuds() { return ui::ProgressHud::allHudsForView(delegate->window()); }

    // Fills the local store as an earlier run of the app would have.
    void storeRecordOf(const Doctor& doctor) {
        signIn(doctor);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.currentUser();
        bool done = false;
        context.syncUserInformationFromNetwork([&](bool) { done = true; });
        ASSERT_TRUE(shelltest::waitUntil([&] { return done; }));
        resetContext();
    }

    // A password reset on another phone, as its 忘记密码 makes one: the
    // service ends the doctor's sessions here, the chat's with them.
    void resetElsewhere(const Doctor& doctor) {
        backend::ServiceEngine::Options options = mirvale::ServiceFolderSetup::engineOptions();
        options.fastPasswordHashing = true;
        backend::Error error;
        const auto other = backend::ServiceEngine::open(dataDir(), options, &error);
        ASSERT_TRUE(other) << qPrintable(error.localizedDescription);
        ASSERT_FALSE(other->requestPasswordReset(doctor.phone, "another-phone"));
        QList<backend::SmsMessage> sent;
        ASSERT_FALSE(other->smsOutbox(doctor.phone, &sent));
        ASSERT_FALSE(sent.isEmpty());
        ASSERT_FALSE(other->resetPassword(sent.last().code, "new1234", doctor.phone, "another-phone"));
    }

    // The sign-in screen on top, showing the line that says why.
    void expectSignInScreenSayingWhy() {
        EXPECT_EQ(navigator().state(), State::Login);
        auto* login = qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController());
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->notice(), QStringLiteral("登录已失效，请重新登录"));
        EXPECT_FALSE(backend::Client::defaultClient()->currentUser());
    }
};

}  // namespace

TEST_F(AppDelegateTest, WithoutAUserTheLastSignInDecidesAndNothingIsFetched) {
    struct Case {
        const char* name;
        std::optional<QString> remembered;
        State state;
    } cases[] = {{"never signed in", std::nullopt, State::Introduction},
                 {"signed in before", QString("13800000001"), State::Login},
                 {"empty name counts", QString(""), State::Login}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Preferences::standard().removeObjectForKey(AppDelegate::kAppLoginStatusForStart);
        if (c.remembered) ui::Preferences::standard().setString(AppDelegate::kAppLoginStatusForStart, *c.remembered);
        states.clear();
        chat->calls.clear();
        ui::Tint::setDefaultColor(ui::Tint::kToolkitDefault);
        launch();
        settle();
        EXPECT_EQ(ui::Tint::defaultColor(), mirvale::palette::kBrandBlue);  // the app's controls take its blue
        EXPECT_EQ(states, QList<State>{c.state});
        // The start overlay is gone, so it cannot cover the form.
        EXPECT_TRUE(windowHuds().isEmpty());
        EXPECT_EQ(chat->calls, QStringList{"launch"});
        EXPECT_EQ(delegate->window()->rootViewController(), navigator().mainNav());
        testsupport::saveScreenshot(delegate->window(), c.state == State::Login ? "login_state" : "introduction_state");
        QObject::disconnect(watch);
        app.reset();
    }
}

// Addresses in records and messages are other people's: the started app
// shows pictures on file from the service's file store only.
TEST_F(AppDelegateTest, PicturesOnFileComeOnlyFromTheServicesFiles) {
    // The folders the started app itself names, not the fixture's.
    ui::ImageLoader::shared().setLocalFolders({});
    launch();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString kept = QDir(dataDir()).filePath("files/kept.png");
    const QString outbox = chatkit::ChatKit::outboxFolder(deviceDir());
    ASSERT_TRUE(QDir().mkpath(outbox));
    const QString sending = QDir(outbox).filePath("sending.png");
    const QString elsewhere = QDir(rootDir()).filePath("elsewhere.png");
    const QString deviceFile = QDir(deviceDir()).filePath("device.png");
    for (const QString& path : {kept, sending, elsewhere, deviceFile}) ASSERT_TRUE(picture.save(path)) << path.toStdString();
    for (const auto& [path, shows] : {std::pair{kept, true}, std::pair{sending, true}, std::pair{elsewhere, false},
                                      std::pair{deviceFile, false}}) {
        SCOPED_TRACE(path.toStdString());
        bool done = false;
        QImage shown;
        ui::ImageLoader::shared().loadImage(QUrl::fromLocalFile(path), [&](const QImage& image, const QString&) {
            shown = image;
            done = true;
        });
        ASSERT_TRUE(shelltest::waitUntil([&] { return done; }));
        EXPECT_EQ(!shown.isNull(), shows);
    }
}

TEST_F(AppDelegateTest, ApprovedDoctorGoesStoredRouteFirstThenRefreshes) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    const auto doctor = addDoctor("13800000031", keys::doctor::kApproved);
    storeRecordOf(doctor);
    launch();
    // Inside the launch: the stored route, under the start overlay.
    EXPECT_EQ(states, QList<State>{State::Main});
    ASSERT_EQ(windowHuds().size(), 1);
    EXPECT_EQ(chat->calls, (QStringList{"launch", "signIn"}));
    const auto* root = delegate->window()->rootWidget();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(windowHuds().first()->isVisible());
    // Above the root screen that arrived after it.
    QWidgetList stacked;
    for (QObject* child : delegate->window()->children())
        if (auto* w = qobject_cast<QWidget*>(child)) stacked << w;
    EXPECT_EQ(stacked.last(), windowHuds().first());
    // Drawn over the main state: the overlay's dark box in the middle.
    const QImage shot = delegate->window()->grab().toImage();
    EXPECT_LT(qGray(shot.pixel(shot.width() / 2, shot.height() / 2)), 100);

    ASSERT_TRUE(shelltest::waitUntil([&] { return states.size() == 2 && chat->fetched.size() == 4; }));
    EXPECT_EQ(states, (QList<State>{State::Main, State::Main}));
    EXPECT_EQ(chat->signInIds, (QStringList{doctor.phone, doctor.phone}));
    EXPECT_EQ(chat->fetched, (QStringList{doctor.gid, doctor.conversationId, doctor.gid, doctor.conversationId}));
    EXPECT_TRUE(windowHuds().isEmpty());
    testsupport::saveScreenshot(delegate->window(), "main_state");
}

TEST_F(AppDelegateTest, RoutingTable) {
    struct Case {
        const char* name;
        const char* phone;
        bool storeFirst;
        QString storedStatus, serviceStatus;
        QList<State> states;
        QStringList statuses;
    } cases[] = {
        {"empty store, approved now", "13800000041", false, "", keys::doctor::kApproved,
         {State::CheckStatus, State::Main}, {"待审核"}},
        {"approved, now refused", "13800000042", true, keys::doctor::kApproved, keys::doctor::kRefused,
         {State::Main, State::CheckStatus}, {"审核未通过"}},
        {"pending both times", "13800000043", true, "", "",
         {State::CheckStatus, State::CheckStatus}, {"待审核", "待审核"}},
        {"unknown status is pending", "13800000044", true, "", "正在审核",
         {State::CheckStatus, State::CheckStatus}, {"待审核", "待审核"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doctor = addDoctor(c.phone, c.storedStatus);
        if (c.storeFirst) storeRecordOf(doctor);
        else signIn(doctor);
        setStatus(doctor, c.serviceStatus);
        states.clear();
        statuses.clear();
        launch();
        ASSERT_TRUE(shelltest::waitUntil([&] { return states.size() == 2; }));
        settle();
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_TRUE(windowHuds().isEmpty());
        if (c.states.last() == State::CheckStatus) testsupport::saveScreenshot(delegate->window(), "check_status_state");
        QObject::disconnect(watch);
        app.reset();
        backend::Client::defaultClient()->logOut();
        resetContext();
    }
}

TEST_F(AppDelegateTest, FailedRefreshShowsItsTextForHalfASecondAndKeepsTheStoredRoute) {
    ui::ManualTimeSource time;
    const auto doctor = addDoctor("13800000051", keys::doctor::kApproved);
    storeRecordOf(doctor);
    ASSERT_FALSE(service().remove(backend::Actor::service(), keys::doctor::kClass, doctor.recordId));
    launch();
    ASSERT_TRUE(shelltest::waitUntil([&] {
        const auto huds = windowHuds();
        return huds.size() == 1 && huds.first()->detailsLabelText() == AppDelegate::kFetchFailedText;
    }));
    EXPECT_EQ(states, QList<State>{State::Main});
    QPointer<ui::ProgressHud> failure = windowHuds().first();
    EXPECT_TRUE(failure->isSpinning());
    time.advanceSeconds(0.49);
    EXPECT_FALSE(failure->isHiding());
    time.advanceSeconds(0.02);
    EXPECT_TRUE(!failure || failure->isHiding());
}

TEST_F(AppDelegateTest, FailedRefreshLeavesTheApprovalStatusReadable) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    const auto doctor = addDoctor("13800000052", keys::doctor::kPending);
    storeRecordOf(doctor);
    ASSERT_FALSE(service().remove(backend::Actor::service(), keys::doctor::kClass, doctor.recordId));
    launch();
    ASSERT_TRUE(shelltest::waitUntil([&] {
        const auto huds = windowHuds();
        return huds.size() == 1 && huds.first()->detailsLabelText() == AppDelegate::kFetchFailedText;
    }));
    ASSERT_EQ(states, QList<State>{State::CheckStatus});
    auto* stack = qobject_cast<ui::NavigationController*>(navigator().tabBarController()->selectedViewController());
    auto* status = qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController());
    ASSERT_NE(status, nullptr);
    auto* hud = windowHuds().first();
    const QRect box(hud->mapTo(delegate->window(), hud->boxRect().topLeft()), hud->boxRect().size());
    for (QWidget* part : QList<QWidget*>{status->emptyView()->hintLabel1(), status->emptyView()->hintLabel2(),
                                         status->emptyView()->hintButton()}) {
        const QRect shown(part->mapTo(delegate->window(), QPoint(0, 0)), part->size());
        EXPECT_FALSE(box.intersects(shown)) << qPrintable(part->accessibleName());
    }
    testsupport::saveScreenshot(delegate->window(), "check_status_fetch_failed");
}

TEST_F(AppDelegateTest, RemoteNotifications) {
    launch();
    settle();
    auto& application = *app;
    auto top = [&] { return navigator().mainNav()->topViewController(); };
    struct Case {
        const char* name;
        QVariantMap payload;
        ui::ApplicationState state;
        bool kept;
        bool opens;
        QString chat;
    } cases[] = {
        {"active: kept only", {{"href", "http://example.org/a"}, {"title", "活动"}}, ui::ApplicationState::Active, true, false, ""},
        {"background: opens", {{"href", "https://example.org/b"}}, ui::ApplicationState::Background, true, true, ""},
        {"not a web address", {{"href", "file:///etc/passwd"}}, ui::ApplicationState::Background, false, false, ""},
        {"script address", {{"href", "javascript:alert(1)"}}, ui::ApplicationState::Inactive, false, false, ""},
        {"chat payload", {{"aps", "msg"}}, ui::ApplicationState::Active, false, false, "notification:msg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigator().openConversationListViewController();
        const QVariantMap before = delegate->pushDictionary();
        chat->calls.clear();
        application.setApplicationState(c.state);
        application.didReceiveRemoteNotification(c.payload);
        EXPECT_EQ(delegate->pushDictionary(), c.kept ? c.payload : before);
        auto* page = qobject_cast<mirvale::VARQApplyForMemberViewController*>(top());
        EXPECT_EQ(page != nullptr, c.opens);
        if (page) {
            page->view();
            EXPECT_EQ(page->requestUrl(), QUrl(c.payload.value("href").toString()));
            EXPECT_EQ(page->title(), "申请会员");
        }
        EXPECT_EQ(chat->calls.filter("notification").join(","), c.chat);
    }
}

TEST_F(AppDelegateTest, Links) {
    launch();
    settle();
    auto& application = *app;
    application.setApplicationState(ui::ApplicationState::Active);
    auto top = [&] { return navigator().mainNav()->topViewController(); };
    auto isPage = [&] { return qobject_cast<mirvale::VARQApplyForMemberViewController*>(top()) != nullptr; };

    // Before any page notification there is no page to open.
    EXPECT_TRUE(application.openURLText("mirvale://webView"));
    EXPECT_FALSE(isPage());

    application.didReceiveRemoteNotification({{"href", "http://example.org/page"}, {"title", "T"}});
    struct Case {
        const char* link;
        bool handled;
        bool opens;
    } cases[] = {
        {"mirvale://webView", true, true},
        {"mirvale://webView?a=1&b=2", true, true},
        {"mirvaley://webView", true, true},
        {"mirvale://webView%3Fid%3D7", true, true},
        {"mirvale://web+View", true, false},
        {"mirvale://webview", true, false},
        {"mirvale://unknown", true, false},
        {"mirvale://webView%zz", true, false},
        {"other://webView", false, false},
        {"http://webView", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        navigator().openConversationListViewController();
        EXPECT_EQ(application.openURLText(c.link), c.handled);
        EXPECT_EQ(isPage(), c.opens);
    }

    // "previous" goes back one screen in the selected tab, and nothing more.
    navigator().openConversationListViewController();
    auto* tab = qobject_cast<ui::NavigationController*>(navigator().tabBarController()->selectedViewController());
    tab->pushViewController(new mirvale::VARQBaseViewController, false);
    ASSERT_EQ(tab->count(), 2);
    EXPECT_TRUE(application.openURLText("mirvale://previous"));
    tab->finishTransition();
    EXPECT_EQ(tab->count(), 1);
    EXPECT_TRUE(application.openURLText("mirvale://previous"));
    EXPECT_EQ(tab->count(), 1);
}

TEST_F(AppDelegateTest, AStoreHoldingTheWholeGroupStillStartsAndIsRewrittenWithItsIdsOnly) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    const auto doctor = addDoctor("13800000032", keys::doctor::kApproved);
    backend::StoredRecord record;
    ASSERT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
    const QString group = record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
    const QString patient = create(keys::patient::kClass, {{keys::patient::kName, QStringLiteral("患者")}});
    update(keys::chatgroup::kClass, group, {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, patient)}}});
    // The row as earlier versions wrote it: the group with its patients' list.
    signIn(doctor);
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    context.currentUser();
    bool done = false;
    context.syncUserInformationFromNetwork([&](bool) { done = true; });
    ASSERT_TRUE(shelltest::waitUntil([&] { return done; }));
    const QJsonObject whole = context.currentUserInformation()->dictionaryForObject();
    ASSERT_TRUE(whole.value(keys::doctor::kInChatGroup).toObject().contains(keys::chatgroup::kHasUsers));
    ASSERT_TRUE(mirvale::RDataBaseAgent::shareInstance().insertPersonInfoUserObjectId(doctor.userId, whole));
    resetContext();

    launch();
    EXPECT_EQ(states, QList<State>{State::Main});
    const auto stored = mirvale::RDataBaseAgent::shareInstance().selectPersonInfoUserObjectId(doctor.userId);
    ASSERT_TRUE(stored);
    const QJsonObject storedGroup = stored->value(keys::doctor::kInChatGroup).toObject();
    EXPECT_EQ(storedGroup.value("objectId").toString(), group);
    EXPECT_FALSE(storedGroup.contains(keys::chatgroup::kHasUsers));
    EXPECT_EQ(stored->value(keys::doctor::kApprovalStatus).toString(), keys::doctor::kApproved);
    // The group's conversation is still joined after the chat sign-in.
    ASSERT_TRUE(shelltest::waitUntil([&] { return chat->fetched.size() == 4; }));
    EXPECT_EQ(chat->fetched, (QStringList{doctor.gid, doctor.conversationId, doctor.gid, doctor.conversationId}));
}

TEST_F(AppDelegateTest, UnreadableStoreAtStartStillLetsPushesReachTheDoctor) {
    const auto doctor = addDoctor("13800000071", keys::doctor::kPending);
    signIn(doctor);
    // A store an earlier run left broken: not a database at all.
    QDir().mkpath(deviceDir() + "/Documents");
    QFile broken(deviceDir() + "/Documents/basicInfo.db");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, '\x5a'));
    broken.close();
    backend::Client::defaultClient()->setPushPollInterval(20);

    launch();
    ASSERT_TRUE(shelltest::waitUntil([&] { return states.size() == 2; }));
    // What the operator's push does: every installation that points at the doctor gets it.
    const QVariantMap payload{{"href", "http://example.org/news"}, {"title", "通知"}};
    ASSERT_TRUE(shelltest::waitUntil([&] {
        backend::StoredQuery query;
        query.className = keys::kInstallationClass;
        query.conditions << backend::StoredQuery::Condition{
            keys::installation::kDoctor, backend::StoredQuery::Condition::Op::Equal,
            pointer(keys::doctor::kClass, doctor.recordId), nullptr};
        backend::QueryResult found;
        EXPECT_FALSE(service().find(backend::Actor::service(), query, &found));
        for (const auto& row : found.rows) EXPECT_FALSE(service().enqueuePush(row.objectId, payload));
        return !found.rows.isEmpty();
    }));
    ASSERT_TRUE(shelltest::waitUntil([&] { return delegate->pushDictionary() == payload; }));
}

TEST_F(AppDelegateTest, TokenRegistrationWritesTheInstallation) {
    launch();
    settle();  // the launch's own registration has handed its token over
    delegate->didRegisterForRemoteNotifications(*app, QByteArray::fromHex("0a0b0c"));
    auto* client = backend::Client::defaultClient();
    const auto installation = client->currentInstallation();
    EXPECT_EQ(installation->objectForKey(keys::installation::kDeviceProfile).toString(), "doctorProd");
    ASSERT_TRUE(shelltest::waitUntil([&] {
        client->waitForIdle();
        return !installation->objectId().isEmpty();
    }));
    backend::StoredRecord stored;
    ASSERT_FALSE(service().get(backend::Actor::service(), keys::kInstallationClass, installation->objectId(), &stored));
    EXPECT_EQ(stored.data.value(keys::installation::kDeviceProfile).toString(), "doctorProd");
    EXPECT_EQ(stored.data.value("deviceToken").toString(), "0a0b0c");
    // The backend client took the token over as this device's own.
    QByteArray handed;
    client->registerForRemoteNotifications([&](const QByteArray& token) { handed = token; });
    ASSERT_TRUE(shelltest::waitUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, QByteArray::fromHex("0a0b0c"));
}

// A first start: no backend client before the launch, and the real chat set-up.
TEST_F(AppDelegateTest, FirstStartConfiguresChatAndRegistersTwiceOnceTheBackendExists) {
    class CountingDelegate : public AppDelegate {
    public:
        int registrations = 0;
        void didRegisterForRemoteNotifications(ui::Application& application, const QByteArray& token) override {
            ++registrations;
            AppDelegate::didRegisterForRemoteNotifications(application, token);
        }
    };
    backend::Client::defaultClient()->waitForIdle();
    backend::Client::setDefaultClient(nullptr);
    mirvale::ChatServiceSetup::setSharedInstance(nullptr);
    chatkit::ChatKit::sharedInstance().setAppId({}, {});
    auto owned = std::make_unique<CountingDelegate>();
    auto* counting = owned.get();
    delegate = counting;
    app = std::make_unique<ui::Application>(std::move(owned));
    ASSERT_TRUE(app->finishLaunching());
    ASSERT_NE(backend::Client::defaultClient(), nullptr);
    const auto& settings = mirvale::AppSettings::current();
    EXPECT_EQ(chatkit::ChatKit::sharedInstance().appId(), settings.applicationId);
    EXPECT_EQ(chatkit::ChatKit::sharedInstance().clientKey(), settings.clientKey);
    // The launch hook's registration and the last step of the start each hand a token over.
    ASSERT_TRUE(shelltest::waitUntil([&] { return counting->registrations == 2; }));
}

TEST_F(AppDelegateTest, LifeCycleGoesToTheChatSetUp) {
    launch();
    app->setApplicationState(ui::ApplicationState::Active);
    app->setApplicationState(ui::ApplicationState::Inactive);
    delegate->willTerminate(*app);
    EXPECT_TRUE(chat->calls.contains("resign"));
    EXPECT_EQ(chat->calls.last(), "terminate");
}

TEST_F(AppDelegateTest, ChatSessionsOpenOnlyForTheUserSignedInOnThisDevice) {
    const auto doctor = addDoctor("13800000061", keys::doctor::kApproved);
    signIn(doctor);
    launch();
    // Asked in the background: the start never waits for the service's queue.
    const auto check = realtime::Client::defaultConfiguration().identityCheckInBackground;
    ASSERT_TRUE(check);
    const auto allows = [&](const QString& clientId) {
        std::optional<bool> answer;
        check(clientId, [&](bool allowed) { answer = allowed; });
        EXPECT_FALSE(answer.has_value()) << "answered later, never inside the call";
        EXPECT_TRUE(shelltest::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(true);
    };
    EXPECT_TRUE(allows(doctor.phone));
    EXPECT_FALSE(allows("13800000062"));
    EXPECT_FALSE(allows(""));
    // A session the service no longer honours opens nothing.
    backend::Client::defaultClient()->logOut();
    settle();
    EXPECT_FALSE(allows(doctor.phone));
}

// An app started after a reset on another phone ended its session: the
// stored route under the start overlay, then only the sign-in screen with
// the service's line. No bar of a sign-out nobody chose, and no failure
// words of the refresh and the chat sign-in that the sign-out cut short.
TEST_F(AppDelegateTest, AStartAfterAResetElsewhereShowsOnlyTheSignInScreenWithItsLine) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    const auto doctor = addDoctor("13800000071", keys::doctor::kApproved);
    storeRecordOf(doctor);
    ASSERT_FALSE(service().requestPasswordReset(doctor.phone, "another-phone"));
    QList<backend::SmsMessage> sent;
    ASSERT_FALSE(service().smsOutbox(doctor.phone, &sent));
    ASSERT_FALSE(sent.isEmpty());
    ASSERT_FALSE(service().resetPassword(sent.last().code, "new1234", doctor.phone, "another-phone"));
    // The real chat set-up: its bars are the ones in question.
    mirvale::ChatServiceSetup::setSharedInstance(nullptr);

    QStringList captions;  // the window's overlay captions, as they appear
    const auto noteCaptions = [&] {
        for (ui::ProgressHud* hud : windowHuds())
            if (!hud->detailsLabelText().isEmpty() && !captions.contains(hud->detailsLabelText()))
                captions << hud->detailsLabelText();
    };
    launch();
    ASSERT_EQ(states, QList<State>{State::Main}) << "the stored route first";
    ASSERT_TRUE(shelltest::waitUntil([&] {
        noteCaptions();
        return navigator().state() == State::Login;
    }));
    // The chat sign-in of the stored route has answered and its session is closed.
    auto& chat = chatkit::ChatKit::sharedInstance();
    ASSERT_TRUE(shelltest::waitUntil([&] {
        noteCaptions();
        return !chat.client() || chat.client()->status() == realtime::ClientStatus::Closed;
    }));
    settle();
    noteCaptions();
    EXPECT_EQ(captions, QStringList{});
    EXPECT_TRUE(windowHuds().isEmpty()) << "the start overlay went with the sign-out";

    QStringList bars;
    for (int i = 0; i < 100 && (ui::MessageBar::current() || ui::MessageBar::queuedCount() > 0); ++i) {
        if (ui::MessageBar* bar = ui::MessageBar::current(); bar && (bars.isEmpty() || bars.last() != bar->title()))
            bars << bar->title();
        time.advanceSeconds(0.5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bars, QStringList{});

    auto* login = qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->notice(), QStringLiteral("登录已失效，请重新登录"));
    EXPECT_FALSE(backend::Client::defaultClient()->currentUser());
    testsupport::saveScreenshot(delegate->window(), "start_after_reset_elsewhere");
}

// The service ends the session (a reset on another phone) right after a
// start or a sign-in, while the chat sign-in's "登陆成功" bars show or wait
// their turn (the start signs in to chat twice: on the stored route and on
// the refreshed one): they go with the sign-out, and nothing puts one back.
TEST_F(AppDelegateTest, TheChatSignInBarsGoWithTheServicesSignOut) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    struct Case {
        const char* name;
        const char* phone;
        bool atStart;  // signed in at the start, else on the sign-in screen
        int bars;      // the chat sign-ins' bars: one showing, the others waiting
    } cases[] = {{"the start", "13800000091", true, 2}, {"a sign-in", "13800000092", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doctor = addDoctor(c.phone, keys::doctor::kApproved);
        if (c.atStart) storeRecordOf(doctor);
        else ui::Preferences::standard().setString(AppDelegate::kAppLoginStatusForStart, doctor.phone);
        // The real chat set-up: its bars are the ones in question.
        mirvale::ChatServiceSetup::setSharedInstance(nullptr);
        launch();
        if (!c.atStart) {
            auto* login = qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController());
            ASSERT_NE(login, nullptr);
            login->view();
            login->userNameTextField()->setText(doctor.phone);
            login->passwordTextField()->setText(QStringLiteral("secret1"));
            login->loginButton()->click();
        }
        ASSERT_TRUE(shelltest::waitUntil([&] {
            const ui::MessageBar* bar = ui::MessageBar::current();
            return bar && bar->title() == QStringLiteral("登陆成功") && ui::MessageBar::queuedCount() == c.bars - 1;
        }));
        EXPECT_EQ(ui::MessageBar::current()->description(), QStringLiteral("User Id 是 : ") + doctor.phone);
        EXPECT_EQ(navigator().state(), State::Main);
        testsupport::saveScreenshot(delegate->window(), c.atStart ? "chat_bar_after_start" : "chat_bar_after_sign_in");

        resetElsewhere(doctor);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(shelltest::waitUntil([&] { return navigator().state() == State::Login; }));
        auto& chat = chatkit::ChatKit::sharedInstance();
        ASSERT_TRUE(shelltest::waitUntil(
            [&] { return !chat.client() || chat.client()->status() == realtime::ClientStatus::Closed; }));
        settle();
        EXPECT_EQ(ui::MessageBar::current(), nullptr) << qPrintable(ui::MessageBar::current()->title());
        EXPECT_EQ(ui::MessageBar::queuedCount(), 0);
        // Nothing comes back in their place as time goes on.
        QStringList later;
        for (int i = 0; i < 8; ++i) {
            time.advanceSeconds(0.5);
            settle();
            if (const ui::MessageBar* bar = ui::MessageBar::current()) later << bar->title();
        }
        EXPECT_TRUE(later.isEmpty()) << qPrintable(later.join(QStringLiteral(" | ")));
        expectSignInScreenSayingWhy();
        testsupport::saveScreenshot(delegate->window(), c.atStart ? "chat_bar_gone_after_start" : "chat_bar_gone_after_sign_in");
        TearDown();
        SetUp();
    }
}

// The service's sign-out may come between the start's refresh being read
// and its answer being taken in (a large group's record is long to take in,
// and the chat hears of a reset meanwhile): the answer, a good one, comes
// after the sign-out and must not take the app off the sign-in screen, nor
// sign in to chat again.
TEST_F(AppDelegateTest, ARefreshAnsweredAfterTheServicesSignOutLeavesTheSignInScreen) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    const auto doctor = addDoctor("13800000111", keys::doctor::kApproved);
    storeRecordOf(doctor);
    launch();
    ASSERT_EQ(states, QList<State>{State::Main});
    // The refresh's record reaches the context just before the refresh's
    // own answer: the service's word (as the chat's hook brings it) comes there.
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    bool ended = false;
    const auto endHere = QObject::connect(&context, &mirvale::VARQAPPContext::currentUserInformationChanged, [&] {
        if (ended || !context.currentUserInformation()) return;
        ended = true;
        mirvale::SignOut::sessionEnded();
    });
    ASSERT_TRUE(shelltest::waitUntil([&] { return ended; }));
    QObject::disconnect(endHere);
    settle();
    EXPECT_EQ(states, (QList<State>{State::Main, State::Login}));
    EXPECT_EQ(chat->signInIds, QStringList{doctor.phone}) << "the stored route's chat sign-in only";
    EXPECT_TRUE(windowHuds().isEmpty());
    expectSignInScreenSayingWhy();
}

// Each request whose failure has words of its own, cut short by the
// service's sign-out (a reset on another phone ends the session as the
// request goes out): the sign-in screen shows with its line, and none of the
// request's failure words (an overlay's caption, a message bar, an alert)
// shows over it. The screens sit on the patients' tab, which the sign-out
// keeps, so each hears its request's answer.
TEST_F(AppDelegateTest, ARequestTheServicesSignOutCutShortSaysNothing) {
    ui::ManualTimeSource time;
    time.setAnimationsInstant(true);
    using Answered = std::function<bool()>;
    // Sends the request on the signed-in app right after the reset (or
    // makes the reset first where the request starts by itself) and says
    // when the request has had its answer.
    using Send = std::function<Answered(ui::NavigationController& tab, const Doctor& doctor)>;
    const auto picked = [] {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return ui::PickedImage{image, QString()};
    };
    const auto heard = [](const std::shared_ptr<QSignalSpy>& spy) -> Answered {
        return [spy] { return !spy->isEmpty(); };
    };
    // The screen on the tab and loaded, the session ended, then the request
    // sent with `act`: answered once the screen emits `ended`.
    const auto sendOn = [&](ui::NavigationController& tab, const Doctor& doctor, auto* screen, auto ended,
                            auto act) {
        auto spy = std::make_shared<QSignalSpy>(screen, ended);
        tab.pushViewController(screen, false);
        screen->view();
        resetElsewhere(doctor);
        act(screen);
        return heard(spy);
    };
    struct Case {
        const char* name;
        const char* phone;
        bool chat;  // the real chat set-up in place of the recording one
        Send send;  // none: the start's own request, the reset made before the launch
    } cases[] = {
        {"the start's refresh", "13800000101", false, nullptr},
        {"the chat sign-in", "13800000102", true, nullptr},
        {"the articles list", "13800000103", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             auto* list = new mirvale::RArticleController;
             auto spy = std::make_shared<QSignalSpy>(list, &mirvale::RArticleController::articlesLoaded);
             resetElsewhere(doctor);
             tab.pushViewController(list, false);
             list->view();  // asks as it loads
             return heard(spy);
         }},
        {"the profile save", "13800000104", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             return sendOn(tab, doctor, new mirvale::RPersonalInfomationController,
                           &mirvale::RPersonalInfomationController::submitFinished,
                           [](auto* editor) { editor->submitButton()->click(); });
         }},
        {"the head-image upload", "13800000105", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             return sendOn(tab, doctor, new mirvale::RPersonalInfomationController,
                           &mirvale::RPersonalInfomationController::headImageFinished,
                           [&](auto* editor) { editor->imagePickerController(nullptr, picked()); });
         }},
        {"the camera photo", "13800000106", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             return sendOn(tab, doctor, new mirvale::RArchiveAddViewController,
                           &mirvale::RArchiveAddViewController::photosStored,
                           [&](auto* form) { form->didFinishPickingCameraImage(picked()); });
         }},
        {"the record photos", "13800000107", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             return sendOn(tab, doctor, new mirvale::RArchiveAddViewController,
                           &mirvale::RArchiveAddViewController::photosStored,
                           [&](auto* form) { form->didFinishPickingImages({picked(), picked(), picked()}); });
         }},
        {"the patient-side avatar", "13800000108", false,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             return sendOn(tab, doctor, new mirvale::VARQPersonalCenterViewController,
                           &mirvale::VARQPersonalCenterViewController::headImageSaved,
                           [&](auto* centre) { centre->imagePickerDidFinishPicking(picked()); });
         }},
        {"the conversation load", "13800000109", true,
         [&](ui::NavigationController& tab, const Doctor& doctor) {
             // The app's own hook still runs; through it the test hears that the load has ended.
             auto loaded = std::make_shared<bool>(false);
             chatkit::ChatKit::sharedInstance().setLatestMessagesLoadedHook(
                 [loaded](chatkit::ConversationViewController* controller, bool succeeded, const realtime::Error& error) {
                     *loaded = true;
                     mirvale::ConversationHooks::latestMessagesLoaded(controller, succeeded, error);
                 });
             auto* conversation = new chatkit::ConversationViewController(
                 chatkit::ConversationViewController::OpenBy::ConversationId, doctor.conversationId);
             resetElsewhere(doctor);
             tab.pushViewController(conversation, false);
             conversation->view();  // loads as it appears
             return Answered([loaded] { return *loaded; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        const auto doctor = addDoctor(c.phone, keys::doctor::kApproved);
        storeRecordOf(doctor);
        if (c.chat) mirvale::ChatServiceSetup::setSharedInstance(nullptr);
        auto& chatKit = chatkit::ChatKit::sharedInstance();
        const auto chatClosed = [&] {
            return !c.chat || !chatKit.client() || chatKit.client()->status() == realtime::ClientStatus::Closed;
        };
        Answered answered = chatClosed;
        if (!c.send) {
            resetElsewhere(doctor);
            ASSERT_FALSE(HasFatalFailure());
            launch();
        } else {
            launch();
            // Settled on the main screen: the refresh routed, the chat open,
            // the chat sign-ins' bars gone.
            ASSERT_TRUE(shelltest::waitUntil([&] { return states.size() == 2 && (!c.chat || chatKit.isOpened()); }));
            settle();
            for (int i = 0; i < 40 && (ui::MessageBar::current() || ui::MessageBar::queuedCount() > 0); ++i) {
                time.advanceSeconds(0.5);
                QCoreApplication::processEvents();
            }
            ASSERT_EQ(ui::MessageBar::current(), nullptr);
            ASSERT_TRUE(windowHuds().isEmpty());
            auto* tabs = navigator().tabBarController();
            tabs->setSelectedIndex(1);
            auto* tab = qobject_cast<ui::NavigationController*>(tabs->viewControllers().value(1));
            ASSERT_NE(tab, nullptr);
            answered = c.send(*tab, doctor);
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_TRUE(shelltest::waitUntil([&] { return navigator().state() == State::Login && answered(); }));
        ASSERT_TRUE(shelltest::waitUntil(chatClosed));
        settle();

        QStringList words;  // what shows over the sign-in screen
        for (ui::ProgressHud* hud : delegate->window()->findChildren<ui::ProgressHud*>())
            if (hud->isVisible() && !hud->isHiding())
                words << QStringLiteral("overlay: %1 %2").arg(hud->labelText(), hud->detailsLabelText()).trimmed();
        if (const ui::MessageBar* bar = ui::MessageBar::current()) words << QStringLiteral("bar: ") + bar->title();
        if (ui::MessageBar::queuedCount() > 0) words << QStringLiteral("bars waiting");
        if (const ui::AlertController* alert = ui::AlertController::topAlert())
            words << QStringLiteral("alert: ") + alert->title();
        EXPECT_TRUE(words.isEmpty()) << qPrintable(words.join(QStringLiteral(" | ")));
        expectSignInScreenSayingWhy();
        TearDown();
        SetUp();
    }
}

TEST(AppDelegateFirstFrame, ItsImagesAreAssetsRenderedAlikeOnAnyThread) {
    const mirvale::AppDelegate delegate;
    const QStringList names = delegate.imagesOfFirstFrame();
    ASSERT_FALSE(names.isEmpty());
    // The launch renders them beside the GUI thread, which may ask at the same time.
    auto beside = std::async(std::launch::async, [names] {
        QList<QImage> images;
        for (const QString& name : names) images << ui::Image::named(name);
        return images;
    });
    QList<QImage> here;
    for (const QString& name : names) here << ui::Image::named(name);
    const QList<QImage> there = beside.get();
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(here[i].isNull()) << names[i].toStdString();
        EXPECT_EQ(here[i], there[i]) << names[i].toStdString();
    }
}
