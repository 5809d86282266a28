#pragma once

#include <QString>

class QWidget;

namespace ui {
class Button;
}

namespace mirvale {

// The button across the foot of an archive's screens (the archive's
// "新增病历", a record's "发起会诊"): the brand-blue filled button with
// rounded corners, a gap above it in its footer and an inset on each side.
class ArchiveFooterButton {
public:
    static constexpr int kInset = 15;
    static constexpr int kTop = 30;
    static constexpr int kHeight = 47;
    static constexpr int kFontSize = 15;
    static constexpr int kCornerRadius = 3;

    // Carries `title` as its accessible name; the caller connects the tap.
    static ui::Button* make(const QString& title);
    // Sets `button` into `footer`, a footer `width` wide.
    static void place(ui::Button* button, QWidget* footer, int width);
};

}  // namespace mirvale
