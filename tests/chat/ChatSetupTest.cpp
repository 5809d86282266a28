/*
 * Checks ChatServiceSetup, the shared object that wires the chat component into the app. It covers
 * the launch hook, sign-in and sign-out with their message bars and stored user id, the profile
 * provider, the remote notification hand-off, tab badges, opening chats by peer or conversation
 * id, fetching conversations, and creating the shared instance. Tests reach it through setup() or
 * its static methods, drive it with real realtime clients from ChatFixture, and wait on the event
 * loop for asynchronous answers. Several tests read state it shares with the chat component, such
 * as the cached profiles and the preference key CHAT_KEY_USERID.
 */
#include <QThread>

#include "chat/ChatFixture.h"
#include "chat/ChatHUD.h"
#include "chat/ChatTexts.h"
#include "chat/ParticipantProfiles.h"
#include "chat/RConversationController.h"
#include "realtime/Client.h"
#include "shell/ScreenFactories.h"
#include "ui/NavigationItem.h"
#include "ui/TabBarItem.h"

namespace chattest {
namespace {

class ChatSetupTest : public ChatFixture {};

TEST_F(ChatSetupTest, TheLaunchHookTurnsOnUnreadCountsSetsTheTimeOutAndRegistersCameraThenLibrary) {
    // Options are cleared and the time-out set to 5 first, so the 20 seconds and the unread-count
    // flag read afterwards can only come from the hook.
    realtime::Client::setUserOptions({});
    realtime::Client::setTimeoutIntervalInSeconds(5);
    setup().invokeThisMethodInDidFinishLaunching();
    EXPECT_TRUE(realtime::Client::userOptions().unreadCountsEnabled);
    EXPECT_EQ(realtime::Client::timeoutIntervalInSeconds(), 20);
    // The order is checked too: taking a photo is registered before picking an image.
    EXPECT_EQ(kit().inputPlugins(),
              (QList<ChatKit::InputPlugin>{ChatKit::InputPlugin::TakePhoto, ChatKit::InputPlugin::PickImage}));
}

TEST_F(ChatSetupTest, SignInShowsItsBarBeforeTheSuccessBlockAndRemembersTheId) {
    // The bar is copied inside the success block, because a later read could find it already gone
    // or replaced; a value here proves the bar was showing when the block ran.
    std::optional<Bar> barInBlock;
    bool done = false;
    setup().invokeThisMethodAfterLoginSuccessWithClientId(
        kDoctor,
        [&] {
            if (auto* bar = ui::MessageBar::current()) barInBlock = Bar{bar->title(), bar->description(), bar->style()};
            done = true;
        },
        [&](const QString&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(barInBlock.has_value());
    EXPECT_EQ(barInBlock->title, "登陆成功");
    EXPECT_EQ(barInBlock->description, QString("User Id 是 : ") + kDoctor);
    EXPECT_EQ(barInBlock->style, ui::MessageBarStyle::Success);
    // The signed-in id is stored under CHAT_KEY_USERID.
    EXPECT_EQ(ui::Preferences::standard().stringForKey("CHAT_KEY_USERID"), kDoctor);
    EXPECT_TRUE(kit().isOpened());
    EXPECT_EQ(kit().clientId(), kDoctor);
    // The component got the service account of the settings.
    EXPECT_EQ(kit().appId(), mirvale::AppSettings::current().applicationId);
    EXPECT_EQ(kit().clientKey(), mirvale::AppSettings::current().clientKey);
}

TEST_F(ChatSetupTest, SignInInstallsTheProfileProviderThatAsksTheService) {
    QStringList askedClasses;
    // The stub records each queried class and answers with no records and an empty error on a
    // later pass of the event loop, as an asynchronous service would.
    mirvale::setProfileQueryRunner([&askedClasses](const backend::Query& query, backend::RecordsCallback callback) {
        askedClasses << query.className();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback] { callback({}, backend::Error()); }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(signIn(kDoctor));
    kit().fetchProfilesForClientIds({"13900000077"});
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfileForClientId("13900000077") != nullptr; }));
    // The runner is cleared before the checks, so a failing check still leaves the default runner
    // for later tests.
    mirvale::setProfileQueryRunner({});
    // Not a doctor, not a patient: both record classes were asked, doctors
    // first, then the patients by number and by account.
    EXPECT_EQ(askedClasses, (QStringList{"DoctorInformation", "UserInformation", "UserInformation"}));
    // With nothing found, the profile is still cached, with an empty name.
    EXPECT_EQ(kit().cachedProfileForClientId("13900000077")->name(), QString());
}

TEST_F(ChatSetupTest, AFailedSignInShowsItsBarAndHandsTheErrorOnKeepingThePreference) {
    ui::Preferences::standard().setString("CHAT_KEY_USERID", "earlier");
    realtime::ClientConfiguration refusing = configuration();
    // The identity check refuses every id, so opening the kit fails.
    refusing.identityCheck = [](const QString&) { return false; };
    kit().setRealtimeConfiguration(refusing);
    std::optional<QString> failure;
    bool succeeded = false;
    setup().invokeThisMethodAfterLoginSuccessWithClientId(
        kDoctor, [&] { succeeded = true; }, [&](const QString& description) { failure = description; });
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_FALSE(succeeded);
    // The failure text handed to the caller is not empty, while the bar itself carries no
    // description.
    EXPECT_FALSE(failure->isEmpty());
    const auto bars = drainBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].title, "登陆失败");
    EXPECT_EQ(bars[0].description, "");
    EXPECT_EQ(bars[0].style, ui::MessageBarStyle::Error);
    // The id stored by the earlier sign-in is kept.
    EXPECT_EQ(ui::Preferences::standard().stringForKey("CHAT_KEY_USERID"), "earlier");
}

