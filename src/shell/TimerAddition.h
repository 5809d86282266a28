#pragma once

#include "ui/TimeSource.h"
#include "ui/Timer.h"

namespace mirvale {

// Pausing and resuming a repeating timer without losing it. Each does
// nothing once the timer has been stopped.
class TimerAddition {
public:
    // Holds the next firing until a resume.
    static void pauseTimer(ui::Timer& timer) {
        if (timer.isValid()) timer.pause();
    }
    // Fires at once, then keeps the interval.
    static void resumeTimer(ui::Timer& timer) {
        if (timer.isValid()) timer.resume();
    }
    static void resumeTimerAfterTimeInterval(ui::Timer& timer, double seconds) {
        if (timer.isValid()) timer.resumeAfter(ui::seconds(seconds));
    }
};

}  // namespace mirvale
