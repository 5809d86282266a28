// The conversation screen's input bar, sending, and what it looks like.
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "ChatKitFixture.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/InputBar.h"
#include "chatkit/MessageCell.h"
#include "chatkit/MorePanel.h"
#include "support/Screenshot.h"
#include "ui/Button.h"
#include "ui/ImageLoader.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"
#include "ui/Window.h"

namespace chatkittest {
namespace {

using chatkit::ConversationViewController;
using chatkit::InputBar;

class ConversationScreenTest : public ChatKitFixture {
protected:
    void TearDown() override {
        // The layout step is static on InputBar and applies to every bar built after it is set, so
        // it is reset to empty before the base teardown; otherwise a step installed by one test
        // would arrange the bars of the tests after it.
        InputBar::setLayoutStep({});
        ChatKitFixture::TearDown();
    }
};

// Checks the input bar's own layout and then a layout step a program installs. The own layout puts
// the voice button, text view, emoji button and more button strictly left to right. The installed
// step removes voice and emoji, puts the more button first and fills the more panel from the
// registered plug-ins.
TEST_F(ConversationScreenTest, TheBarsOwnLayoutAndAProgramsLayoutStepWithoutVoiceAndEmoji) {
    kit().registerInputPlugin(ChatKit::InputPlugin::TakePhoto);
    kit().registerInputPlugin(ChatKit::InputPlugin::PickImage);
    kit().registerInputPlugin(ChatKit::InputPlugin::TakePhoto);  // once is enough
    {
        // Built before any step is installed, so this bar uses its own layout. The enclosing block
        // destroys it before the step below is set.
        InputBar bar;
        bar.resize(375, InputBar::kBarHeight);
        bar.show();
        // Guards the dereferences that follow. Without a layout step, both optional buttons are
        // expected to exist.
        ASSERT_TRUE(bar.voiceButton() && bar.emojiButton());
        // Each comparison needs one widget's right edge strictly left of the next one's left edge,
        // so neighbours may not overlap.
        EXPECT_LT(bar.voiceButton()->geometry().right(), bar.textView()->geometry().left());
        EXPECT_LT(bar.textView()->geometry().right(), bar.emojiButton()->geometry().left());
        EXPECT_LT(bar.emojiButton()->geometry().right(), bar.moreButton()->geometry().left());
    }
    // A program's arrangement: more button on the left, the text view beside it.
    InputBar::setLayoutStep([](InputBar& bar) {
        bar.removeVoiceButton();
        bar.removeEmojiButton();
        const QRect background(0, 0, bar.width(), InputBar::kBarHeight);
        bar.backgroundView()->setGeometry(background);
        const int side = 34;
        // The button sits 5 pixels from the left edge. Its top is background.bottom() − 8 − 34 +
        // 1; since a QRect's bottom is its height minus one, the button's bottom edge ends 8
        // pixels above the background's bottom row.
        bar.moreButton()->setGeometry(background.left() + 5, background.bottom() - 8 - side + 1, side, side);
        // The text view starts 5 pixels past the button: the button spans x 5 to 38, so the text
        // starts at 44. It runs to 5 pixels short of the right edge. Its height is at least 37,
        // even in a bar shorter than 49.
        const QRect text(bar.moreButton()->geometry().right() + 1 + 5, background.top() + 6,
                         background.right() - 5 - (bar.moreButton()->geometry().right() + 1 + 5) + 1,
                         std::max(37, background.height() - 12));
        bar.textView()->setGeometry(text);
        // The record button covers the text view grown by 5 on every side, 10 pixels wider and
        // taller, so it takes the text view's place.
        bar.voiceRecordButton()->setGeometry(text.adjusted(-5, -5, 5, 5));
    });
    // The step is installed before the screen is created, so the bar the screen builds for itself
    // runs it.
    ASSERT_EQ(openKit("me").code, 0);
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::PeerId, "peer");
    Shown shown = showConversation(screen);
    InputBar* bar = screen->inputBar();
    EXPECT_EQ(bar->voiceButton(), nullptr);
    EXPECT_EQ(bar->emojiButton(), nullptr);
    // These restate the step's numbers: the more button at x 5, and the text view at 38 + 6 = 44.
    EXPECT_EQ(bar->moreButton()->geometry().left(), 5);
    EXPECT_EQ(bar->textView()->geometry().left(), bar->moreButton()->geometry().right() + 6);
    // Titles and image names follow registration order. The second TakePhoto registration adds no
    // third entry.
    EXPECT_EQ(bar->morePanel()->titles(), (QStringList{"拍摄", "照片"}));
    EXPECT_EQ(bar->morePanel()->imageNames(), (QStringList{"chat_bar_icons_camera", "chat_bar_icons_pic"}));

