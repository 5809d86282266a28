// Rounded corners, borders, transformed frames, the tab bar sliding away and
// label measuring, on real widgets.
#include <QLabel>

#include <gtest/gtest.h>

#include "shell/LabelBounce.h"
#include "shell/TabBarControllerHideTabBar.h"
#include "shell/ViewAppliedAffineTransform.h"
#include "shell/ViewMakeRound.h"
#include "shell/ViewMarkBorderWithRandomColor.h"
#include "support/ProcessReset.h"
#include "ui/Animation.h"
#include "ui/ContainerView.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TimeSource.h"
#include "ui/ViewController.h"
#include "ui/ViewLayer.h"
#include "ui/Window.h"

using mirvale::ViewMakeRound;
using mirvale::ViewMarkBorderWithRandomColor;

// Checks the view helpers on real widgets: layer state after each rounding helper, pixels of a
// grabbed rounded view, outlines drawn over a whole tree, frames mapped through a layer transform,
// the tab bar sliding off screen on a manual clock, and label measuring. The fixture resets
// process-wide state before and after each test, so nothing carries between tests. Layer snapshots
// a view's corner radius, clipping, border colour and border width, so one equality covers all
// four.
class ViewCategoriesFixture : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetProcessState(); }
    void TearDown() override { testsupport::resetProcessState(); }

    struct Layer {
        double radius;
        bool clips;
        QColor border;
        double width;
        bool operator==(const Layer&) const = default;
    };
    // Uses find rather than of, so call it only for views that already have a layer.
    static Layer layerOf(QWidget* view) {
        const ui::ViewLayer* l = ui::ViewLayer::find(view);
        return {l->cornerRadius(), l->masksToBounds(), l->borderColor(), l->borderWidth()};
    }
};

TEST_F(ViewCategoriesFixture, EachRoundingLeavesItsLayerState) {
    const QColor blue(76, 155, 255);
    const QColor grey(204, 204, 204);
    const struct {
        const char* what;
        std::function<void(QWidget*)> apply;
        Layer expected;
    } cases[] = {
        {"radius keeps the earlier border", [](QWidget* v) { ViewMakeRound::makeRoundRadius(v, 6); },
         {6, true, Qt::green, 3}},
        {"radius with a grey border", [](QWidget* v) { ViewMakeRound::makeRoundWithBoudsAndradius(v, 4); },
         {4, true, grey, 1}},
        {"square with a coloured border", [&](QWidget* v) { ViewMakeRound::makeRect(v, blue); }, {0, true, blue, 1}},
        {"radius with a thick border", [&](QWidget* v) { ViewMakeRound::makeCornerRadiusWithBounds(v, 5, blue); },
         {5, true, blue, 1.5}},
        {"a radius beyond a capsule passes as is", [](QWidget* v) { ViewMakeRound::makeRoundRadius(v, 80); },
         {80, true, Qt::green, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget view;
        view.resize(100, 40);
        // Every row starts from the same state, a green border of width 3 and radius 12, so each
        // case shows which of these its helper overwrites.
        ViewMarkBorderWithRandomColor::markBorderWithColor(&view, Qt::green, 3);
        ui::ViewLayer::of(&view)->setCornerRadius(12);
        c.apply(&view);
        // makeRoundRadius changes only radius and clipping. The other helpers also set border
        // colour and width, and makeRect sets radius 0. A radius of 80 on a 40-high view stays 80,
        // with no clamp to half the height.
        EXPECT_TRUE(layerOf(&view) == c.expected);
    }
}

TEST_F(ViewCategoriesFixture, ARoundedViewIsClippedAndItsBorderDrawnOverItsContent) {
    ui::ContainerView parent;
    parent.setBackgroundColor(Qt::white);
    parent.resize(200, 100);
    auto* card = new ui::ContainerView(&parent);
    card->setBackgroundColor(Qt::black);
    card->setGeometry(50, 20, 100, 60);
    auto* filling = new ui::ContainerView(card);  // content that reaches the edges
    filling->setBackgroundColor(Qt::blue);
    filling->setGeometry(card->rect());
    // The card spans x 50 to 150 and y 20 to 80 in the parent, with radius 20.
    ViewMakeRound::makeCornerRadiusWithBounds(card, 20, Qt::red);
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(51, 21), QColor(Qt::white));  // the corner is cut away
    EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::blue));  // the middle is content
    const QColor edge = shot.pixelColor(100, 20);             // the top edge is border
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.blue(), 100);

    ViewMakeRound::makeRect(card, Qt::red);  // square again: the corner comes back
    // Pixel (50,21) lies in the corner that was cut away before. With radius 0 the red border now
    // covers it.
    EXPECT_EQ(parent.grab().toImage().pixelColor(50, 21), QColor(Qt::red));
}

