/*
 * Checks that ui::Tint's process-wide default colour reaches controls whether they were made
 * before or after it was set, by counting pixels of an exact colour in widget grabs. TintGuard
 * resets process state on the way in and out so each test starts from the toolkit default. A
 * parameterized suite builds each control through a factory and checks that it switches wholly
 * from the toolkit default to the new colour; a further test covers a control's own tint, side
 * titles, the picker's bar and resetting the default with an invalid colour.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/ProcessReset.h"
#include "ui/Button.h"
#include "ui/MultiImagePickerController.h"
#include "ui/SegmentedControl.h"
#include "ui/TableViewCell.h"
#include "ui/Tint.h"

namespace {

// The default tint is process-wide: every test leaves the toolkit's own.
struct TintGuard {
    // Resetting on both entry and exit means a test neither sees a tint left by an earlier one nor
    // leaves its own behind.
    TintGuard() { testsupport::resetProcessState(); }
    ~TintGuard() { testsupport::resetProcessState(); }
};

// Only exact colour matches count, so blended edge pixels are left out; a colour that is not drawn
// at all gives 0.
int pixelsOf(QWidget& widget, const QColor& color) {
    const QImage shot = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) count += shot.pixelColor(x, y) == color;
    return count;
}

struct TintCase {
    const char* name;
    // The factory returns a plain QWidget pointer so controls of different types can share one
    // test body.
    std::function<std::unique_ptr<QWidget>()> make;
};

class DefaultTint : public ::testing::TestWithParam<TintCase> {};

// Made before the app sets its tint, the control draws in it afterwards.
TEST_P(DefaultTint, ControlsDrawInTheTintSetAfterThem) {
    TintGuard guard;
    const QColor brand(76, 155, 255);
    auto widget = GetParam().make();
    widget->show();
    // Before the default is set the control must draw some toolkit-default pixels and none in the
    // brand colour; afterwards the counts must be reversed.
    EXPECT_GT(pixelsOf(*widget, ui::Tint::kToolkitDefault), 0);
    EXPECT_EQ(pixelsOf(*widget, brand), 0);
    ui::Tint::setDefaultColor(brand);
    EXPECT_EQ(ui::Tint::defaultColor(), brand);
    EXPECT_GT(pixelsOf(*widget, brand), 0);
    EXPECT_EQ(pixelsOf(*widget, ui::Tint::kToolkitDefault), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DefaultTint,
    ::testing::Values(
        TintCase{"SystemButton",
                 [] {
                     auto button = std::make_unique<ui::Button>(ui::Button::Type::System);
                     button->setTitle(QStringLiteral("██████"));
                     button->resize(120, 40);
                     return std::unique_ptr<QWidget>(std::move(button));
                 }},
        TintCase{"SegmentedControl",
                 [] {
                     auto control = std::make_unique<ui::SegmentedControl>(QStringList{"One", "Two"});
                     control->setSelectedSegmentIndex(0);
                     control->resize(200, 29);
                     return std::unique_ptr<QWidget>(std::move(control));
                 }},
        TintCase{"CheckmarkCell",
                 [] {
                     auto cell = std::make_unique<ui::TableViewCell>(ui::TableViewCell::Style::Default, QString());
                     cell->setAccessoryType(ui::TableViewCell::Accessory::Checkmark);
                     cell->resize(320, 44);
                     return std::unique_ptr<QWidget>(std::move(cell));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A button's own tint overrides the default, while a plain button, a Value2 cell's label and the
// picker take the brand colour set before they were made.
TEST(DefaultTint, OwnTintWinsAndPickerAndSideTitlesTakeTheDefaultWhenMade) {
    TintGuard guard;
    const QColor brand(76, 155, 255);
    ui::Tint::setDefaultColor(brand);

    ui::Button own(ui::Button::Type::System);
    own.setTintColor(Qt::red);
    EXPECT_EQ(own.tintColor(), QColor(Qt::red));
    EXPECT_EQ(own.titleColorForState(ui::Button::State::Normal), QColor(Qt::red));
    ui::Button plain(ui::Button::Type::System);
    EXPECT_EQ(plain.titleColorForState(ui::Button::State::Normal), brand);

    ui::TableViewCell sideTitled(ui::TableViewCell::Style::Value2, QString());
    EXPECT_EQ(sideTitled.textLabel()->palette().color(QPalette::WindowText), brand);

    ui::MultiImagePickerController picker(3);
    picker.resize(375, 667);
    picker.show();
    // More than 375 times 20 brand pixels at a width of 375 means at least the equivalent of a
    // 20-pixel strip across the whole width.
    EXPECT_GT(pixelsOf(picker, brand), 375 * 20);  // its bar

    // An invalid colour puts the toolkit's own back.
    ui::Tint::setDefaultColor(QColor());
    EXPECT_EQ(ui::Tint::defaultColor(), ui::Tint::kToolkitDefault);
}

}  // namespace