// The doctor's sign-out says it succeeded; the one the service's ending of
// the session makes says nothing (the sign-in screen says why). Both close
// alike.
TEST_F(ChatSetupTest, SignOutDropsProfilesForgetsTheIdAndTheNextDoctorSeesNoneOfThem) {
    // Each case gives its trace name, whether the doctor chose to sign out, and the bar titles
    // expected afterwards.
    struct Case {
        const char* name;
        bool chosen;
        QStringList bars;
    } cases[] = {{"the doctor's sign-out", true, {"退出成功"}}, {"the service ended the session", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signIn(kDoctor));
        // A colleague's profile is cached so the test can see it dropped.
        kit().cacheProfiles({std::make_shared<Person>(kColleague, "李医生")});
        drainBars();
        if (c.chosen) {
            bool signedOut = false;
            setup().invokeThisMethodBeforeLogoutSuccess([&] { signedOut = true; }, {});
            // The cache must already be empty when the call returns, before the asynchronous close
            // has answered.
            EXPECT_FALSE(kit().cachedProfileForClientId(kColleague)) << "dropped before the close answers";
            ASSERT_TRUE(waitUntil([&] { return signedOut; }));
        } else {
            setup().closeAfterSessionEnded();
            EXPECT_FALSE(kit().cachedProfileForClientId(kColleague)) << "dropped before the close answers";
            ASSERT_TRUE(waitUntil([&] { return !kit().isOpened() && kit().clientId().isEmpty(); }));
        }
        // In both cases the stored id is removed and the kit closed. Every bar shown is a success
        // bar, and only the chosen sign-out shows one.
        ASSERT_TRUE(waitUntil([&] { return !ui::Preferences::standard().contains("CHAT_KEY_USERID"); }));
        EXPECT_FALSE(kit().isOpened());
        QStringList titles;
        for (const Bar& bar : drainBars()) {
            titles << bar.title;
            EXPECT_EQ(bar.style, ui::MessageBarStyle::Success);
        }
        EXPECT_EQ(titles, c.bars);

        // Signing in as another user afterwards must not find the profile cached during the first
        // session. That session is then closed so the next case starts signed out.
        ASSERT_TRUE(signIn(kColleague));
        EXPECT_FALSE(kit().cachedProfileForClientId(kColleague));
        setup().closeAfterSessionEnded();
        ASSERT_TRUE(waitUntil([&] { return !kit().isOpened(); }));
    }
}

