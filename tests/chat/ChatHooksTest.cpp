#include "chat/ChatFixture.h"
#include "chat/ChatHUD.h"
#include "chat/ConversationHooks.h"
#include "chat/RConversationController.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListController.h"
#include "ui/NavigationItem.h"
#include "ui/Pasteboard.h"

namespace chattest {
namespace {

using mirvale::ChatHUD;
using mirvale::ConversationHooks;
using mirvale::RConversationController;

// Signed in as the doctor (which installs the hooks), with a group
// conversation of the doctor and a colleague open on the selected tab.
class ChatHooksTest : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_TRUE(signIn(kDoctor));
        drainBars();
        colleague = openClient(kColleague);
        group = create(colleague, "心内科", {kColleague, kDoctor, "13800000003"});
        ASSERT_TRUE(group);
        chat = new RConversationController(RConversationController::OpenBy::ConversationId, group->conversationId());
        pushAndLoad(chat);
        selectedStack()->finishTransition();
    }

    Client* colleague = nullptr;
    ConversationPtr group;
    RConversationController* chat = nullptr;
};

TEST_F(ChatHooksTest, InvalidConversationsByCode) {
    kit().cacheProfiles({std::make_shared<Person>("13800000008", "张主任")});
    const struct {
        int code;
        QString administrator;
        std::optional<Bar> bar;
        bool backToRoot;
    } cases[] = {
        {4401, "13800000008", Bar{"进群失败！", "请联系管理员张主任", ui::MessageBarStyle::Error}, true},
        {4401, "13800000009", Bar{"进群失败！", "请联系管理员13800000009", ui::MessageBarStyle::Error}, true},
        {4304, "13800000008", Bar{"群已满", "", ui::MessageBarStyle::Error}, false},
        {4000, "13800000008", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.administrator.toStdString());
        if (selectedStack()->topViewController() != chat) {
            chat = new RConversationController(RConversationController::OpenBy::ConversationId,
                                               group->conversationId());
            pushAndLoad(chat);
        }
        const int depth = selectedStack()->count();
        kit().conversationInvalid(group->conversationId(), chat, c.administrator,
                                  realtime::Error::make(c.code, "invalid"));
        selectedStack()->finishTransition();
        EXPECT_EQ(selectedStack()->count(), c.backToRoot ? 1 : depth);
        const auto bars = drainBars();
        ASSERT_EQ(bars.size(), c.bar ? 1u : 0u);
        if (c.bar) {
            EXPECT_EQ(bars[0].title, c.bar->title);
            EXPECT_EQ(bars[0].description, c.bar->description);
            EXPECT_EQ(bars[0].style, c.bar->style);
        }
    }
}

TEST_F(ChatHooksTest, OverlayActionTypes) {
    QWidget* view = chat->view();
    kit().overlayAction(chat, view, "加载中", chatkit::kOverlayShow);
    ui::ProgressHud* spinner = hudOn(view);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->mode(), ui::ProgressHud::Mode::Indeterminate);
    EXPECT_EQ(spinner->labelText(), "加载中");
    kit().overlayAction(chat, view, QString(), chatkit::kOverlayHide);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hudOn(view));

    for (int type : {chatkit::kOverlayError, chatkit::kOverlaySuccess}) {
        SCOPED_TRACE(type);
        kit().overlayAction(chat, view, "结果", type);
        ui::ProgressHud* result = hudOn(view);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->mode(), ui::ProgressHud::Mode::CustomView);
        EXPECT_EQ(result->labelText(), "结果");
        time.advanceSeconds(ChatHUD::kResultSeconds + 0.01);
        QCoreApplication::processEvents();
        EXPECT_FALSE(hudOn(view));
    }
    kit().overlayAction(chat, view, "无", 7);
    EXPECT_FALSE(hudOn(view));
}

TEST_F(ChatHooksTest, LongPressOffersCopyAndForwardForTextOnly) {
    const QList<chatkit::MenuItem> items = kit().menuItemsForMessage(realtime::Message::textMessage("血压正常"), chat);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, string(chatkit::strings::kCopy));
    EXPECT_EQ(items[1].title, string(chatkit::strings::kTranspond));
    ui::Pasteboard::general().setString(QString());
    items[0].action();
    EXPECT_EQ(ui::Pasteboard::general().string(), "血压正常");

    const QString image = writeImage("photo.png");
    EXPECT_TRUE(kit().menuItemsForMessage(realtime::Message::imageMessage(QString(), image), chat).isEmpty());
}

