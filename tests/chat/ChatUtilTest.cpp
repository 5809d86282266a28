/*
 * Checks ChatUtil and ChatHUD, the helpers that show message bars, progress overlays, toasts and
 * the network indicator. Each test shows one, reads its style, text, icon or mode, and advances
 * the fixture's test clock to check when it leaves. When no view is given, overlays go on the
 * window. QPointer guards let a check pass whether an overlay is still hiding or already deleted.
 */
#include <QLabel>

#include "chat/ChatHUD.h"
#include "chat/ChatTexts.h"
#include "chat/ChatUtil.h"
#include "chat/ChatFixture.h"

namespace chattest {
namespace {

using mirvale::ChatError;
using mirvale::ChatHUD;
using mirvale::ChatUtil;

class ChatUtilTest : public ChatFixture {};

TEST_F(ChatUtilTest, MessageBarTypesPickTheStyleAndStayOneSecond) {
    const struct {
        int type;
        ui::MessageBarStyle style;
    } cases[] = {{0, ui::MessageBarStyle::Information},
                 {1, ui::MessageBarStyle::Information},
                 {2, ui::MessageBarStyle::Error},
                 {3, ui::MessageBarStyle::Success}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ChatUtil::showNotificationWithTitle("标题", "说明", c.type);
        auto* bar = ui::MessageBar::current();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->title(), "标题");
        EXPECT_EQ(bar->description(), "说明");
        EXPECT_EQ(bar->style(), c.style);
        // At 0.95 s the bar still shows. After a further 0.1 s plus two slide times, which is past
        // one second and both slides, it is gone.
        time.advanceSeconds(0.95);
        EXPECT_EQ(ui::MessageBar::current(), bar) << "gone before its second";
        time.advanceSeconds(0.1 + ui::MessageBar::kSlideSeconds * 2);
        QCoreApplication::processEvents();
        EXPECT_FALSE(ui::MessageBar::current());
    }
}

TEST_F(ChatUtilTest, ResultOverlaysCarryTheirIconAndLeaveAfterThreeTenths) {
    // This is the exact double value of the float 0.3, so the delay keeps float precision.
    EXPECT_EQ(ChatHUD::kResultSeconds, 0.30000001192092896);
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        ui::ProgressHud* hud = success ? ChatHUD::chatShowSuccess("好了") : ChatHUD::chatShowError("坏了");
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->parentWidget(), window.get());
        EXPECT_EQ(hud->labelText(), success ? "好了" : "坏了");
        EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::CustomView);
        auto* icon = qobject_cast<QLabel*>(hud->customView());
        ASSERT_TRUE(icon);
        // The icon must match the bundled success or error image pixel for pixel once both are
        // converted to ARGB32.
        const QImage expected = ui::ProgressHud::bundleImage(success ? "success" : "error");
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        QPointer<ui::ProgressHud> guard(hud);
        // At 0.29 s the overlay stays; at 0.301 s it is hiding or already deleted.
        time.advanceSeconds(0.29);
        EXPECT_FALSE(hud->isHiding());
        time.advanceSeconds(0.011);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!guard || guard->isHiding());
    }
}

TEST_F(ChatUtilTest, TextsStayTwoSecondsAndToastsShowOnlyText) {
    ui::ProgressHud* text = ChatHUD::chatShowText("提示");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->labelText(), "提示");
    EXPECT_EQ(text->mode(), ui::ProgressHud::Mode::CustomView);
    // The label that shows the text uses a size of kLabelFontSize pixels.
    for (QLabel* label : text->findChildren<QLabel*>())
        if (label->text() == "提示") {
            EXPECT_EQ(label->font().pixelSize(), ChatHUD::kLabelFontSize);
        }
    QPointer<ui::ProgressHud> textGuard(text);
    ui::ProgressHud* toast = ChatHUD::chatToast("吐司");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detailsLabelText(), "吐司");
    // The toast puts its text in the details label in text-only mode, while chatShowText uses the
    // main label with a custom view.
    EXPECT_EQ(toast->mode(), ui::ProgressHud::Mode::Text);
    QPointer<ui::ProgressHud> toastGuard(toast);
    // Both leave together: still up at 1.99 s, hiding at 2.01 s.
    time.advanceSeconds(1.99);
    EXPECT_FALSE(text->isHiding());
    EXPECT_FALSE(toast->isHiding());
    time.advanceSeconds(0.02);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!textGuard || textGuard->isHiding());
    EXPECT_TRUE(!toastGuard || toastGuard->isHiding());
}

