// The approval-status screen, the empty view it shows, the introduction
// screen, and screenshots of every account screen.
#include <QAbstractButton>
#include <QDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RCheckStatusController.h"
#include "account/RIntroduceController.h"
#include "account/RNewLoginController.h"
#include "account/VARQLoginViewController.h"
#include "account/VARQRegistryViewController.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQNavigationController.h"
#include "support/Screenshot.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "widgets/VARQEmptyView.h"

using namespace accounttest;
using mirvale::RCheckStatusController;
using mirvale::VARQEmptyView;

namespace {

// Fixture for the account screens, with helpers to show one screen in a fresh navigation stack and
// to compare pixel colours within a tolerance.
class AccountScreens : public AccountFixture {
protected:
    template <typename Screen>
    Screen* showInStack(Screen* screen) {
        // Replaces the window's root with a new stack holding the screen. Loading the view and
        // processing events lets layout finish before the caller reads geometry.
        window->setRootViewController(new mirvale::VARQNavigationController(screen));
        screen->view();
        QCoreApplication::processEvents();
        return screen;
    }
    static QColor pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }
    // Compares channel by channel and ignores alpha. For example, (76,155,255) and (80,150,250)
    // differ by 4, 5 and 5, so they match at the default tolerance of 12.
    static bool near(const QColor& a, const QColor& b, int tolerance = 12) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

}  // namespace

// The two known statuses each get their own headline and sentence with the excalmatoryMark image.
// No status, or any other text, gets the submitted texts with rightMark. The choice is made once,
// so a later setStatus leaves the shown texts as they were.
TEST_F(AccountScreens, StatusChoosesTextsAndImageOnce) {
    struct Case {
        const char* name;
        // nullopt means no status was given, which is distinct from any string.
        std::optional<QString> status;
        const char* headline;
        const char* sentence;
        const char* image;
    } cases[] = {
        {"pending", QStringLiteral("待审核"), "信息审核中", "您的信息正在审核中，我们的工作人员会尽快与您联系",
         "excalmatoryMark"},
        {"refused", QStringLiteral("审核未通过"), "信息审核未通过", "很抱歉您的信息没有审核通过！", "excalmatoryMark"},
        {"no status", std::nullopt, "申请提交成功", "您信息已提交成功，我们的工作人员会尽快与您联系", "rightMark"},
        {"other text", QStringLiteral("审核通过"), "申请提交成功", "您信息已提交成功，我们的工作人员会尽快与您联系",
         "rightMark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = new RCheckStatusController;
        // The status is set before the view loads.
        screen->setStatus(c.status);
        showInStack(screen);
        VARQEmptyView* empty = screen->emptyView();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->hintLabel1()->text(), QString::fromUtf8(c.headline));
        EXPECT_EQ(empty->hintLabel2()->text(), QString::fromUtf8(c.sentence));
        EXPECT_TRUE(empty->hintLabel2()->isVisible());
        EXPECT_EQ(empty->hintButton()->currentTitle(), QStringLiteral("跳转到个人中心"));
        const QImage expected = ui::Image::named(QString::fromUtf8(c.image));
        // Guards against two null images comparing equal.
        ASSERT_FALSE(expected.isNull()) << "the asset is there";
        EXPECT_EQ(empty->imageView()->image(), expected);
        // The empty view exactly fills the screen's view, which is shorter than the logical
        // screen.
        EXPECT_EQ(empty->geometry(), screen->view()->rect());
        EXPECT_LT(screen->view()->height(), ui::Screen::logicalSize().height());
        // A sentence that wraps leaves no lone word (two characters) on its last line.
        QTextLayout layout(empty->hintLabel2()->text(), empty->hintLabel2()->font());
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(empty->hintLabel2()->width());
            lines << empty->hintLabel2()->text().mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        EXPECT_TRUE(lines.size() == 1 || lines.last().size() > 2) << lines.join('|').toStdString();
        // A later status changes nothing on show.
        screen->setStatus(QStringLiteral("审核未通过"));
        EXPECT_EQ(empty->hintLabel1()->text(), QString::fromUtf8(c.headline));
        // The personal-centre button on the right, no back button, no own title.
        auto* right = screen->navigationItem()->rightBarButtonItem();
        ASSERT_NE(right, nullptr);
        EXPECT_NE(qobject_cast<QAbstractButton*>(right->customView()), nullptr);
        EXPECT_TRUE(screen->title().isEmpty());
    }
}

// For each status, opening the status state puts a status screen at the root of both tabs, each
// with its tab's title and the status that was passed in.
TEST_F(AccountScreens, NavigatorPlacesStatusScreensInBothTabsWithTheirTitles) {
    for (const char* status : {"待审核", "审核未通过"}) {
        SCOPED_TRACE(status);
        navigator().openCheckStatusController(QString::fromUtf8(status));
        auto* tabs = navigator().tabBarController();
        ASSERT_NE(tabs, nullptr);
        const QString titles[] = {QStringLiteral("会诊"), QStringLiteral("患者")};
        for (int tab : {0, 1}) {
            auto* stack = qobject_cast<ui::NavigationController*>(tabs->viewControllers().value(tab));
            ASSERT_NE(stack, nullptr);
            auto* screen = qobject_cast<RCheckStatusController*>(stack->viewControllers().value(0));
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->title(), titles[tab]);
            EXPECT_EQ(screen->status(), std::optional<QString>(QString::fromUtf8(status)));
        }
    }
}