TEST_F(ChatHooksTest, ForcedReconnectionShowsWhyReopensAndHides) {
    const struct {
        int code;
        QString text;
    } cases[] = {{realtime::kErrorSessionKicked, "正在强制登录..."}, {realtime::kErrorServiceUnavailable, "正在重连聊天服务..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::optional<bool> answer;
        ConversationHooks::forceReconnect(realtime::Error::make(c.code, "offline"), true, chat,
                                          [&](bool succeeded, const realtime::Error&) { answer = succeeded; });
        ui::ProgressHud* hud = hudOn(chat->view());
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->labelText(), c.text);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(*answer);
        QCoreApplication::processEvents();
        EXPECT_FALSE(hudOn(chat->view()));
        EXPECT_TRUE(kit().isOpened());
        EXPECT_EQ(kit().clientId(), kDoctor);
    }
}

TEST_F(ChatHooksTest, ARefusedReconnectionAnswersNotGrantedWithoutOverlay) {
    std::optional<std::pair<bool, realtime::Error>> answer;
    ConversationHooks::forceReconnect(realtime::Error::make(realtime::kErrorSessionKicked, "kicked"), false, chat,
                                      [&](bool succeeded, const realtime::Error& error) {
                                          answer.emplace(succeeded, error);
                                      });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->first);
    EXPECT_TRUE(answer->second.isError());
    EXPECT_EQ(answer->second.domain, "ChatServiceSetup");
    EXPECT_EQ(answer->second.localizedDescription, "not granted");
    EXPECT_EQ(answer->second.code, 0);
    EXPECT_FALSE(hudOn(chat->view()));
    EXPECT_FALSE(hudOn(window.get()));
}

TEST_F(ChatHooksTest, AKickedSessionReconnectsThroughTheInstalledHook) {
    // Another process signs the same doctor in with force.
    Client* other = newClient(QString::fromUtf8(ChatKit::kClientTag));
    ASSERT_EQ(openSync(other, kDoctor, true).code, 0);
    ASSERT_TRUE(waitUntil([&] { return !kit().isOpened(); }));
    kit().answerReconnection(realtime::Error::make(realtime::kErrorSessionKicked, "kicked"), true);
    ui::ProgressHud* hud = hudOn(chat->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "正在强制登录...");
    ASSERT_TRUE(waitUntil([&] { return kit().isOpened() && !hudOn(chat->view()); }));
}

TEST_F(ChatHooksTest, NotificationsAndLocationsShowAsOneSecondBars) {
    kit().showNotification(chat, "发送失败", "请重试", chatkit::kNotificationError);
    kit().previewLocationMessage({31.2304, 121.4737}, "上海市");
    const auto bars = drainBars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].title, "发送失败");
    EXPECT_EQ(bars[0].description, "请重试");
    EXPECT_EQ(bars[0].style, ui::MessageBarStyle::Error);
    EXPECT_EQ(bars[1].title, "打开地理位置：上海市");
    EXPECT_EQ(bars[1].description, "纬度：31.2304\n经度：121.4737");
    EXPECT_EQ(bars[1].style, ui::MessageBarStyle::Information);
}

TEST_F(ChatHooksTest, ChoosingARowOpensTheConversationByIdWithItsName) {
    selectedStack()->popToRootViewController(false);
    auto* list = qobject_cast<chatkit::ConversationListController*>(selectedStack()->topViewController());
    ASSERT_TRUE(list);
    kit().conversationSelected({0, 0}, group, list);
    auto* opened = qobject_cast<RConversationController*>(selectedStack()->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->conversationId(), group->conversationId());
    ASSERT_TRUE(waitUntil([&] { return opened->isLoaded(); }));
    EXPECT_EQ(opened->navigationItem()->title(), "心内科");

    // An unnamed one-to-one conversation opens under the title of its row.
    kit().cacheProfiles({std::make_shared<Person>(kColleague, "李医生")});
    const auto pair = create(colleague, "", {kColleague, kDoctor}, {}, true);
    ASSERT_TRUE(pair);
    selectedStack()->popToRootViewController(false);
    kit().conversationSelected({0, 0}, pair, list);
    auto* peerChat = qobject_cast<RConversationController*>(selectedStack()->topViewController());
    ASSERT_TRUE(peerChat);
    ASSERT_TRUE(waitUntil([&] { return peerChat->isLoaded(); }));
    EXPECT_EQ(peerChat->navigationItem()->title(), "李医生");

    // No row actions of our own: the component keeps its delete.
    const auto actions = kit().editActionsForConversation({0, 0}, group, list);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].title, string(chatkit::strings::kDelete));
}

TEST_F(ChatHooksTest, LoadedMessagesTakeTheScreensOverlayAway) {
    ChatHUD::chatShowMessage("加载中", chat->view());
    kit().latestMessagesLoaded(chat, false, realtime::Error::make(realtime::kErrorTimedOut, "slow"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hudOn(chat->view()));
}

}  // namespace
}  // namespace chattest
