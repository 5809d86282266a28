#pragma once

#include <QPointF>

namespace mirvale::dragback {

// The arithmetic of the drag to go back, kept apart from the widgets so each
// rule can be checked on its own.

inline constexpr double kPopThreshold = 50.0;   // points right of the start
inline constexpr double kAnimationSeconds = 0.3;
inline constexpr double kMaxOffset = 320.0;
// tan(30 degrees): steeper drags are scrolls, not a drag back.
inline constexpr double kMaxSlope = 0.5773502691896256;

double clampOffset(double x);
// Scale of the screenshot below: 0.95 at rest, 1.0 at the full offset.
double screenshotScale(double offset);
// Opacity of the black mask over it: 0.4 at rest, 0 at the full offset.
double maskOpacity(double offset);
// A release this far right of the start pops the top screen.
bool shouldPop(double distance);
// Whether the stack listens to a touch at all.
bool shouldReceiveTouch(int stackCount, bool canDragBack);
// Whether a drag may start: the drag-back is on, the touch lies on the
// screen (x in 0..screenWidth, y >= 0) and the movement so far points right
// at less than 30 degrees from the horizontal.
bool shouldBegin(bool canDragBack, QPointF touch, double screenWidth, QPointF translation);

}  // namespace mirvale::dragback
