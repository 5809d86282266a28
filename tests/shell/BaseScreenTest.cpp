#include <QAbstractButton>
#include <QFontMetricsF>
#include <cmath>

#include <gtest/gtest.h>

#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "ui/BarButtonItem.h"
#include "ui/KeyboardService.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::VARQBaseViewController;
using mirvale::VARQNavigationController;

namespace {

class RecordingScreen : public VARQBaseViewController {
public:
    int rightTaps = 0;
    int personalCenter = 0;
    int shows = 0;
    int hides = 0;
    void navigationRightButtonAction(QObject*) override { ++rightTaps; }
    void gotoPersonalCenter() override { ++personalCenter; }

protected:
    void keyboardWillShow(const ui::Notification&) override { ++shows; }
    void keyboardWillHide(const ui::Notification&) override { ++hides; }
};

struct StackFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    RecordingScreen* root = new RecordingScreen;
    VARQNavigationController* nav = new VARQNavigationController(root);

    StackFixture() {
        testsupport::resetProcessState();
        time.setAnimationsInstant(true);
        window.setRootViewController(nav);
        window.show();
    }
    ~StackFixture() override { testsupport::resetProcessState(); }
    QAbstractButton* leftButton(ui::ViewController* screen) {
        auto* item = screen->navigationItem()->leftBarButtonItem();
        return item ? qobject_cast<QAbstractButton*>(item->customView()) : nullptr;
    }
};

}  // namespace

TEST_F(StackFixture, LoadGivesTheBrandLook) {
    root->view();
    auto* bar = nav->navigationBar();
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(bar->barTintColor(), QColor(76, 155, 255));
    EXPECT_EQ(bar->tintColor(), QColor(Qt::white));
    EXPECT_EQ(bar->titleTextColor(), QColor(Qt::white));
    EXPECT_EQ(bar->backgroundImage().pixelColor(0, 0), QColor(76, 155, 255));
    EXPECT_EQ(root->view()->palette().color(QPalette::Window), QColor(238, 238, 238));
}

TEST_F(StackFixture, NotToBeLeftScreenHasNoBackAndNoDragUntilItGoes) {
    auto* marked = new RecordingScreen;
    marked->setCanNotGoBack(true);
    marked->view();
    marked->addLeftBarButtonItem();  // its own set-up may add one: appearing removes it
    nav->pushViewController(marked, false);
    EXPECT_FALSE(nav->canDragBack());
    auto* left = marked->navigationItem()->leftBarButtonItem();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(left->customView()), nullptr);
    EXPECT_TRUE(marked->navigationItem()->hidesBackButton());

    // A plain screen pushed above: the drag is on again.
    auto* plain = new RecordingScreen;
    nav->pushViewController(plain, false);
    EXPECT_TRUE(nav->canDragBack());
    nav->popViewController(false);
    EXPECT_FALSE(nav->canDragBack());
}

TEST_F(StackFixture, BarButtonsCallTheirHooks) {
    auto* screen = new RecordingScreen;
    nav->pushViewController(screen, false);
    screen->addRightBarButtonItemWithText(std::nullopt, std::nullopt);
    auto* right = qobject_cast<QAbstractButton*>(
        screen->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->size(), QSize(80, 30));
    right->click();
    EXPECT_EQ(screen->rightTaps, 1);

    screen->addRightBarButtonItemWithText(QString("保存"), QString("icon_182"));
    right = qobject_cast<QAbstractButton*>(screen->navigationItem()->rightBarButtonItem()->customView());
    EXPECT_EQ(right->text(), "保存");
    right->click();
    EXPECT_EQ(screen->rightTaps, 2);

    // The personal-centre picture alone is read out as the screen it opens, on either side.
    screen->addRightBarButtonItemWithText(std::nullopt, QString("icon_182"));
    right = qobject_cast<QAbstractButton*>(screen->navigationItem()->rightBarButtonItem()->customView());
    EXPECT_EQ(right->accessibleName(), "个人中心");

    screen->addLeftBarButtonItemWithPersonalCenter();
    ASSERT_NE(leftButton(screen), nullptr);
    // Fitted into the bar's row: all of it lies inside the bar, where a
    // pointer or a screen reader finds it.
    auto* bar = nav->navigationBar();
    const QRect inBar(leftButton(screen)->mapTo(bar, QPoint(0, 0)), leftButton(screen)->size());
    EXPECT_TRUE(bar->rect().contains(inBar)) << inBar.y() << "+" << inBar.height();
    EXPECT_EQ(inBar.width(), 50);
    EXPECT_EQ(leftButton(screen)->accessibleName(), "个人中心");
    leftButton(screen)->click();
    EXPECT_EQ(screen->personalCenter, 1);

    screen->addLeftBarButtonItem();
    ASSERT_NE(leftButton(screen), nullptr);
    EXPECT_EQ(leftButton(screen)->size(), QSize(80, 30));
    leftButton(screen)->click();
    EXPECT_EQ(nav->count(), 1);
}

TEST_F(StackFixture, KeyboardHooksOnlyWhileVisible) {
    auto& keyboard = ui::KeyboardService::shared();
    keyboard.injectWillShow({QRect(0, 400, 375, 267)});
    EXPECT_EQ(root->shows, 1);
    auto* above = new RecordingScreen;
    nav->pushViewController(above, false);
    keyboard.injectWillHide({QRect(0, 667, 375, 267)});
    EXPECT_EQ(root->hides, 0);
    EXPECT_EQ(above->hides, 1);
}

TEST(BaseScreenTextHeight, GrowsWithLinesAndSpacing) {
    QFont font;
    font.setPixelSize(15);
    const QFontMetricsF fm(font);
    const double one = VARQBaseViewController::tableviewRowHeightWithLineSpacing(5, 300, font, "短");
    EXPECT_NEAR(one, fm.height(), 1.0);  // one line: no spacing added
    const QString longText = QString("很长的描述文字").repeated(20);
    const double tight = VARQBaseViewController::tableviewRowHeightWithLineSpacing(0, 100, font, longText);
    const double loose = VARQBaseViewController::tableviewRowHeightWithLineSpacing(6, 100, font, longText);
    // The spacing goes between lines only: n lines add n - 1 spacings.
    const double spacings = (loose - tight) / 6.0;
    EXPECT_NEAR(spacings, std::round(spacings), 1e-6);
    const double lines = spacings + 1;
    EXPECT_GT(lines, 5);
    EXPECT_NEAR(tight / lines, one, 0.01);
    EXPECT_EQ(VARQBaseViewController::tableviewRowHeightWithLineSpacing(6, 100, font, ""), 0);
}

TEST_F(StackFixture, ShowAndHideSpinner) {
    auto* screen = new RecordingScreen;
    nav->pushViewController(screen, false);
    screen->showHUD();
    const auto huds = ui::ProgressHud::allHudsForView(screen->view());
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds.first()->mode(), ui::ProgressHud::Mode::Indeterminate);
    EXPECT_TRUE(huds.first()->detailsLabelText().isEmpty());
    testsupport::saveScreenshot(&window, "base_screen_spinner");
    screen->hideHUD();
    EXPECT_TRUE(ui::ProgressHud::allHudsForView(screen->view()).isEmpty());
}
