// Bar-button and colour factories, and the alert wrapper on both system
// generations, with the system version set per case.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/AlertViewBlock.h"
#include "shell/BarButtonItemCustomImage.h"
#include "shell/ColorRandomColor.h"
#include "shell/VARQAlertView.h"
#include "support/ProcessReset.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/TimeSource.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using mirvale::BarButtonItemCustomImage;
using mirvale::VARQAlertItem;
using ButtonState = ui::Button::State;

// Both fixtures in this file build on this one. Process state is reset before and after each test,
// so a system version set by one case can't leak into the next test.
class FactoriesFixture : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetProcessState(); }
    void TearDown() override { testsupport::resetProcessState(); }

    // Returns null when the item's custom view isn't a ui::Button, which the tests assert against
    // before using the result.
    static ui::Button* buttonOf(ui::BarButtonItem* item) { return qobject_cast<ui::Button*>(item->customView()); }
    // Builds an opaque grey square that serves as a bar-button image of known size.
    static QImage square(int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
};

// The expected font is 15 px for up to two characters and 13 px from three on. A lone image sizes
// the button to the image, and a title widens it to its text width plus 22. The height is 44
// unless an image sets it, for example 30 for a title on a 30-px square.
TEST_F(FactoriesFixture, ButtonFontAndItemSizeFollowTitleAndImage) {
    const struct {
        const char* what;
        QString title;
        QImage image;
        int fontSize;
        QSize size;  // width -1: the title's width + 22
    } cases[] = {
        {"no title, no image", QString(), QImage(), 15, QSize(100, 44)},
        {"an image alone", QString(), square(30), 15, QSize(30, 30)},
        {"two characters", QStringLiteral("保存"), QImage(), 15, QSize(-1, 44)},
        {"three characters", QStringLiteral("已完成"), QImage(), 13, QSize(-1, 44)},
        {"a title on an image", QStringLiteral("申请会员"), square(30), 13, QSize(-1, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ui::BarButtonItem> item(
            BarButtonItemCustomImage::rsBarButtonItemWithTitle(c.title, c.image, {}, {}, {}));
        ui::Button* button = buttonOf(item.get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->font().pixelSize(), c.fontSize);
        // The width is measured with the button's own font, so the expected value tracks the
        // choice of 15 or 13 px.
        const int width =
            c.size.width() >= 0 ? c.size.width() : qCeil(QFontMetricsF(button->font()).horizontalAdvance(c.title)) + 22;
        EXPECT_EQ(button->size(), QSize(width, c.size.height()));
        // The orange normal title colour is checked only where there is a title; the disabled
        // colour applies in every case.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(button->titleColorForState(ButtonState::Normal), QColor(254, 139, 4));
        }
        EXPECT_EQ(button->titleColorForState(ButtonState::Disabled), QColor(0, 0, 0, 77));
    }
}

TEST_F(FactoriesFixture, OlderSystemsGetDarkBackgroundsAndTitleShadows) {
    const struct {
        const char* version;
        bool older;
    } cases[] = {{"6.1", true}, {"7.0", false}, {"10.3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ui::Device::setSystemVersion(QString::fromLatin1(c.version));
        EXPECT_EQ(BarButtonItemCustomImage::isHigherIOS7(), !c.older);
        int taps = 0;
        std::unique_ptr<ui::BarButtonItem> item(
            BarButtonItemCustomImage::rsBarButtonItemWithTitle(QStringLiteral("编辑"), [&taps] { ++taps; }));
        ui::Button* button = buttonOf(item.get());
        const QImage plain = button->backgroundImageForState(ButtonState::Normal);
        const QImage pressed = button->backgroundImageForState(ButtonState::Highlighted);
        // Only older systems get background images: translucent black with alpha 51 when normal
        // and 102 when pressed, plus a black title shadow and a fixed height of 44. Newer systems
        // leave the shadow colour unset.
        EXPECT_EQ(plain.isNull(), !c.older);
        if (c.older) {
            EXPECT_EQ(plain.pixelColor(0, 0).alpha(), 51);
            EXPECT_EQ(pressed.pixelColor(0, 0).alpha(), 102);
            EXPECT_EQ(button->height(), 44);
            EXPECT_EQ(button->titleShadowColorForState(ButtonState::Normal), QColor(Qt::black));
        } else {
            EXPECT_FALSE(button->titleShadowColorForState(ButtonState::Normal).isValid());
        }
        // The shadow offset is set on every system.
        EXPECT_EQ(button->titleShadowOffset(), QSizeF(0, 0.5));
        // A real click runs the tap callback exactly once, and the title also serves as the
        // accessible name.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(button->accessibleName(), QStringLiteral("编辑"));
    }
}

TEST_F(FactoriesFixture, AttributesApplyOnlyWithTheRightTypeAndOnlyToButtons) {
    std::unique_ptr<ui::BarButtonItem> item(BarButtonItemCustomImage::rsBarButtonItemWithTitle(QStringLiteral("编辑"), {}));
    ui::Button* button = buttonOf(item.get());
    const QFont before = button->font();
    QFont big = before;
    big.setPixelSize(20);
    // Each value has the wrong type for its key: text for a font, text for a width and an int for
    // a colour. The checks below expect such entries to be ignored.
    BarButtonItemCustomImage::setButtonAttribute(item.get(), {{"font", QStringLiteral("not a font")},
                                                              {"width", QStringLiteral("80")},
                                                              {"titleColorNormal", 5}});
    EXPECT_EQ(button->font(), before);
    EXPECT_EQ(button->titleColorForState(ButtonState::Normal), QColor(254, 139, 4));
    const int height = button->height();
    // With the right types every key applies; a width of 80.6 comes out as 81 and leaves the
    // height unchanged.
    BarButtonItemCustomImage::setButtonAttribute(
        item.get(), {{"font", big},
                     {"shadowOffset", QSizeF(1, 2)},
                     {"width", 80.6},
                     {"titleColorNormal", QColor(Qt::white)},
                     {"shadowColorNormal", QColor(Qt::black)},
                     {"titleColorHighlighted", QColor(Qt::red)},
                     {"shadowColorHightlighted", QColor(Qt::blue)}});
    EXPECT_EQ(button->font().pixelSize(), 20);
    EXPECT_EQ(button->titleShadowOffset(), QSizeF(1, 2));
    EXPECT_EQ(button->size(), QSize(81, height));
    EXPECT_EQ(button->titleColorForState(ButtonState::Normal), QColor(Qt::white));
    EXPECT_EQ(button->titleShadowColorForState(ButtonState::Normal), QColor(Qt::black));
    EXPECT_EQ(button->titleColorForState(ButtonState::Highlighted), QColor(Qt::red));
    EXPECT_EQ(button->titleShadowColorForState(ButtonState::Highlighted), QColor(Qt::blue));

    // This bar item's custom view is a label, not a ui::Button.
    ui::BarButtonItem plain(new QLabel(QStringLiteral("x")));
    BarButtonItemCustomImage::setButtonAttribute(&plain, {{"width", 300}});  // not a button: nothing
    EXPECT_NE(plain.customView()->width(), 300);
}

TEST_F(FactoriesFixture, ColoursAreOpaqueAndThePaletteHasTwenty) {
    // The palette has 20 fixed colours, and the first, eleventh and last are pinned.
    const QList<QColor> palette = mirvale::ColorRandomColor::colors();
    ASSERT_EQ(palette.size(), 20);
    EXPECT_EQ(palette.first(), QColor(0, 183, 238));
    EXPECT_EQ(palette[10], QColor(0, 197, 144));
    EXPECT_EQ(palette.last(), QColor(191, 0, 225));
    QSet<QRgb> seen;
    // Twenty random draws must all be opaque and, taken together, must not all be the same colour.
    for (int i = 0; i < 20; ++i) {
        const QColor c = mirvale::ColorRandomColor::randomColor();
        EXPECT_EQ(c.alpha(), 255);
        seen.insert(c.rgb());
    }
    EXPECT_GT(seen.size(), 1);
}

// Adds a live application and a key window with a plain root controller, so alerts can be
// presented and found through topAlert().
class AlertWrapperFixture : public FactoriesFixture {
protected:
    void SetUp() override {
        FactoriesFixture::SetUp();
        // Animations are made instant before anything is shown, so taps and dismissals complete on
        // a clock advance.
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        root = new ui::ViewController;
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window is released before the application it belongs to, and only then is the
        // process state reset.
        window.reset();
        app.reset();
        FactoriesFixture::TearDown();
    }
    // Builds an item whose block appends its own title to `ran`, so the order of `ran` records
    // which items ran.
    VARQAlertItem item(const char* title) {
        return VARQAlertItem::itemWithTitle(QString::fromUtf8(title), [this, title] { ran << title; });
    }
    QStringList titles(ui::AlertController* alert) {
        QStringList list;
        for (const auto& a : alert->actions()) list << a.title;
        return list;
    }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    ui::ViewController* root = nullptr;
    QStringList ran;
};

TEST_F(AlertWrapperFixture, BeforeVersionEightButtonsRunTheirItemsOnce) {
    // Below version 8 the wrapper builds an AlertViewBlock and no alert controller.
    ui::Device::setSystemVersion(QStringLiteral("7.1"));
    {
        mirvale::VARQAlertView wrapper(QStringLiteral("提示"), QStringLiteral("确定？"), item("取消"),
                                       {item("第一"), item("第二")});
        ASSERT_NE(wrapper.alertView(), nullptr);
        EXPECT_EQ(wrapper.alertController(), nullptr);
        mirvale::AlertViewBlock* view = wrapper.alertView();
        EXPECT_EQ(view->numberOfButtons(), 3);
        // The cancel item takes button 0 and the other items follow in order, so "第二" is button 2.
        EXPECT_EQ(view->cancelButtonIndex(), 0);
        EXPECT_EQ(view->buttonTitleAtIndex(2), QStringLiteral("第二"));
        wrapper.showInController(root);
        ui::AlertController* shown = ui::AlertController::topAlert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(titles(shown), (QStringList{"取消", "第一", "第二"}));
        // Tapping action 2 runs only the "第二" block, once the clock advances.
        shown->tapAction(2);
        time.advanceSeconds(1);
        EXPECT_EQ(ran, QStringList{"第二"});
        // The alert view went with its alert.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(wrapper.alertView(), nullptr);
    }

    // Without a cancel item the first item is button 0.
    ran.clear();
    // With no cancel item, cancelButtonIndex is −1 and "好" is button 0.
    mirvale::AlertViewBlock bare(QStringLiteral("提示"), QString(), std::nullopt, {item("好")});
    EXPECT_EQ(bare.cancelButtonIndex(), -1);
    bare.clickButtonAtIndex(0);
    bare.clickButtonAtIndex(0);  // the list went with the first press
    EXPECT_EQ(ran, QStringList{"好"});

    // Only a cancel item: one button.
    mirvale::AlertViewBlock cancelOnly(QStringLiteral("提示"), QString(), item("取消"), {});
    // A cancel item alone still makes one button.
    EXPECT_EQ(cancelOnly.numberOfButtons(), 1);
}

TEST_F(AlertWrapperFixture, AnotherDelegateStaysWhenItemsAreAdded) {
    struct Other : ui::AlertViewDelegate {
        QList<int> presses;
        void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override { presses << index; }
    } other;
    mirvale::AlertViewBlock view(QStringLiteral("提示"), QString(), item("取消"), {});
    view.setDelegate(&other);
    // addAlertItem returns the new button's index and must not take the delegate back from
    // `other`.
    EXPECT_EQ(view.addAlertItem(item("再来")), 1);
    EXPECT_EQ(view.delegate(), &other);
    // The press goes to `other` with index 1, and the item's own block doesn't run.
    view.clickButtonAtIndex(1);
    EXPECT_EQ(other.presses, QList<int>{1});
    EXPECT_TRUE(ran.isEmpty());
}

// No version is set here, so the one left by the process reset applies, and the wrapper builds an
// alert controller instead of a view.
TEST_F(AlertWrapperFixture, FromVersionEightOneCancelActionThenTheOthersInOrder) {
    mirvale::VARQAlertView wrapper(QStringLiteral("提示"), QStringLiteral("确定？"), item("取消"),
                                   {item("第一"), item("第二")});
    EXPECT_EQ(wrapper.alertView(), nullptr);
    ui::AlertController* alert = wrapper.alertController();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(titles(alert), (QStringList{"取消", "第一", "第二"}));
    // The cancel action comes first with the Cancel style; the other actions keep their order with
    // the Default style.
    EXPECT_EQ(alert->actions()[0].style, ui::AlertAction::Style::Cancel);
    EXPECT_EQ(alert->actions()[2].style, ui::AlertAction::Style::Default);
    wrapper.showInController(root);
    EXPECT_EQ(ui::AlertController::topAlert(), alert);
    alert->tapAction(0);
    time.advanceSeconds(1);
    EXPECT_EQ(ran, QStringList{"取消"});

    // Without a cancel item the cancel action is still there, untitled.
    mirvale::VARQAlertView noCancel(QStringLiteral("提示"), QString(), std::nullopt, {item("好")});
    // Without a cancel item an untitled cancel action still occupies slot 0, and calling its
    // handler adds nothing to `ran`.
    EXPECT_EQ(titles(noCancel.alertController()), (QStringList{"", "好"}));
    noCancel.alertController()->actions()[0].handler();  // runs nothing
    EXPECT_EQ(ran, QStringList{"取消"});
}

TEST_F(AlertWrapperFixture, AsAnAlertViewsDelegateTheWrapperRunsCancelThenOthersByIndex) {
    mirvale::VARQAlertView wrapper(QStringLiteral("提示"), QString(), item("取消"), {item("第一"), item("第二")});
    // As delegate, the wrapper runs this block for index 0 rather than the cancel item's block, so
    // "取消" never appears.
    wrapper.setCancelBlock([this] { ran << "cancel block"; });
    ui::AlertView view(QStringLiteral("提示"), QString(), &wrapper, QStringLiteral("取消"));
    // Index 3 is beyond the two other items and runs nothing, which is why `ran` ends with three
    // entries.
    for (int index : {0, 2, 1, 3}) view.clickButtonAtIndex(index);
    EXPECT_EQ(ran, (QStringList{"cancel block", "第二", "第一"}));
}
