/*
 * Pins the pure arithmetic behind the drag-back gesture: how far the top screen follows the
 * finger, how the screenshot underneath scales, how its mask fades, when a release pops, and when
 * a touch may start or even be received. Each check feeds hand-picked inputs to the free functions
 * and compares them with exact expected values, so a change to any constant in them shows up here.
 */
#include <gtest/gtest.h>

#include "shell/DragBack.h"

namespace db = mirvale::dragback;

// The rows fit a linear ramp over 0 to 320: the offset clamps to that range, the scale is 0.95 +
// 0.05·x/320 and the mask is 0.4·(1 − x/320), so x = 64 gives 0.96 and 0.32.
TEST(DragBackArithmetic, OffsetScaleAndMaskFollowTheFinger) {
    struct Case {
        double x, offset, scale, mask;
    } cases[] = {
        {-30, 0, 0.95, 0.4},   {0, 0, 0.95, 0.4},     {160, 160, 0.975, 0.2},
        {320, 320, 1.0, 0.0},  {500, 320, 1.0, 0.0},  {64, 64, 0.96, 0.32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(db::clampOffset(c.x), c.offset);
        EXPECT_NEAR(db::screenshotScale(c.x), c.scale, 1e-12);
        EXPECT_NEAR(db::maskOpacity(c.x), c.mask, 1e-12);
    }
}

// Exactly 50 does not pop, because the threshold is strictly greater than 50.
TEST(DragBackArithmetic, PopsOnlyBeyondFiftyPoints) {
    EXPECT_FALSE(db::shouldPop(-100));
    EXPECT_FALSE(db::shouldPop(50));
    EXPECT_TRUE(db::shouldPop(50.0001));
    EXPECT_TRUE(db::shouldPop(320));
}

// With the drag enabled, fewer than two screens refuses the touch; the last row shows that the off
// flag refuses it even with three.
TEST(DragBackArithmetic, ListensOnlyWithTwoScreensAndTheDragOn) {
    EXPECT_FALSE(db::shouldReceiveTouch(0, true));
    EXPECT_FALSE(db::shouldReceiveTouch(1, true));
    EXPECT_TRUE(db::shouldReceiveTouch(2, true));
    EXPECT_FALSE(db::shouldReceiveTouch(3, false));
}

// The angle limit is strict: tan 30° ≈ 0.57735, so 57.7/100 is just under and begins, while
// 57.74/100 is just over and doesn't. Upward moves count by their size, so −5/10 (about 27°)
// begins and −20/10 does not. The touch must lie within 0..w horizontally, inclusive at 375, and
// not above the top.
TEST(DragBackArithmetic, StartsOnlyRightwardsWithinThirtyDegreesOnScreen) {
    const double w = 375;
    struct Case {
        const char* name;
        bool on;
        QPointF touch, translation;
        bool begins;
    } cases[] = {
        {"flat right", true, {100, 300}, {10, 0}, true},
        {"off", false, {100, 300}, {10, 0}, false},
        {"leftwards", true, {100, 300}, {-10, 0}, false},
        {"no horizontal move", true, {100, 300}, {0, 5}, false},
        {"just under 30 degrees", true, {100, 300}, {100, 57.7}, true},
        {"30 degrees", true, {100, 300}, {100, 57.74}, false},
        {"upwards steeply", true, {100, 300}, {10, -20}, false},
        {"upwards gently", true, {100, 300}, {10, -5}, true},
        {"left of the screen", true, {-1, 300}, {10, 0}, false},
        {"above the screen", true, {100, -1}, {10, 0}, false},
        {"right edge", true, {375, 300}, {10, 0}, true},
        {"beyond the right edge", true, {375.5, 300}, {10, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::shouldBegin(c.on, c.touch, w, c.translation), c.begins);
    }
}
