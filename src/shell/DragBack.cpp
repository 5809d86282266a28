#include "shell/DragBack.h"

#include <algorithm>
#include <cmath>

namespace mirvale::dragback {

double clampOffset(double x) { return std::clamp(x, 0.0, kMaxOffset); }

double screenshotScale(double offset) { return 0.95 + clampOffset(offset) / 6400.0; }

double maskOpacity(double offset) { return 0.4 - clampOffset(offset) / 800.0; }

bool shouldPop(double distance) { return distance > kPopThreshold; }

bool shouldReceiveTouch(int stackCount, bool canDragBack) { return stackCount >= 2 && canDragBack; }

bool shouldBegin(bool canDragBack, QPointF touch, double screenWidth, QPointF translation) {
    if (!canDragBack) return false;
    if (touch.x() < 0 || touch.y() < 0 || touch.x() > screenWidth) return false;
    if (!(translation.x() > 0)) return false;
    return std::abs(translation.y() / translation.x()) < kMaxSlope;
}

}  // namespace mirvale::dragback