// Records what reaches the chat component.
class RecordingSetup : public ChatServiceSetup {
public:
    // Every payload handed to the chat component, in order.
    QList<QVariantMap> handed;

protected:
    // Records the payload instead of passing it on.
    void handRemoteNotificationToChat(const QVariantMap& payload) override { handed.append(payload); }
};

TEST_F(ChatSetupTest, RemoteNotificationsReachChatOnlyWhenTheAppIsNotActive) {
    auto recording = std::make_unique<RecordingSetup>();
    RecordingSetup* setupRecorder = recording.get();
    // The recorder becomes the shared instance, so setup() below reaches it, and the raw pointer
    // stays valid for reading what it recorded.
    ChatServiceSetup::setSharedInstance(std::move(recording));
    const QVariantMap payload{{"aps", "新消息"}};
    const struct {
        ui::ApplicationState state;
        bool handed;
    } cases[] = {{ui::ApplicationState::Active, false},
                 {ui::ApplicationState::Inactive, true},
                 {ui::ApplicationState::Background, true}};
    // When Active nothing is handed; when Inactive or Background one payload is. The list is
    // cleared for each case, so after the loop it holds only the Background case's payload.
    for (const auto& c : cases) {
        setupRecorder->handed.clear();
        app->setApplicationState(c.state);
        setup().invokeThisMethodInApplicationDidReceiveRemoteNotification(*app, payload);
        EXPECT_EQ(setupRecorder->handed.size(), c.handed ? 1 : 0) << int(c.state);
    }
    EXPECT_EQ(setupRecorder->handed.value(0), payload);
}

