/*
 * Tests MessageForwarding::forwardText, which sends one text to a list of peers. While it runs, a
 * spinner HUD is shown on the window; afterwards a result HUD replaces it, and the failed and
 * total counts are reported through a callback exactly once. ForwardingTest signs in as the
 * doctor, records each callback call into a Result, and reads back what each peer's conversation
 * holds. settle() keeps pumping events after the first finish, so a second finish would be
 * counted. ForwardFromGroupTest opens a group conversation and reaches the forwarding picker
 * through the second long-press menu item, then checks the picker's list and the overlay after a
 * confirm or a cancel.
 */
#include <QTimer>

#include "chat/ChatFixture.h"
#include "chat/ChatHUD.h"
#include "chat/MessageForwarding.h"
#include "chat/RConversationController.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ContactPickerController.h"

namespace chattest {
namespace {

using mirvale::MessageForwarding;

// The spinner caption is built the same way, from the localized string plus three dots, so the
// check does not depend on the translation.
QString forwardingCaption() {
    return chatkit::localizedString(QString::fromUtf8(chatkit::strings::kTranspond)) + QStringLiteral("...");
}

class ForwardingTest : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_TRUE(signIn(kDoctor));
        drainBars();
    }

    struct Result {
        int calls = 0;
        // -1 means the callback never ran, which keeps it apart from a real count of zero.
        int failed = -1;
        int total = -1;
    };
    MessageForwarding::Finished recordInto(Result& result) {
        // The callback holds result by reference, so result must outlive the forwarding; each test
        // keeps it on its stack until the test ends.
        return [&result](int failed, int total) {
            ++result.calls;
            result.failed = failed;
            result.total = total;
        };
    }

    // Lets late answers arrive: a second finish would show up here.
    static void settle() {
        // Pumps events for 300 ms in 20 ms slices, so timers and answers due after the first
        // finish still run before the counts are checked.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // What the conversation of the doctor and the peer holds, newest last.
    QStringList textsBetweenDoctorAnd(Client* peer) {
        auto conversation = create(peer, QString(), {peer->clientId(), kDoctor}, {}, true);
        // When no conversation comes back, the result is an empty list, which then fails the
        // caller's comparison.
        if (!conversation) return {};
        std::optional<QList<Message>> messages;
        // Only the newest ten messages are read; the tests expect exactly one forwarded text.
        conversation->queryMessagesWithLimit(10, [&](QList<Message> found, const Error&) { messages = found; });
        // If no answer arrives, waitUntil fails the test and value_or below yields an empty list.
        EXPECT_TRUE(waitUntil([&] { return messages.has_value(); }));
        QStringList texts;
        for (const Message& m : messages.value_or(QList<Message>())) texts << m.text();
        return texts;
    }
};

TEST_F(ForwardingTest, ThreeContactsWithOneFailureFinishOnceWithTheFailedCount) {
    Client* first = openClient("13800000011");
    Client* second = openClient("13800000012");
    const QString unreachable = "13800000013";
    // Only the third number fails, after 5 ms with a service-unavailable error; the other numbers
    // go to the real conversation service, giving one failure among three sends.
    auto fetch = [unreachable](const QString& peer, realtime::ConversationCallback callback) {
        if (peer == unreachable) {
            QTimer::singleShot(5, [callback] { callback(nullptr, Error::make(kErrorServiceUnavailable, "down")); });
            return;
        }
        kit().conversationService().fetchConversationWithPeerId(peer, callback);
    };
    Result result;
    MessageForwarding::forwardText("明早空腹抽血", {first->clientId(), unreachable, second->clientId()}, fetch,
                                   recordInto(result));
    // The spinner is checked right after forwardText returns, before any answer has come in.
    ui::ProgressHud* spinner = hudOn(window.get());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->labelText(), forwardingCaption());
    EXPECT_EQ(spinner->mode(), ui::ProgressHud::Mode::Indeterminate);

    ASSERT_TRUE(waitUntil([&] { return result.calls > 0; }));
    settle();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.total, 3);
    // Exactly one HUD may remain: the spinner must be gone, replaced by a result HUD with a custom
    // view.
    const auto huds = ui::ProgressHud::allHudsForView(window.get());
    ASSERT_EQ(huds.size(), 1) << "the spinner gave way to the result";
    EXPECT_EQ(huds[0]->labelText(), "转发失败 1/3");
    EXPECT_EQ(huds[0]->mode(), ui::ProgressHud::Mode::CustomView);
    // The failed middle peer does not stop the others; the first and second peers each hold the
    // text once.
    EXPECT_EQ(textsBetweenDoctorAnd(first), QStringList{"明早空腹抽血"});
    EXPECT_EQ(textsBetweenDoctorAnd(second), QStringList{"明早空腹抽血"});
}

