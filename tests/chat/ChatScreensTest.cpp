/*
 * Checks the chat screens as the app's factories and controllers build them: the conversation list
 * at the root of the first tab, the chat screen's back button and input bar layout, and two saved
 * screenshots. Each test runs on ChatFixture, which supplies the window, the selected tab's stack,
 * sign-in, helper clients and waiting. Screens are pushed and loaded there, then read through
 * their navigation items, bar buttons and geometry.
 */
#include "account/RPersonalCenterController.h"
#include "chat/ChatFixture.h"
#include "chat/ChatInputBarLayout.h"
#include "chat/RConversationController.h"
#include "chat/RConversationListController.h"
#include "chatkit/InputBar.h"
#include "chatkit/MorePanel.h"
#include "shell/ScreenFactories.h"
#include "support/Screenshot.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"
#include "ui/TextView.h"

namespace chattest {
namespace {

using mirvale::RConversationController;
using mirvale::RConversationListController;

class ChatScreensTest : public ChatFixture {
protected:
    // Pumps the event loop for about ms milliseconds of real time, handling events for at most 20
    // ms per pass, so layout and painting have run before a screenshot. With the default of 200 it
    // returns after roughly 200 ms, not after a set number of passes.
    static void settle(int ms = 200) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(ChatScreensTest, TheFirstTabIsTheConversationListWithItsPersonalCentreButton) {
    // The factory must hand out the list class itself.
    EXPECT_TRUE(dynamic_cast<RConversationListController*>(mirvale::makeConversationListController().get()));
    ui::NavigationController* stack = selectedStack();
    auto* list = qobject_cast<RConversationListController*>(stack->viewControllers().first());
    ASSERT_TRUE(list);
    // Reading view() loads the screen before its title and right bar item are read.
    list->view();
    EXPECT_EQ(list->title(), "会诊");
    ui::BarButtonItem* item = list->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    auto* button = qobject_cast<ui::Button*>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->size(), QSize(80, 30));
    // The personal centre button is an 80 by 30 custom view whose normal-state image is the named
    // asset icon_182.
    EXPECT_EQ(button->imageForState(ui::Button::State::Normal), ui::Image::named("icon_182"));
    // The tap pushes the personal centre on the tab's own stack.
    const int depth = stack->count();
    // The depth is read just before the click, so the check holds however many screens the tab
    // already had.
    button->click();
    EXPECT_EQ(stack->count(), depth + 1);
    EXPECT_TRUE(qobject_cast<mirvale::RPersonalCenterController*>(stack->topViewController()));
}

TEST_F(ChatScreensTest, TheChatScreenHasTheOrangeBackButtonThatPops) {
    ASSERT_TRUE(signIn(kDoctor));
    auto* chat = new RConversationController(RConversationController::OpenBy::PeerId, kColleague);
    pushAndLoad(chat);
    // Finishing the transition settles the push, so a count of 2 means the root list plus the
    // chat.
    selectedStack()->finishTransition();
    ASSERT_EQ(selectedStack()->count(), 2);
    ui::BarButtonItem* item = chat->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    auto* button = qobject_cast<ui::Button*>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->size(), QSize(50, 30));
    const QImage image = button->imageForState(ui::Button::State::Normal).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // Scans the back image row by row and stops at the first fully opaque pixel of exactly red
    // 255, green 72, blue 0. Converting to ARGB32 first lets pixelColor read plain channel values,
    // whatever format the image was stored in.
    bool orange = false;
    for (int y = 0; y < image.height() && !orange; ++y)
        for (int x = 0; x < image.width() && !orange; ++x) {
            const QColor c = image.pixelColor(x, y);
            orange = c.alpha() == 255 && c.red() == 255 && c.green() == 72 && c.blue() == 0;
        }
    EXPECT_TRUE(orange);
    // Clicking the back button pops the chat, and the count returns to 1 once the pop's transition
    // is finished.
    button->click();
    selectedStack()->finishTransition();
    EXPECT_EQ(selectedStack()->count(), 1);
}

TEST_F(ChatScreensTest, TheInputBarHasTheMoreButtonThenTheTextView) {
    ASSERT_TRUE(signIn(kDoctor));
    // The launch hook runs before the chat opens because it registers the input plugins that the
    // more panel lists below.
    setup().invokeThisMethodInDidFinishLaunching();
    auto* chat = new RConversationController(RConversationController::OpenBy::PeerId, kColleague);
    pushAndLoad(chat);
    chatkit::InputBar* bar = chat->inputBar();
    ASSERT_TRUE(bar);
    // Worked layout for a bar 375 wide at kBarHeight (the background's 50). The more button spans
    // x 5 to 39 and y 8 to 42. The text view spans x 44 to 370 and y 6 to 44. The record button is
    // the text rect grown by 5 on each side, (39, 1, 336, 48).
    bar->resize(375, chatkit::InputBar::kBarHeight);
    // Only the more button is present; the voice and emoji buttons are absent.
    EXPECT_FALSE(bar->voiceButton());
    EXPECT_FALSE(bar->emojiButton());
    EXPECT_EQ(bar->backgroundView()->geometry(), QRect(0, 0, 375, 50));
    EXPECT_EQ(bar->moreButton()->geometry(), QRect(5, 8, 34, 34));  // square, 8 above the bottom
    const QRect text(44, 6, 326, 38);                                  // 5 right of more, 5 from the right
    EXPECT_EQ(bar->textView()->geometry(), text);
    EXPECT_GE(text.height(), mirvale::ChatInputBarLayout::kTextMinHeight);
    EXPECT_EQ(bar->voiceRecordButton()->geometry(), text.adjusted(-5, -5, 5, 5));
    EXPECT_EQ(bar->morePanel()->titles(), (QStringList{"拍摄", "照片"}));
    EXPECT_EQ(bar->morePanel()->imageNames(), (QStringList{"chat_bar_icons_camera", "chat_bar_icons_pic"}));
}

TEST_F(ChatScreensTest, ScreenshotsOfTheListAndOfAChat) {
    // Conversations waiting for the doctor before the sign-in.
    Client* wang = openClient(kColleague);
    Client* patient = openClient("13900000001");
    auto department = create(wang, "心内科", {kColleague, kDoctor, "13800000003"});
    auto direct = create(patient, QString(), {"13900000001", kDoctor}, {}, true);
    ASSERT_TRUE(department && direct);
    send(department, Message::textMessage("明天上午的会诊改到十点"));
    send(direct, Message::textMessage("医生您好，我的化验单出来了"));
    send(direct, Message::imageMessage("化验单", writeImage("report.png", QColor(120, 180, 140), {240, 180})));
    send(direct, Message::textMessage("请帮我看一下"));

    ASSERT_TRUE(signIn(kDoctor));
    // Bars raised by the sign-in are cleared so none appears in the screenshot.
    drainBars();
    // This folder has no profile records: the names below stand in for the lookups' answers.
    ASSERT_TRUE(waitUntil([&] { return kit().cachedProfilesForClientIds({kColleague, "13900000001"}).has_value(); }));
    // The wait lets the kit's own lookup for these ids finish before these names are cached over
    // its result.
    kit().cacheProfiles({std::make_shared<Person>(kColleague, "王医生"),
                         std::make_shared<Person>("13900000001", "张女士"),
                         std::make_shared<Person>(kDoctor, "李医生")});
    // The two rows are the department group and the direct conversation.
    ASSERT_TRUE(waitUntil([&] { return kit().recentConversations().size() == 2; }));
    settle();
    testsupport::saveScreenshot(window.get(), "chat_conversation_list");

    // Opens the patient's chat on the selected tab. Its three earlier messages must load before
    // the doctor's reply makes four.
    setup().exampleOpenConversationViewControllerWithPeerId("13900000001", nullptr);
    auto* chat = qobject_cast<RConversationController*>(selectedStack()->topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return chat->isLoaded() && chat->messages().size() == 3; }));
    chat->sendTextMessage("好的，指标都在正常范围内");
    ASSERT_TRUE(waitUntil([&] { return chat->messages().size() == 4; }));
    selectedStack()->finishTransition();
    settle(400);
    testsupport::saveScreenshot(window.get(), "chat_conversation");
    // The chat's title is the fixed consultation title, not the patient's name.
    EXPECT_EQ(chat->navigationItem()->title(), "会诊");
}

}  // namespace
}  // namespace chattest
