#pragma once

#include <QColor>
#include <QList>

namespace mirvale {

// Colours for samples and placeholders: a random opaque one, and a fixed
// palette of twenty.
class ColorRandomColor {
public:
    static QColor randomColor();
    static QList<QColor> colors();
};

}  // namespace mirvale
