#pragma once

namespace ui {

// Gives the toolkit's painted widgets (cells, image views, segmented controls,
// picker wheels) accessible names from what they show and fitting roles, so
// screen readers and automation read what a person sees.
class Accessibility {
public:
    // Idempotent; the widgets call it when they are made.
    static void install();
};

}  // namespace ui
