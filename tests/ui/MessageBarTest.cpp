/*
 * Drives the message bar with a manual time source: queued messages each slide in, stay their
 * duration and slide out, a tap hides the bar and runs its callback, and each style is
 * screenshotted and its colour checked as alpha blended over white. BarFixture owns the time
 * source, an application with no delegate and a key window, and calls resetProcessState after
 * showing the window and again when it is destroyed.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "ui/Application.h"
#include "ui/MessageBar.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace {

struct BarFixture {
    // Declared first, so it is built before the application and window and destroyed after them.
    ui::ManualTimeSource time;
    ui::Application app{nullptr};
    ui::Window window;
    BarFixture() {
        window.makeKeyAndVisible();
        testsupport::resetProcessState();
    }
    ~BarFixture() { testsupport::resetProcessState(); }
};

TEST(MessageBar, MessagesQueueAndEachStaysItsDuration) {
    BarFixture f;
    ui::MessageBar::showMessage("First", "one", ui::MessageBarStyle::Success, 1.0);
    ui::MessageBar::showMessage("Second", "", ui::MessageBarStyle::Error, 2.0);
    ASSERT_NE(ui::MessageBar::current(), nullptr);
    EXPECT_EQ(ui::MessageBar::current()->title(), "First");
    // Only the first message is current; the second waits in the queue.
    EXPECT_EQ(ui::MessageBar::queuedCount(), 1);
    EXPECT_LT(ui::MessageBar::current()->y(), 0);  // still sliding down
    f.time.advanceSeconds(ui::MessageBar::kSlideSeconds);
    EXPECT_EQ(ui::MessageBar::current()->y(), 0);
    EXPECT_EQ(ui::MessageBar::current()->parentWidget(), &f.window);
    // After the slide-in, 0.9 s of First's 1.0 s keeps it shown; another 0.1 s plus a slide-out
    // brings Second.
    f.time.advanceSeconds(0.9);
    EXPECT_EQ(ui::MessageBar::current()->title(), "First");
    f.time.advanceSeconds(0.1 + ui::MessageBar::kSlideSeconds);
    ASSERT_NE(ui::MessageBar::current(), nullptr);
    EXPECT_EQ(ui::MessageBar::current()->title(), "Second");
    EXPECT_EQ(ui::MessageBar::current()->accessibleName(), "Second");
    // Second needs a slide-in, its 2.0 s and a slide-out before no bar is current.
    f.time.advanceSeconds(ui::MessageBar::kSlideSeconds + 2.0 + ui::MessageBar::kSlideSeconds);
    EXPECT_EQ(ui::MessageBar::current(), nullptr);
}

TEST(MessageBar, TapHidesAndCallsBack) {
    BarFixture f;
    int taps = 0;
    ui::MessageBar::showMessage("Tap me", "details", ui::MessageBarStyle::Information, 5.0, [&] { ++taps; });
    f.time.advanceSeconds(ui::MessageBar::kSlideSeconds);
    // The click at (50, 40) lands inside the fully slid-in bar.
    QTest::mouseClick(ui::MessageBar::current(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(taps, 1);
    // After the tap a single slide-out removes the bar, long before its 5 s would run out.
    f.time.advanceSeconds(ui::MessageBar::kSlideSeconds);
    EXPECT_EQ(ui::MessageBar::current(), nullptr);
}

struct StyleCase {
    const char* name;
    ui::MessageBarStyle style;
};

class MessageBarStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(MessageBarStyles, ScreenshotInTheStyleColour) {
    BarFixture f;
    ui::MessageBar::showMessage("Signed in", "The user id is 13800000000, a description long enough to wrap",
                                GetParam().style, 1.0);
    f.time.advanceSeconds(ui::MessageBar::kSlideSeconds);
    const QString path = testsupport::saveScreenshot(&f.window, QString("ui_messagebar_") + GetParam().name);
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    const QColor expected = ui::MessageBar::colorFor(GetParam().style);
    // Samples 3 pixels in from the right edge and 5 down, inside the bar.
    const QColor seen = shot.pixelColor(shot.width() - 3, 5);
    // Drawn over the white window with the style colour's alpha.
    const double a = expected.alphaF();
    // For example, with alpha 0.5 a channel of 100 blends to 100 * 0.5 + 255 * 0.5 = 177.5, and a
    // tolerance of 3 allows for rounding.
    auto over = [a](int c) { return c * a + 255 * (1 - a); };
    EXPECT_NEAR(seen.red(), over(expected.red()), 3);
    EXPECT_NEAR(seen.green(), over(expected.green()), 3);
    EXPECT_NEAR(seen.blue(), over(expected.blue()), 3);
    EXPECT_GT(ui::MessageBar::current()->height(), 64);  // two lines of description
}

INSTANTIATE_TEST_SUITE_P(MessageBar, MessageBarStyles,
                         ::testing::Values(StyleCase{"information", ui::MessageBarStyle::Information},
                                           StyleCase{"error", ui::MessageBarStyle::Error},
                                           StyleCase{"success", ui::MessageBarStyle::Success}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