// A status screen pushed over the conversation list, with going back disabled, has a button that
// switches the navigator to the status state with the pending status on the first tab and one
// screen on the root stack.
TEST_F(AccountScreens, SubmittedScreenButtonTurnsBothTabsToPending) {
    navigator().openConversationListViewController();
    auto* screen = new RCheckStatusController;
    screen->setCanNotGoBack(true);
    navigator().mainNav()->pushViewController(screen, false);
    screen->view();
    screen->emptyView()->hintButton()->click();
    EXPECT_EQ(navigator().state(), mirvale::VARQAppNavigator::State::CheckStatus);
    auto* stack = qobject_cast<ui::NavigationController*>(navigator().tabBarController()->viewControllers().value(0));
    auto* first = stack ? qobject_cast<RCheckStatusController*>(stack->viewControllers().value(0)) : nullptr;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->status(), std::optional<QString>(QStringLiteral("待审核")));
    EXPECT_EQ(navigator().mainNav()->viewControllers().size(), 1) << "the root stack is back at the tab bar";
}

// The second line decides where the button sits. Any second line, even an empty one, keeps the
// label shown and the button at kButtonTop. No second line hides the label and places the button
// 15 below the first label's bottom.
TEST_F(AccountScreens, EmptyViewSecondLineDecidesWhereTheButtonSits) {
    struct Case {
        const char* name;
        std::optional<QString> second;
        bool secondShown;
        int buttonTop;
    } cases[] = {
        {"second line", QStringLiteral("点击添加！"), true, VARQEmptyView::kButtonTop},
        {"empty second line", QString(""), true, VARQEmptyView::kButtonTop},
        {"no second line", std::nullopt, false, VARQEmptyView::kLabel1Top + VARQEmptyView::kLabelHeight + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARQEmptyView empty;
        // Counts runs of the block; a single click must run it exactly once.
        int taps = 0;
        empty.setLabel1Text(QStringLiteral("你还没有添加个人基础健康信息"), c.second, QStringLiteral("添加"),
                            QStringLiteral("rightMark.png"), [&] { ++taps; });
        empty.show();
        EXPECT_EQ(empty.hintLabel2()->isVisible(), c.secondShown);
        if (c.second) {
            EXPECT_EQ(empty.hintLabel2()->text(), *c.second);
        }
        EXPECT_EQ(empty.hintButton()->geometry().top(), c.buttonTop);
        EXPECT_GT(empty.hintButton()->geometry().top(), empty.hintLabel1()->geometry().bottom());
        EXPECT_EQ(empty.hintButton()->currentTitle(), QStringLiteral("添加"));
        empty.hintButton()->click();
        EXPECT_EQ(taps, 1);
    }
    // With an empty block and an empty title, a click does nothing, block() is falsy and the
    // button has no title.
    VARQEmptyView blockless;
    blockless.setLabel1Text(QStringLiteral("还没有发表过文章"), std::nullopt, QString(), QStringLiteral("rightMark"), {});
    blockless.hintButton()->click();  // nothing to run, nothing happens
    EXPECT_FALSE(blockless.block());
    EXPECT_TRUE(blockless.hintButton()->currentTitle().isEmpty());
}

// The introduction has no way back, keeps its row unselectable, and leads to registration and to
// the form. Leaving the form restores the introduction's no-drag-back setting.
TEST_F(AccountScreens, IntroductionCannotBeLeftAndLeadsToTheSignInForm) {
    navigator().openStartupViewController();
    auto* stack = navigator().mainNav();
    auto* intro = qobject_cast<mirvale::RIntroduceController*>(stack->topViewController());
    ASSERT_NE(intro, nullptr);
    intro->view();
    QCoreApplication::processEvents();
    EXPECT_TRUE(intro->canNotGoBack());
    EXPECT_FALSE(stack->canDragBack());
    EXPECT_TRUE(intro->navigationItem()->hidesBackButton());
    EXPECT_EQ(intro->title(), QStringLiteral("沐澜"));
    // Pins the introduction's content: four titles, and a first description of 29 characters.
    EXPECT_EQ(intro->titleAry().size(), 4);
    EXPECT_EQ(intro->descriptionAry().value(0).size(), 29);
    EXPECT_EQ(intro->tableView()->numberOfRowsInSection(0), 1);
    // A single row, 410 tall.
    EXPECT_EQ(intro->tableView()->rectForRowAtIndexPath({0, 0}).height(), 410);

    // Tapping the row changes nothing.
    intro->tableView()->selectRowAtIndexPath(ui::IndexPath{0, 0}, false);
    intro->didSelectRowAtIndexPath(*intro->tableView(), {0, 0});
    EXPECT_FALSE(intro->tableView()->indexPathForSelectedRow().has_value());
    EXPECT_EQ(stack->topViewController(), intro);

    // "现在进驻" opens registration; "已有账号？  " the form.
    intro->enterButton()->click();
    QCoreApplication::processEvents();
    auto* registry = qobject_cast<mirvale::VARQRegistryViewController*>(stack->topViewController());
    ASSERT_NE(registry, nullptr);
    // Registration opened from the introduction uses its login style.
    EXPECT_TRUE(registry->loginStyle());
    // Popping without animation returns to the introduction.
    stack->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), intro);
    intro->loginButton()->click();
    QCoreApplication::processEvents();
    auto* form = qobject_cast<mirvale::RNewLoginController*>(stack->topViewController());
    ASSERT_NE(form, nullptr);
    // Drag-back is allowed on the form and is turned off again once the introduction is back on
    // top.
    EXPECT_TRUE(stack->canDragBack());
    // Back from the form shows the introduction again.
    auto* back = form->navigationItem()->leftBarButtonItem();
    ASSERT_NE(back, nullptr);
    auto* backButton = qobject_cast<QAbstractButton*>(back->customView());
    ASSERT_NE(backButton, nullptr);
    backButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), intro);
    EXPECT_FALSE(stack->canDragBack());
}