    // Taken before the panel opens so the drop can be compared.
    const int tableHeight = screen->messageTable()->height();
    bar->moreButton()->click();
    EXPECT_TRUE(bar->isMorePanelShown());
    // Opening the more panel shrinks the message table by exactly the panel's height rather than
    // covering its rows.
    EXPECT_EQ(screen->messageTable()->height(), tableHeight - InputBar::kMorePanelHeight);
    ASSERT_EQ(bar->morePanel()->buttons().size(), 2);
    // Both plug-ins show their drawn icons.
    for (ui::Button* button : bar->morePanel()->buttons())
        EXPECT_FALSE(button->imageForState(ui::Button::State::Normal).isNull()) << button->titleForState(ui::Button::State::Normal).toStdString();
    // Captures the shown conversation with the panel open; an empty result from the helper fails
    // the test.
    EXPECT_FALSE(testsupport::saveScreenshot(shown.host.get(), "chatkit_more_panel").isEmpty());
}

// Checks three things. A text of spaces sends nothing, and Return sends the text and clears the
// view. A picture goes out as an image message with its size and a file URL. The screen's row for
// it then carries the service's id and the same URL.
TEST_F(ConversationScreenTest, ReturnSendsTheTextAndAPictureGoesOutAsAnImageMessage) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::PeerId, "peer");
    Shown shown = showConversation(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));

    ui::TextView* text = screen->inputBar()->textView();
    text->setText("   ");
    // The peer's inbox must end with exactly two messages, so this Return on blank text has to
    // send nothing.
    QTest::keyClick(text, Qt::Key_Return);
    text->setText("hello there");
    QTest::keyClick(text, Qt::Key_Return);
    // A sent text leaves the view empty for the next one.
    EXPECT_EQ(text->text(), "");
    // Its 64 × 32 size is checked at the peer as the message's width and height.
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    screen->sendImage(picture);

    Inbox& inbox = this->inbox(peer);
    // Two and no more: one text and one image, the blank text having added none.
    ASSERT_TRUE(waitUntil([&] { return inbox.typed.size() == 2; }));
    EXPECT_EQ(inbox.typed[0].text(), "hello there");
    EXPECT_EQ(inbox.typed[1].mediaType(), realtime::kMediaTypeImage);
    EXPECT_EQ(inbox.typed[1].width(), 64);
    EXPECT_EQ(inbox.typed[1].height(), 32);
    EXPECT_FALSE(inbox.typed[1].fileUrl().isEmpty());
    // Rows sent from this screen carry an id starting with "local-" until the service answers. The
    // wait lasts until the image's row holds a service id.
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 2 &&
                                     !screen->messages()[1].messageId().startsWith("local-"); }));
    // The row is updated from the service's answer, so its file URL matches the one the peer
    // received.
    EXPECT_EQ(screen->messages()[1].fileUrl(), inbox.typed[1].fileUrl());
    EXPECT_EQ(kit().recentConversations().size(), 1) << "a conversation one wrote in is a recent one";
}