TEST_F(ChatUtilTest, AMessageWithoutViewSpinsOnTheWindowUntilHidden) {
    ui::ProgressHud* hud = ChatHUD::chatShowMessage("请稍候");
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->parentWidget(), window.get());
    EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::Indeterminate);
    EXPECT_EQ(hud->labelText(), "请稍候");
    // A spinning message has no time limit. A minute later it is still the window's overlay, until
    // chatHideHUDForView with null hides it.
    time.advanceSeconds(60);
    EXPECT_EQ(hudOn(window.get()), hud);
    ChatHUD::chatHideHUDForView(nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hudOn(window.get()));
}

TEST_F(ChatUtilTest, ErrorsAreShownOrFilteredByDomain) {
    const struct {
        std::optional<ChatError> error;
        bool shown;
        QString text;
    } cases[] = {
        {std::nullopt, false, {}},
        {realtime::Error::make(mirvale::chattexts::kNetworkErrorDomain, -1009, "offline"), true, "网络连接发生错误"},
        {ChatUtil::errorWithText("出错了"), true, "出错了"},
    };
    // Worked cases: no error shows nothing and filters to true. A network-domain error shows the
    // app's network text rather than its own description. An error made by errorWithText shows its
    // own text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ChatHUD::chatAlertError(c.error), c.shown);
        ui::ProgressHud* hud = hudOn(window.get());
        EXPECT_EQ(hud != nullptr, c.shown);
        if (hud) {
            EXPECT_EQ(hud->labelText(), c.text);
        }
        // Overlays are hidden between the alert and the filter, so each call's overlay is checked
        // on its own.
        ui::ProgressHud::hideAllHudsForView(window.get(), false);
        QCoreApplication::processEvents();
        EXPECT_EQ(ChatHUD::chatFilterError(c.error), !c.shown);
        ui::ProgressHud::hideAllHudsForView(window.get(), false);
        QCoreApplication::processEvents();
    }
    // errorWithText builds an error in the ChatUtil domain, with code 0 both in the code field and
    // in userInfo.
    const ChatError own = ChatUtil::errorWithText("x");
    EXPECT_EQ(own.domain, mirvale::chattexts::kChatUtilDomain);
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(own.userInfo.value("code"), 0);
}

TEST_F(ChatUtilTest, WindowProgressTextHidesItselfAfterItsDuration) {
    ui::ProgressHud* hud = ChatUtil::showProgressText("close client ...", 10);
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->detailsLabelText(), "close client ...");
    EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::Indeterminate);
    QPointer<ui::ProgressHud> guard(hud);
    // With a duration of 10 s, the text is still shown at 9.9 s and hiding at 10.1 s.
    time.advanceSeconds(9.9);
    EXPECT_FALSE(hud->isHiding());
    time.advanceSeconds(0.2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!guard || guard->isHiding());
}

TEST_F(ChatUtilTest, NetworkIndicatorFollowsShowAndHide) {
    // Visibility follows the most recent show or hide call.
    ChatHUD::chatShowNetworkIndicator();
    EXPECT_TRUE(ChatHUD::isNetworkIndicatorVisible());
    ChatHUD::chatHideNetworkIndicator();
    EXPECT_FALSE(ChatHUD::isNetworkIndicatorVisible());
}

}  // namespace
}  // namespace chattest