// Saves a screenshot of each account screen and spot-checks colours on them: the gradient's
// corners, the buttons' fill, the footers and the bar tint.
TEST_F(AccountScreens, Screenshots) {
    const QSize screen = ui::Screen::logicalSize();
    // Introduction: gradient from light blue at the top right to violet at the bottom left.
    navigator().openStartupViewController();
    auto* intro = qobject_cast<mirvale::RIntroduceController*>(navigator().mainNav()->topViewController());
    ASSERT_NE(intro, nullptr);
    QCoreApplication::processEvents();
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_introduction").isEmpty());
    const QImage introShot = intro->view()->grab().toImage();
    // Samples pixels just inside the top-right and bottom-left corners, with a tolerance of 20,
    // against the ends of the gradient.
    EXPECT_TRUE(near(pixel(introShot, {introShot.width() - 2, 1}), QColor(123, 221, 249), 20));
    EXPECT_TRUE(near(pixel(introShot, {1, introShot.height() - 2}), QColor(92, 97, 203), 20));
    const QImage whole = window->grab().toImage();
    // Samples 60 points right of the button's centre, mapped into the window, and expects the blue
    // within the default tolerance.
    const QPoint enter = intro->enterButton()->mapTo(window.get(), intro->enterButton()->rect().center() + QPoint(60, 0));
    EXPECT_TRUE(near(pixel(whole, enter), QColor(76, 155, 255)));

    // Form sign-in.
    intro->loginButton()->click();
    QCoreApplication::processEvents();
    auto* form = qobject_cast<mirvale::RNewLoginController*>(navigator().mainNav()->topViewController());
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_form_sign_in").isEmpty());
    const QImage formShot = window->grab().toImage();
    const QPoint login = form->registerButton()->mapTo(window.get(), form->registerButton()->rect().center() + QPoint(60, 0));
    EXPECT_TRUE(near(pixel(formShot, login), QColor(76, 155, 255)));
    QWidget* formFooter = form->tableView()->footerViewForSection(0);
    ASSERT_NE(formFooter, nullptr);
    // An exact colour match, with no tolerance, a little inside the footer's top-left corner.
    EXPECT_EQ(pixel(formShot, formFooter->mapTo(window.get(), QPoint(5, 5))), QColor(251, 251, 251));
    EXPECT_EQ(navigator().mainNav()->navigationBar()->barTintColor(), QColor(76, 155, 255));

    // Returning-user sign-in, with a remembered user name.
    ui::Preferences::standard().setString(QStringLiteral("kAppLoginStatusForStart"), QStringLiteral("13800000001"));
    navigator().openLoginViewController();
    QCoreApplication::processEvents();
    auto* returning = qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController());
    ASSERT_NE(returning, nullptr);
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_returning_sign_in").isEmpty());
    const QImage returningShot = window->grab().toImage();
    QWidget* footer = returning->tableView()->footerViewForSection(0);
    ASSERT_NE(footer, nullptr);
    // Samples just above the footer's bottom edge.
    EXPECT_EQ(pixel(returningShot, footer->mapTo(window.get(), QPoint(5, footer->height() - 5))), QColor(Qt::white))
        << "a white footer under the row";
    // Samples 10 points down from the top-left of the screen's view, which must be the grey
    // background.
    EXPECT_EQ(pixel(returningShot, returning->view()->mapTo(window.get(), QPoint(5, 10))), QColor(242, 242, 242));

    // Approval status, both statuses.
    for (const auto& [status, name] : {std::pair{"待审核", "account_status_pending"},
                                       std::pair{"审核未通过", "account_status_refused"}}) {
        navigator().openCheckStatusController(QString::fromUtf8(status));
        QCoreApplication::processEvents();
        ASSERT_FALSE(testsupport::saveScreenshot(window.get(), QString::fromUtf8(name)).isEmpty());
    }
    // The window stays at the logical screen size through every state change.
    EXPECT_EQ(window->size(), screen);
}
