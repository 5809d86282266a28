/*
 * Presents a custom modal alert over a root controller in a 375 × 667 window and checks its
 * layout, button styling and dismissal. present() builds the alert from a message and items,
 * presents it animated, and advances the clock two seconds so it is on screen. A tap, whether
 * through buttonAction or a button click, starts dismissal. The item's block runs only after the
 * alert has gone, so tests advance the clock again before checking.
 */
#include <QAbstractButton>

#include <gtest/gtest.h>

#include "shell/VARQAlertController.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::VARQAlertController;
using mirvale::VARQAlertItem;

namespace {

struct ModalAlertFixture : ::testing::Test {
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 667;
    ui::ManualTimeSource time;
    ui::Window window;
    mirvale::VARQBaseViewController* root = new mirvale::VARQBaseViewController;

    ModalAlertFixture() {
        // Instant animations let present() and each dismissal finish within one clock advance; one
        // test turns this off to watch the closing phase.
        time.setAnimationsInstant(true);
        window.resize(kWidth, kHeight);
        window.setRootViewController(root);
        window.show();
    }

    VARQAlertController* present(const QString& content, const QList<VARQAlertItem>& items) {
        auto* alert = new VARQAlertController(content, items);
        root->presentViewController(alert, true);
        time.advanceSeconds(2);
        return alert;
    }
};

}  // namespace

TEST_F(ModalAlertFixture, ButtonsShareTheBoxWidthWithHalfPointRulesBetween) {
    struct Case {
        int items;
        int buttonWidth;
    };
    // Box width 275: two buttons of (275 - 0.5) / 2, one button of 275.
    for (const Case c : {Case{1, 275}, Case{2, 137}, Case{3, 91}}) {
        SCOPED_TRACE(c.items);
        QList<VARQAlertItem> items;
        for (int i = 0; i < c.items; ++i) items << VARQAlertItem::itemWithTitle(QString::number(i), {});
        auto* alert = present(QStringLiteral("确定退出登录？"), items);
        ASSERT_EQ(alert->buttons().size(), c.items);
        EXPECT_NEAR(alert->buttons().first()->width(), c.buttonWidth, 1);
        // The box is 100 points narrower than the window.
        EXPECT_EQ(alert->view()->width(), kWidth - 100);
        const QRect last = alert->buttons().last()->geometry();
        EXPECT_NEAR(last.right() + 1, kWidth - 100, 1);  // the row fills the box
        // Every remaining child of the box is a vertical rule between buttons, so n buttons have n
        // − 1 rules.
        const int rules = static_cast<int>(alert->view()->findChildren<QWidget*>().size()) -
                          c.items - 3;  // minus box, label and horizontal rule
        EXPECT_EQ(rules, c.items - 1);
        // The loop reuses one root, so each alert must be dismissed before the next one is
        // presented.
        alert->buttonAction(0);
        time.advanceSeconds(2);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(ModalAlertFixture, BoxIsCentredAndGrowsWithALongerMessage) {
    auto* shortOne = present(QStringLiteral("确定清除缓存？"), {VARQAlertItem::itemWithTitle("确认", {})});
    const QRect small = shortOne->view()->geometry();
    const double line = shortOne->contentLabelHeight(kWidth);
    // The box's left edge is at 50 = (375 − 275) / 2, and its height is the label's height plus
    // 80.5, centred on 333.5.
    EXPECT_EQ(small.x(), 50);
    EXPECT_NEAR(small.height(), line + 80.5, 1);
    EXPECT_NEAR(small.center().y(), kHeight / 2.0, 1);
    shortOne->buttonAction(0);
    time.advanceSeconds(2);

    auto* longOne = present(QStringLiteral("您并非我们的会员，申请成为会员后才能预约就医"),
                            {VARQAlertItem::itemWithTitle("申请会员", {}),
                             VARQAlertItem::itemWithTitle("再看看", {}, 1)});
    const QRect tall = longOne->view()->geometry();
    // The longer message wraps, so the box must grow by more than half of one line's height and
    // stay centred.
    EXPECT_GT(tall.height(), small.height() + line / 2);
    EXPECT_NEAR(tall.center().y(), kHeight / 2.0, 1);
    EXPECT_EQ(longOne->contentLabel()->accessibleName(),
              QStringLiteral("您并非我们的会员，申请成为会员后才能预约就医"));
}

TEST_F(ModalAlertFixture, ChosenBlockRunsOnlyOnceTheAlertHasGone) {
    QStringList ran;
    bool alertGoneWhenRun = false;
    auto* alert = present(
        QStringLiteral("确定退出登录？"),
        {VARQAlertItem::itemWithTitle("退出",
                                      [&] {
                                          ran << "退出";
                                          alertGoneWhenRun = root->presentedViewController() == nullptr;
                                      }),
         VARQAlertItem::itemWithTitle("取消", [&] { ran << "取消"; }, 1)});
    ASSERT_EQ(root->presentedViewController(), alert);
    // Animations now take time, so the close is still under way when the second button is pressed.
    time.setAnimationsInstant(false);
    alert->buttons().at(0)->click();
    alert->buttons().at(1)->click();  // a second press while it closes counts for nothing
    // No block runs at the click itself.
    EXPECT_TRUE(ran.isEmpty());
    time.advanceSeconds(2);
    EXPECT_EQ(ran, QStringList{"退出"});
    // The block saw no presented controller, so it ran after the dismissal had finished.
    EXPECT_TRUE(alertGoneWhenRun);
}

TEST_F(ModalAlertFixture, ItemWithoutBlockJustCloses) {
    // An item with an empty block still closes the alert.
    auto* alert = present(QStringLiteral("确定清除缓存？"), {VARQAlertItem::itemWithTitle("确认", {})});
    alert->buttons().at(0)->click();
    time.advanceSeconds(2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ModalAlertFixture, TitleColourFollowsTheItemKindAndLongTitlesShrinkToHalfAtMost) {
    const QString longTitle = QStringLiteral("这是一个非常非常非常非常非常非常长的按钮标题");
    auto* alert = present(QStringLiteral("确定退出登录？"),
                          {VARQAlertItem::itemWithTitle("退出", {}, 0),
                           VARQAlertItem::itemWithTitle("取消", {}, 1),
                           VARQAlertItem::itemWithTitle(longTitle, {}, 7)});
    auto button = [&](int i) { return static_cast<ui::Button*>(alert->buttons().at(i)); };
    // Kind 0 titles are blue, kind 1 titles are white, and an unknown kind such as 7 keeps a plain
    // button's default colour.
    EXPECT_EQ(button(0)->titleColorForState(ui::Button::State::Normal), QColor(76, 155, 255));
    EXPECT_EQ(button(1)->titleColorForState(ui::Button::State::Normal), QColor(Qt::white));
    EXPECT_EQ(button(2)->titleColorForState(ui::Button::State::Normal),
              ui::Button().titleColorForState(ui::Button::State::Normal));
    EXPECT_EQ(button(0)->font().pixelSize(), 15);
    // The long title shrinks from 15 px but stays at 8 px or more.
    EXPECT_LT(button(2)->font().pixelSize(), 15);
    EXPECT_GE(button(2)->font().pixelSize(), 8);
    EXPECT_EQ(button(2)->accessibleName(), longTitle);
}