// More messages than two history queries of the service answer.
TEST_F(ConversationScreenTest, ManyMessagesCostOnlyTheCellsOnShow) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    // Two history chunks plus 50. With a chunk of 100, for example, that is 250 messages, which no
    // two queries of the service can return.
    const int count = 2 * ConversationViewController::kHistoryChunk + 50;
    for (int i = 0; i < count; ++i) pair->sendMessage(Message::textMessage(QStringLiteral("message %1").arg(i)), {});
    // The unread count reaching the full count means every message has arrived. The long bound
    // leaves room for sending them one at a time.
    ASSERT_TRUE(waitUntil([&] { return kit().unreadCountForConversationId(pair->conversationId()) == count; }, 90000));
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                  pair->conversationId());
    // A page as large as the count makes the first load bring every message, not just the latest
    // page.
    screen->setMessagesPageSize(count);
    Shown shown = showConversation(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == count; }));
    ui::TableView* table = screen->messageTable();
    EXPECT_EQ(screen->messages().first().text(), "message 0");
    EXPECT_EQ(screen->messages().last().text(), QStringLiteral("message %1").arg(count - 1));
    // Hundreds of rows but fewer than 30 cells: the table makes cells only for rows it shows.
    EXPECT_LT(table->cellCount(), 30);
    // It opens at the newest message.
    const auto rows = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    // The last visible row is the newest message, so the screen opens scrolled to the bottom.
    EXPECT_EQ(rows.back().row, count - 1);
    // Jumping to the top shows row 0 while the cell count stays under 40, so cells are reused
    // rather than one kept per row passed over.
    table->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, 0);
    EXPECT_LT(table->cellCount(), 40);
}

// With seven messages and a page size of three, the first load shows 4, 5, 6. Each call to
// loadOlderMessages puts the next older page on top: 1, 2, 3, then the short last page with only
// 0.
TEST_F(ConversationScreenTest, OlderMessagesComeInPagesAboveTheLatest) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    for (int i = 0; i < 7; ++i) send(pair, Message::textMessage(QString::number(i)));
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                  pair->conversationId());
    screen->setMessagesPageSize(3);
    Shown shown = showConversation(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 3; }));
    // The newest page is listed oldest first, so it starts at "4".
    EXPECT_EQ(screen->messages().first().text(), "4");
    screen->loadOlderMessages();
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 6; }));
    screen->loadOlderMessages();
    // Only one message is left for the third page, making seven.
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 7; }));
    QStringList texts;
    for (const auto& m : screen->messages()) texts << m.text();
    EXPECT_EQ(texts, (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
}

// Deliveries may come after the history that holds them (a busy machine, a
// session that opens with offline messages): an older message never lands
// below the latest.
TEST_F(ConversationScreenTest, LateDeliveriesOfOlderMessagesNeverLandBelowTheLatest) {
    Client* peer = openClient("peer");
    ASSERT_EQ(openKit("me").code, 0);
    ConversationPtr pair = create(peer, "", {"peer", "me"}, {}, true);
    QList<Message> sent;
    // send returns a pair whose first member is the sent message; these are kept so their
    // deliveries can be repeated below.
    for (int i = 0; i < 7; ++i) sent << send(pair, Message::textMessage(QString::number(i))).first;
    auto textsOn = [](ConversationViewController* screen) {
        QStringList texts;
        for (const auto& m : screen->messages()) texts << m.text();
        return texts;
    };
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                  pair->conversationId());
    screen->setMessagesPageSize(3);
    Shown shown = showConversation(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
    // Page size 3 shows the three newest of the seven.
    EXPECT_EQ(textsOn(screen), (QStringList{"4", "5", "6"}));

    // Older than the top waits for its page; the page's own is there once.
    emit kit().messageReceived(pair, sent[2]);
    emit kit().messageReceived(pair, sent[6]);
    EXPECT_EQ(textsOn(screen), (QStringList{"4", "5", "6"}));
    // A genuinely new message is appended below, making four rows.
    const Message latest = send(pair, Message::textMessage("7")).first;
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 4; }));
    // The older page brings 1, 2 and 3. sent[2] appears once, at its place in the history, not as
    // a late arrival at the bottom.
    screen->loadOlderMessages();
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 7; }));
    EXPECT_EQ(textsOn(screen), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    // The newest row is still the last message sent, not a repeated older delivery.
    EXPECT_EQ(screen->messages().last().messageId(), latest.messageId());
}

