#include <QRegularExpression>

#include "chat/ChatFixture.h"
#include "chat/ChatHUD.h"
#include "chat/MessageForwarding.h"
#include "chat/RConversationController.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/InputBar.h"
#include "ui/AlertController.h"
#include "ui/TextView.h"

namespace chattest {
namespace {

using mirvale::ChatHUD;
using mirvale::MessageForwarding;
using mirvale::RConversationController;

QStringList textsOf(const QList<Message>& messages) {
    QStringList texts;
    for (const Message& m : messages) texts << m.text();
    return texts;
}

bool hasLatinWord(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))); }

// Under load a reconnection and a forwarding take their time: only the
// condition ends a wait, the deadline is far.
constexpr int kPatience = testsupport::kProcessBoundMs;

// The doctor signed in to chat (the app's hooks installed), a one-to-one chat
// with a colleague open on the selected tab, and a group beside it. The
// doctor's chat session is then kicked by a second chat client of the same id,
// the way a second device signs in; "下线通知" asks, "重新登录" reconnects.
class ReconnectionTest : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_TRUE(signIn(kDoctor));
        drainBars();
        colleague = openClient(kColleague);
        pair = create(colleague, QString(), {kColleague, kDoctor}, {}, true);
        group = create(colleague, "心内科", {kColleague, kDoctor, "13800000003"});
        ASSERT_TRUE(pair && group);
        send(pair, Message::textMessage("早上好"));
        chat = new RConversationController(RConversationController::OpenBy::ConversationId, pair->conversationId());
        pushAndLoad(chat);
        selectedStack()->finishTransition();
        ASSERT_TRUE(waitUntil([&] { return textsOf(chat->messages()) == QStringList{"早上好"}; }, kPatience));
    }

    void TearDown() override {
        ui::AlertController::setAnswerer({});
        ChatFixture::TearDown();
    }

    // A second chat client of the doctor opens with force; the question shows.
    ui::AlertController* kick() {
        second = newClient(QString::fromUtf8(ChatKit::kClientTag));
        EXPECT_EQ(openSync(second, kDoctor, true).code, 0);
        EXPECT_TRUE(waitUntil([] { return ui::AlertController::topAlert() != nullptr; }, kPatience));
        ui::AlertController* alert = ui::AlertController::topAlert();
        if (alert) {
            EXPECT_EQ(alert->title(), string(chatkit::strings::kKickedTitle));
        }
        return alert;
    }

    // "重新登录", then waits until the session is open again and its overlay gone.
    void reconnect(ui::AlertController* alert) {
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->tapAction(string(chatkit::strings::kReconnect)));
        ASSERT_TRUE(waitUntil([&] { return kit().isOpened() && !hudOn(chat->view()); }, kPatience));
    }

    // What the service counts unread for the doctor, asked by a client of its own.
    int serviceUnreadCount(const ConversationPtr& conversation) {
        if (!auditor) auditor = openClient(kDoctor);
        return fetch(auditor, conversation->conversationId()).first->unreadMessagesCount();
    }

    void typeAndSend(const QString& text) {
        chat->inputBar()->textView()->setText(text);
        chat->inputBar()->send();
    }

    Client* colleague = nullptr;
    Client* second = nullptr;
    Client* auditor = nullptr;
    ConversationPtr pair;
    ConversationPtr group;
    RConversationController* chat = nullptr;
};