TEST_F(ChatSetupTest, BadgeMarkingShowsTheCountOrDotsFromOneHundred) {
    ui::ViewController* tab = navigator().tabBarController()->viewControllers().first();
    const struct {
        int count;
        QString badge;
        int icon;
    } cases[] = {{-3, "", 0}, {0, "", 0}, {1, "1", 1}, {99, "99", 99}, {100, "···", 100}, {250, "···", 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // A dummy badge is set first so that clearing it to empty can be observed.
        tab->tabBarItem()->setBadgeValue("x");
        setup().exampleMarkBadgeWithTotalUnreadCount(c.count, tab);
        EXPECT_EQ(tab->tabBarItem()->badgeValue(), c.badge);
        EXPECT_EQ(QCoreApplication::instance()->property(ChatServiceSetup::kApplicationIconBadgeProperty).toInt(), c.icon);
    }
}

TEST_F(ChatSetupTest, APeerChatGoesOnTheSelectedTabWithTheBarHiddenAndTheConsultationTitle) {
    ASSERT_TRUE(signIn(kDoctor));
    ui::NavigationController* stack = selectedStack();
    const int before = stack->count();
    // Whatever stack the caller passes, the chat goes to the selected tab.
    ui::NavigationController elsewhere(new ui::ViewController);
    setup().exampleOpenConversationViewControllerWithPeerId(kColleague, &elsewhere);
    ASSERT_EQ(stack->count(), before + 1);
    EXPECT_EQ(elsewhere.count(), 1);
    auto* chat = qobject_cast<mirvale::RConversationController*>(stack->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    EXPECT_EQ(chat->peerId(), kColleague);
    ASSERT_TRUE(waitUntil([&] { return chat->isLoaded(); }));
    EXPECT_EQ(chat->navigationItem()->title(), "会诊");
    stack->finishTransition();
    // After the push finishes, the tab bar is hidden because the chat hides the bottom bar when
    // pushed.
    EXPECT_TRUE(navigator().tabBarController()->isTabBarHidden());

    // Leaving the chat takes its overlay along.
    mirvale::ChatHUD::chatShowMessage("等待", chat->view());
    stack->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hudOn(chat->view()));
}

TEST_F(ChatSetupTest, ChatsOpenedByIdTakeTheGivenNameOrNoTitleAtAll) {
    ASSERT_TRUE(signIn(kDoctor));
    Client* colleague = openClient(kColleague);
    auto group = create(colleague, "心内科", {kColleague, kDoctor});
    ASSERT_TRUE(group);
    ui::NavigationController* stack = selectedStack();
    const struct {
        QString name;
        QString title;
    } cases[] = {{"科室群", "科室群"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ChatServiceSetup::exampleOpenConversationViewControllerWithConversaionId(group->conversationId(), c.name,
                                                                                 nullptr);
        auto* chat = qobject_cast<mirvale::RConversationController*>(stack->topViewController());
        ASSERT_TRUE(chat);
        EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
        ASSERT_TRUE(waitUntil([&] { return chat->isLoaded(); }));
        // Never the conversation's own name.
        EXPECT_EQ(chat->navigationItem()->title(), c.title);
        // Each case pops back to the root so the next chat is the top screen.
        stack->popToRootViewController(false);
    }
}

TEST_F(ChatSetupTest, FetchingAConversationPutsItOnTheRecentListJoiningWhenNeeded) {
    ASSERT_TRUE(signIn(kDoctor));
    Client* colleague = openClient(kColleague);
    auto member = create(colleague, "科室群", {kColleague, kDoctor});
    // The doctor is not a member of the second group until the service opens it to them.
    auto stranger = create(colleague, "患者群", {kColleague, "13900000001"});
    ASSERT_TRUE(member && stranger);
    // The service has opened the other one to the doctor (as its department's).
    openTo(kDoctor, stranger->conversationId());
    // The doctor is already in the first conversation, the second needs a join, and the third id
    // names no conversation.
    setup().fetchConversation(member->conversationId());
    setup().fetchConversation(stranger->conversationId());
    setup().fetchConversation("no-such-conversation");
    auto listed = [&](const QString& id) {
        for (const auto& c : kit().recentConversations())
            if (c->conversationId() == id) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return listed(member->conversationId()) && listed(stranger->conversationId()); }));
    // The unknown id adds nothing: exactly the two real conversations are listed.
    EXPECT_EQ(kit().recentConversations().size(), 2);
    // The join went through, though nobody waited for it.
    ASSERT_TRUE(waitUntil([&] {
        // Membership is read through the colleague's client, so the join must have reached the
        // service and not only the doctor's side.
        auto [c, e] = fetch(colleague, stranger->conversationId());
        return c && c->members().contains(kDoctor);
    }));
}

TEST_F(ChatSetupTest, SignOutFromAScreenShowsTheClosingOverlayUntilTheCloseAnswers) {
    ASSERT_TRUE(signIn(kDoctor));
    drainBars();
    // With no view controller, the overlay goes on the window.
    ChatServiceSetup::signOutFromViewController(nullptr);
    ui::ProgressHud* hud = hudOn(window.get());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->detailsLabelText(), "close client ...");
    // The wait ends once the kit is closed and a bar shows; one more pass of events lets the
    // overlay finish hiding.
    ASSERT_TRUE(waitUntil([&] { return !kit().isOpened() && ui::MessageBar::current(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hudOn(window.get()));
}

TEST_F(ChatSetupTest, TheSharedInstanceIsMadeOnceUnderConcurrentFirstCalls) {
    QList<ChatServiceSetup*> seen;
    std::mutex mutex;
    std::vector<std::unique_ptr<QThread>> threads;
    // Eight threads ask for the shared instance at the same time. Each pointer is appended under
    // the mutex because the list is shared between threads.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back(QThread::create([&] {
            ChatServiceSetup* instance = &ChatServiceSetup::sharedInstance();
            std::lock_guard lock(mutex);
            seen.append(instance);
        }));
    }
    for (auto& t : threads) t->start();
    for (auto& t : threads) t->wait();
    ASSERT_EQ(seen.size(), 8);
    // All eight threads got the same object that setup() returns.
    for (ChatServiceSetup* instance : seen) EXPECT_EQ(instance, &setup());
}

}  // namespace
}  // namespace chattest