TEST_F(ConversationScreenTest, Screenshots) {
    const QString folder = rootDir();
    // Avatars are written to the test's root folder, and the image loader is told to read local
    // files from there.
    ui::ImageLoader::shared().setLocalFolders({folder});
    const QUrl annAvatar = QUrl::fromLocalFile(writeImage(folder, "ann.png", QColor(90, 140, 220), {80, 80}));
    const QUrl bobAvatar = QUrl::fromLocalFile(writeImage(folder, "bob.png", QColor(230, 150, 60), {80, 80}));
    // Answers every asked id at once on the calling thread: two known ids get a name and a drawn
    // avatar, and any other id gets a name without an avatar.
    kit().setFetchProfilesHook([annAvatar, bobAvatar](const QStringList& ids, chatkit::ProfilesCompletion done) {
        QList<chatkit::ParticipantPtr> list;
        for (const QString& id : ids) {
            if (id == "13800000001") list.append(std::make_shared<TestParticipant>(id, "王医生", annAvatar));
            else if (id == "13900000002") list.append(std::make_shared<TestParticipant>(id, "李明", bobAvatar));
            else list.append(std::make_shared<TestParticipant>(id, "张华"));
        }
        done(list, realtime::Error::none());
    });
    Client* bob = openClient("13900000002");
    Client* zhang = openClient("13700000003");
    // The kit opens as the id the hook gives the first name and avatar to, so the conversations
    // below are seen from that side.
    ASSERT_EQ(openKit("13800000001").code, 0);
    ConversationPtr group = create(zhang, "内科讨论组", {"13700000003", "13800000001", "13900000002"});
    send(group, Message::textMessage("明天上午九点开会"));
    ConversationPtr other = create(zhang, "", {"13700000003", "13800000001"}, {}, true);
    send(other, Message::textMessage("好的，谢谢"));
    ConversationPtr pair = create(bob, "", {"13900000002", "13800000001"}, {}, true);
    send(pair, Message::textMessage("医生您好，我想咨询一下复查的时间。"));
    send(pair, Message::imageMessage("", writeImage(folder, "report.png", QColor(120, 180, 140), {400, 300})));
    send(pair, Message::textMessage("这是上次的化验单，麻烦您看一下，谢谢！这段话比较长，用来看换行的样子。"));
    // Five unread in all: one in the group, one in the other pair and three in this pair.
    ASSERT_TRUE(waitUntil([&] { return kit().totalUnreadCount() == 5; }));
    // The peer's profile must be cached before the conversation opens, so its title shows a name
    // rather than the client id.
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfileForClientId("13900000002") != nullptr; }));

    ui::Window window;
    auto* list = new chatkit::ConversationListController();
    list->setTitle("会话");
    auto* stack = new ui::NavigationController(list);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    // The screenshot is taken only after the first row's avatar has loaded, so it shows an image.
    ASSERT_TRUE(waitUntil([&] {
        auto* cell = static_cast<chatkit::ConversationListCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        return cell && !cell->avatarView()->image().isNull();
    }));
    ASSERT_FALSE(testsupport::saveScreenshot(&window, "chatkit_conversation_list").isEmpty());

    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::PeerId, "13900000002");
    // Pushed without animation so the stack shows the conversation at once.
    stack->pushViewController(screen, false);
    ASSERT_TRUE(waitUntil([&] { return screen->messages().size() == 3; }));
    screen->sendTextMessage("下周三上午可以来复查。");
    ASSERT_TRUE(waitUntil([&] {
        // Section 0, row 1 is the image message, the second of the three; the wait also covers the
        // reply sent just above.
        auto* cell = static_cast<chatkit::MessageCell*>(screen->messageTable()->cellForRowAtIndexPath({0, 1}));
        return screen->messages().size() == 4 && cell && !cell->imageBubble()->image().isNull();
    }));
    // The title is the name the profile hook gave the peer's id.
    EXPECT_EQ(screen->title(), "李明");
    ASSERT_FALSE(testsupport::saveScreenshot(&window, "chatkit_conversation").isEmpty());
}

}  // namespace
}  // namespace chatkittest