// The open chat rebinds to the new session: what came while kicked shows in
// it, the list's badges are the service's counts, and a send goes out.
TEST_F(ReconnectionTest, TheOpenChatAndTheListFollowTheNewSession) {
    ui::AlertController* alert = kick();
    send(pair, Message::textMessage("化验单出来了"));
    send(group, Message::textMessage("十点开会"));
    send(group, Message::textMessage("地点三楼"));
    // The device that kicked ours got them first (each device has its own delivery position).
    ASSERT_TRUE(waitUntil([&] { return inbox(second).texts().contains("地点三楼"); }, kPatience));
    reconnect(alert);

    ASSERT_TRUE(waitUntil([&] { return textsOf(chat->messages()) == QStringList({"早上好", "化验单出来了"}); },
                        kPatience))
        << textsOf(chat->messages()).join(',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return kit().unreadCountForConversationId(group->conversationId()) == 2; }, kPatience));
    EXPECT_EQ(serviceUnreadCount(group), 2);
    EXPECT_EQ(kit().unreadCountForConversationId(pair->conversationId()), 0) << "the open chat reads what it shows";
    EXPECT_TRUE(waitUntil([&] { return serviceUnreadCount(pair) == 0; }, kPatience));

    selectedStack()->popToRootViewController(false);
    selectedStack()->finishTransition();
    auto* list = qobject_cast<chatkit::ConversationListController*>(selectedStack()->topViewController());
    ASSERT_TRUE(list);
    list->refresh();
    QString badge;
    for (int row = 0; row < list->tableView()->numberOfRowsInSection(0); ++row) {
        if (list->conversations().value(row)->conversationId() != group->conversationId()) continue;
        auto* cell = qobject_cast<chatkit::ConversationListCell*>(list->tableView()->cellForRowAtIndexPath({row, 0}));
        if (cell && cell->badgeLabel()->isVisibleTo(cell)) badge = cell->badgeLabel()->text();
    }
    EXPECT_EQ(badge, "2");
}

TEST_F(ReconnectionTest, TheOpenChatSendsInTheNewSession) {
    reconnect(kick());
    drainBars();
    typeAndSend("明天复查");
    ASSERT_TRUE(waitUntil([&] { return inbox(colleague).texts().contains("明天复查"); }, kPatience));
    ASSERT_TRUE(waitUntil([&] {
        return chat->messages().size() == 2 && !chat->messages().last().messageId().startsWith("local-");
    }, kPatience));
    EXPECT_EQ(chat->messages().last().text(), "明天复查");
    EXPECT_TRUE(drainBars().empty());
}

// Before the person answers, a send cannot go out: it says so in the app's
// words and gives the typed text back.
TEST_F(ReconnectionTest, ASendWhileKickedFailsInChineseAndKeepsTheText) {
    kick();
    typeAndSend("还没发出去");
    ASSERT_TRUE(waitUntil([&] { return ui::MessageBar::current() != nullptr; }, kPatience));
    const auto bars = drainBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].title, "发送失败");
    EXPECT_FALSE(hasLatinWord(bars[0].description)) << bars[0].description.toStdString();
    EXPECT_EQ(textsOf(chat->messages()), QStringList{"早上好"});
    EXPECT_EQ(chat->inputBar()->textView()->text(), "还没发出去");
}

// A chat opened while kicked cannot load; it says so in the app's words and
// loads once the session is back.
TEST_F(ReconnectionTest, AChatOpenedWhileKickedLoadsOnceReconnected) {
    ui::AlertController* alert = kick();
    auto* late = new RConversationController(RConversationController::OpenBy::PeerId, kColleague);
    selectedStack()->pushViewController(late, false);
    selectedStack()->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return ui::MessageBar::current() != nullptr; }, kPatience));
    const auto bars = drainBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].title, string(chatkit::strings::kLoadFailed));
    EXPECT_FALSE(hasLatinWord(bars[0].description)) << bars[0].description.toStdString();
    EXPECT_FALSE(late->isLoaded());

    ASSERT_TRUE(alert->tapAction(string(chatkit::strings::kReconnect)));
    ASSERT_TRUE(waitUntil([&] { return late->isLoaded(); }, kPatience));
    EXPECT_EQ(late->conversationId(), pair->conversationId());
    EXPECT_EQ(textsOf(late->messages()), QStringList{"早上好"});
}

