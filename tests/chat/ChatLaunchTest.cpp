// The real chat set-up behind the app's own start: an approved doctor signed
// in on this device is signed in to chat and gets the group conversations.
#include <QTest>

#include "chat/ChatServiceSetup.h"
#include "chatkit/ChatKit.h"
#include "realtime/Conversation.h"
#include "shell/AppDelegate.h"
#include "shell/ShellFixture.h"
#include "ui/FakeWebView.h"
#include "ui/MessageBar.h"
#include "ui/WebView.h"

namespace {

using chatkit::ChatKit;

class ChatLaunchTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ui::WebView::setFactory(ui::FakeWebView::factory());
        mirvale::ChatServiceSetup::setSharedInstance(nullptr);  // the real set-up, not the recording one
    }
    void TearDown() override {
        app.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<ui::Application> app;
};

TEST_F(ChatLaunchTest, AnApprovedDoctorIsSignedInToChatAndGetsBothGroupConversations) {
    const auto doctor = addDoctor("13800000071", mirvale::keys::doctor::kApproved);
    ASSERT_FALSE(mirvale::ServiceFolderSetup::syncConversations(service(), dataDir()).isError());
    signIn(doctor);
    app = std::make_unique<ui::Application>(std::make_unique<mirvale::AppDelegate>());
    ASSERT_TRUE(app->finishLaunching());

    ChatKit& kit = ChatKit::sharedInstance();
    EXPECT_EQ(kit.deviceFolder(), deviceDir());
    auto listed = [&](const QString& id) {
        for (const auto& c : kit.recentConversations())
            if (c->conversationId() == id) return true;
        return false;
    };
    ASSERT_TRUE(shelltest::waitUntil([&] {
        return kit.isOpened() && listed(doctor.gid) && listed(doctor.conversationId);
    }));
    EXPECT_EQ(kit.clientId(), doctor.phone);
    EXPECT_EQ(kit.appId(), mirvale::AppSettings::current().applicationId);
    EXPECT_EQ(ui::Preferences::standard().stringForKey("CHAT_KEY_USERID"), doctor.phone);
    ASSERT_TRUE(ui::MessageBar::current());
    EXPECT_EQ(ui::MessageBar::current()->title(), "登陆成功");
}

TEST_F(ChatLaunchTest, NobodySignedInOnThisDeviceOpensNoChatSession) {
    const auto doctor = addDoctor("13800000072", mirvale::keys::doctor::kApproved);
    app = std::make_unique<ui::Application>(std::make_unique<mirvale::AppDelegate>());
    ASSERT_TRUE(app->finishLaunching());
    // Someone else's id is refused by the identity check the app set up.
    bool failed = false;
    mirvale::ChatServiceSetup::sharedInstance().invokeThisMethodAfterLoginSuccessWithClientId(
        doctor.phone, {}, [&](const QString&) { failed = true; });
    ASSERT_TRUE(shelltest::waitUntil([&] { return failed; }));
    EXPECT_FALSE(ChatKit::sharedInstance().isOpened());
}

// Only the operator's tool speaks as the ids the service itself speaks as:
// an account that has such a name (made before a sign-up's user name had to be
// its number) opens no chat session as it.
TEST_F(ChatLaunchTest, AnAccountNamedAsTheServicesOwnChatIdCannotSpeakAsIt) {
    const QString expertId = QString::fromUtf8(mirvale::keys::serviceid::kConsultant);
    const auto account = addDoctor(expertId, QString(), false, false);
    signIn(account);
    app = std::make_unique<ui::Application>(std::make_unique<mirvale::AppDelegate>());
    ASSERT_TRUE(app->finishLaunching());
    bool succeeded = false, failed = false;
    mirvale::ChatServiceSetup::sharedInstance().invokeThisMethodAfterLoginSuccessWithClientId(
        expertId, [&] { succeeded = true; }, [&](const QString&) { failed = true; });
    ASSERT_TRUE(shelltest::waitUntil([&] { return failed || succeeded; }));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(ChatKit::sharedInstance().isOpened());
}

}  // namespace