TEST_F(ViewCategoriesFixture, TheRecursiveMarkOutlinesEveryViewOfTheTreeInRed) {
    QWidget root;
    auto* a = new QWidget(&root);
    auto* b = new QWidget(a);
    auto* c = new QWidget(&root);
    ViewMarkBorderWithRandomColor::markBorderWithRandomColorRecursive(&root);
    // The recursive mark gives every view, root included, a red border of width 1 with no radius
    // and no clipping.
    for (QWidget* view : {&root, a, b, c}) EXPECT_TRUE(layerOf(view) == (Layer{0, false, Qt::red, 1}));
    // The outlines themselves are not outlined.
    int overlays = 0;
    for (QWidget* overlay : root.findChildren<QWidget*>()) {
        if (!ui::ViewLayer::isLayerOverlay(overlay)) continue;
        ++overlays;
        EXPECT_EQ(ui::ViewLayer::find(overlay), nullptr);
    }
    // There are four overlays, one per view. The overlays carry no layer of their own, so the
    // recursion did not mark them.
    EXPECT_EQ(overlays, 4);
}

TEST_F(ViewCategoriesFixture, AFrameWithItsTransformApplied) {
    QWidget parent;
    auto* view = new QWidget(&parent);
    view->setGeometry(10, 20, 100, 50);
    EXPECT_EQ(mirvale::ViewAppliedAffineTransform::frameAppliedAffineTransform(view), QRectF(10, 20, 100, 50));
    ui::ViewLayer::of(view)->setTransform(QTransform().rotate(90));
    // A 90-degree rotation swaps the sides, so 100×50 becomes 50 wide and 100 high.
    EXPECT_DOUBLE_EQ(mirvale::ViewAppliedAffineTransform::widthAppliedAffineTransform(view), 50);
    EXPECT_DOUBLE_EQ(mirvale::ViewAppliedAffineTransform::heightAppliedAffineTransform(view), 100);
    ui::ViewLayer::of(view)->setTransform(QTransform::fromScale(2, 3));
    // Scaling by 2 and 3 maps the whole frame, origin included: (10,20) becomes (20,60), and
    // 100×50 becomes 200×150.
    EXPECT_EQ(mirvale::ViewAppliedAffineTransform::frameAppliedAffineTransform(view), QRectF(20, 60, 200, 150));
}

TEST_F(ViewCategoriesFixture, TheTabBarSlidesBelowTheScreenAndBack) {
    // The screen is set to 320×568 here and restored to 375×667 at the end. The restore sits
    // outside the block, so the window is destroyed first.
    ui::Screen::setLogicalSize(QSize(320, 568));
    ui::ManualTimeSource clock;
    {
        ui::Window window;
        auto* tabs = new ui::TabBarController;
        tabs->setViewControllers({new ui::NavigationController(new ui::ViewController)});
        window.setRootViewController(tabs);
        window.show();
        using mirvale::TabBarControllerHideTabBar;
        QWidget* content = tabs->view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first();
        ASSERT_EQ(tabs->view()->height(), 568);
        EXPECT_FALSE(TabBarControllerHideTabBar::isTabBarHidden(tabs));

        TabBarControllerHideTabBar::setTabBarHidden(tabs, true);
        EXPECT_NE(ui::Animation::find(tabs, QStringLiteral("tabBar")), nullptr);  // animated all the same
        // 0.3 seconds of the manual clock complete the slide.
        clock.advanceSeconds(0.3);
        // Once hidden, the bar's top sits at the screen's bottom edge, 568, and the content grows
        // to the full height.
        EXPECT_EQ(tabs->tabBar()->y(), 568);
        EXPECT_EQ(content->height(), 568);
        EXPECT_TRUE(TabBarControllerHideTabBar::isTabBarHidden(tabs));

        TabBarControllerHideTabBar::setTabBarHidden(tabs, true, true);  // already so: nothing starts
        EXPECT_EQ(ui::Animation::find(tabs, QStringLiteral("tabBar")), nullptr);

        TabBarControllerHideTabBar::setTabBarHidden(tabs, false);
        clock.advanceSeconds(0.3);
        // Shown again, the bar starts at 519, so it is 49 high, and the content ends where the bar
        // begins.
        EXPECT_EQ(tabs->tabBar()->y(), 519);
        EXPECT_EQ(content->height(), 519);
        EXPECT_FALSE(TabBarControllerHideTabBar::isTabBarHidden(tabs));
    }
    ui::Screen::setLogicalSize(QSize(375, 667));
}

TEST_F(ViewCategoriesFixture, LabelMeasuresLeaveTheLabelAlone) {
    QLabel label(QStringLiteral("会诊消息会诊消息会诊消息会诊消息"));
    label.setGeometry(0, 0, 60, 20);
    const QSizeF tall = mirvale::LabelBounce::bounceWidthWithFontSize(&label, 15);
    const QSizeF wide = mirvale::LabelBounce::bounceHeightFontSize(&label, 15);
    EXPECT_LE(tall.width(), 60);
    EXPECT_GT(tall.height(), 40);  // wrapped over several lines
    EXPECT_GT(wide.width(), 150);  // one line
    // Both measures use the label's own text at font size 15. One wraps to the 60 width and the
    // other lays out a single line. Neither resizes the label.
    EXPECT_EQ(label.geometry(), QRect(0, 0, 60, 20));
}