// Forwarding while the session is replaced: it finishes once, every contact
// counted, and no overlay is left over the window.
TEST_F(ReconnectionTest, AForwardingCaughtByTheReconnectionFinishesWithItsFailuresCounted) {
    // The list in front: the reconnection's overlay goes on the window too.
    selectedStack()->popToRootViewController(false);
    selectedStack()->finishTransition();
    QStringList contacts;
    for (int i = 0; i < 12; ++i) contacts << QStringLiteral("1390000%1").arg(i, 4, 10, QChar('0'));
    ui::AlertController::setAnswerer(
        [](ui::AlertController& alert) { alert.tapAction(string(chatkit::strings::kReconnect)); });
    int calls = 0;
    int failed = -1;
    MessageForwarding::forwardText("停诊通知", contacts, {}, [&](int f, int) {
        ++calls;
        failed = f;
    });
    // The kick lands while the forwarding's fetches and sends are on their way.
    second = newClient(QString::fromUtf8(ChatKit::kClientTag));
    second->open(kDoctor, true, {});
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }, kPatience)) << "the forwarding never finished";
    ASSERT_TRUE(waitUntil([&] { return kit().isOpened(); }, kPatience));
    QTest::qWait(100);
    EXPECT_EQ(calls, 1);
    ASSERT_GE(failed, 0);
    // Whatever did not fail reached its contact.
    int reached = 0;
    for (const QString& id : contacts) {
        Client* contact = openClient(id);
        const auto conversation = create(contact, QString(), {id, kDoctor}, {}, true);
        std::optional<QList<Message>> messages;
        conversation->queryMessagesWithLimit(5, [&](QList<Message> found, const Error&) { messages = found; });
        ASSERT_TRUE(waitUntil([&] { return messages.has_value(); }, kPatience));
        if (textsOf(*messages).contains("停诊通知")) ++reached;
    }
    EXPECT_EQ(reached, contacts.size() - failed);
    const auto huds = ui::ProgressHud::allHudsForView(window.get());
    ASSERT_EQ(huds.size(), 1) << "only the result is left on the window";
    EXPECT_EQ(huds[0]->labelText(), MessageForwarding::resultText(failed, int(contacts.size())));
}

// Each overlay goes with what showed it: the reconnection that ends first
// leaves the forwarding's spinner, which goes when the forwarding ends.
TEST_F(ReconnectionTest, EachOverlayIsHiddenByWhatShowedIt) {
    selectedStack()->popToRootViewController(false);
    selectedStack()->finishTransition();
    ui::AlertController* alert = kick();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->tapAction(string(chatkit::strings::kReconnect)));
    ui::ProgressHud* reconnecting = hudOn(window.get());
    ASSERT_TRUE(reconnecting);
    EXPECT_EQ(reconnecting->labelText(), "正在强制登录...");
    // A forwarding starts at once; its contact is answered only when the test says.
    QList<std::pair<QString, realtime::ConversationCallback>> held;
    auto holdingFetch = [&](const QString& peer, realtime::ConversationCallback callback) {
        held.append({peer, std::move(callback)});
    };
    int calls = 0;
    MessageForwarding::forwardText("停诊通知", {colleague->clientId()}, holdingFetch, [&](int, int) { ++calls; });
    ui::ProgressHud* forwarding = hudOn(window.get());
    ASSERT_TRUE(forwarding);
    ASSERT_NE(forwarding, reconnecting);
    EXPECT_EQ(forwarding->labelText(), string(chatkit::strings::kTranspond) + "...");

    ASSERT_TRUE(waitUntil([&] { return kit().isOpened() && held.size() == 1; }, kPatience));
    QCoreApplication::processEvents();
    QList<ui::ProgressHud*> huds = ui::ProgressHud::allHudsForView(window.get());
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0], forwarding) << "the reconnection took its own overlay, not the forwarding's";

    kit().conversationService().fetchConversationWithPeerId(held[0].first, held[0].second);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, kPatience));
    QCoreApplication::processEvents();
    huds = ui::ProgressHud::allHudsForView(window.get());
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0]->labelText(), "转发完成");
}

}  // namespace
}  // namespace chattest