TEST_F(ForwardingTest, MoreThanThirtyContactsFinishOnceWhenAllHaveAnswered) {
    QStringList peers;
    // Each number is the prefix plus i padded to four digits, so i = 7 gives 13900000007; 35 peers
    // is more than thirty.
    for (int i = 0; i < 35; ++i) peers << QString("1390000%1").arg(i, 4, 10, QChar('0'));
    Result result;
    MessageForwarding::forwardText("停诊通知", peers, {}, recordInto(result));
    ASSERT_TRUE(waitUntil([&] { return result.calls > 0; }));
    settle();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.total, 35);
    const auto huds = ui::ProgressHud::allHudsForView(window.get());
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0]->labelText(), "转发完成");
    // Every one of them got it, the last included.
    Client* last = openClient(peers.last());
    EXPECT_EQ(textsBetweenDoctorAnd(last), QStringList{"停诊通知"});
}

TEST_F(ForwardingTest, NobodyChosenIsNothingToDo) {
    Result result;
    // With no peers, the callback must not run and no HUD may appear.
    MessageForwarding::forwardText("x", {}, {}, recordInto(result));
    settle();
    EXPECT_EQ(result.calls, 0);
    EXPECT_FALSE(hudOn(window.get()));
}

// Forwarding from a group conversation, through the long-press item.
class ForwardFromGroupTest : public ForwardingTest {
protected:
    void SetUp() override {
        ForwardingTest::SetUp();
        a = openClient("13800000021");
        b = openClient("13800000022");
        // The group holds a, the doctor and b; the picker is expected to list only a and b.
        group = create(a, "会诊群", {a->clientId(), kDoctor, b->clientId()});
        ASSERT_TRUE(group);
        chat = new mirvale::RConversationController(mirvale::RConversationController::OpenBy::ConversationId,
                                                    group->conversationId());
        pushAndLoad(chat);
        // finishTransition completes the push at once, so chat is the shown controller before its
        // menu is used.
        selectedStack()->finishTransition();
    }

    chatkit::ContactPickerController* forward(const QString& text) {
        // The long-press menu for a text message must have two items, and the second one is used
        // to forward.
        const auto items = kit().menuItemsForMessage(realtime::Message::textMessage(text), chat);
        EXPECT_EQ(items.size(), 2);
        if (items.size() < 2) return nullptr;
        items[1].action();
        // The picker is presented inside its own navigation stack, so it is found as that stack's
        // top controller.
        auto* stack = qobject_cast<ui::NavigationController*>(chat->presentedViewController());
        EXPECT_TRUE(stack) << "the picker comes in a stack of its own";
        return stack ? qobject_cast<chatkit::ContactPickerController*>(stack->topViewController()) : nullptr;
    }

    Client* a = nullptr;
    Client* b = nullptr;
    ConversationPtr group;
    mirvale::RConversationController* chat = nullptr;
};

TEST_F(ForwardFromGroupTest, ThePickerListsTheOtherMembersForSeveralChoices) {
    auto* picker = forward("检查结果已出");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), chatkit::localizedString(QString::fromUtf8(chatkit::strings::kTranspond)));
    EXPECT_TRUE(picker->allowsMultipleSelection());
    EXPECT_EQ(picker->listedIds(), (QStringList{a->clientId(), b->clientId()}));

    // Both listed members are selected before confirming, so the text is sent to two peers; the
    // test then waits for the completion HUD before reading their conversations.
    picker->toggleSelectionAtIndex(0);
    picker->toggleSelectionAtIndex(1);
    picker->confirm();
    ASSERT_TRUE(waitUntil([&] {
        auto* hud = hudOn(window.get());
        return hud && hud->labelText() == "转发完成";
    }));
    EXPECT_EQ(textsBetweenDoctorAnd(a), QStringList{"检查结果已出"});
    EXPECT_EQ(textsBetweenDoctorAnd(b), QStringList{"检查结果已出"});
}

TEST_F(ForwardFromGroupTest, AnEmptyChoiceShowsNoOverlay) {
    auto* picker = forward("检查结果已出");
    ASSERT_TRUE(picker);
    // Cancelling sends nothing, and after settle no overlay may be left on the window.
    picker->cancel();
    settle();
    EXPECT_FALSE(hudOn(window.get()));
}

}  // namespace
}  // namespace chattest
