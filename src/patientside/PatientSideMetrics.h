#pragma once

#include <cmath>

#include "ui/Window.h"

namespace mirvale {

// Sizes of the patient-side screens that follow the screen: given for a
// screen 320 points wide, scaled to the main screen's width and rounded up
// (50 gives 50, 59 and 65 on 320, 375 and 414).
class PatientSideMetrics {
public:
    static int scaled(int size, int screenWidth) { return int(std::ceil(double(screenWidth) * size / 320.0)); }
    static int scaled(int size) { return scaled(size, ui::Screen::logicalSize().width()); }
};

}  // namespace mirvale
