#pragma once

#include <QColor>

namespace ui {

// The colour that buttons, cells' check marks and side titles, segmented
// controls and the image pickers take when none is set on them. The app sets
// its own at start; controls read it as they draw, so it reaches those made
// earlier too. Until then, the toolkit's own blue.
class Tint {
public:
    static constexpr QColor kToolkitDefault{0, 122, 255};

    static QColor defaultColor();
    static void setDefaultColor(const QColor& color);
};

}  // namespace ui
