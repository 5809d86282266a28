#pragma once

#include <QColor>

class QWidget;

namespace mirvale {

// Rounded corners and borders on a view's layer, set at once; each keeps
// the view's content clipped to its (rounded) bounds.
class ViewMakeRound {
public:
    static constexpr QColor kBoundsGrey{204, 204, 204};
    static constexpr double kThinBorder = 1;
    static constexpr double kThickBorder = 1.5;

    // Radius and clipping; an existing border stays as it is.
    static void makeRoundRadius(QWidget* view, double radius);
    // Radius, clipping and a 1-point light grey border.
    static void makeRoundWithBoudsAndradius(QWidget* view, double radius);
    // Square corners, clipping and a 1-point border of the colour.
    static void makeRect(QWidget* view, const QColor& color);
    // Radius, clipping and a 1.5-point border of the colour.
    static void makeCornerRadiusWithBounds(QWidget* view, double radius, const QColor& color);
};

}  // namespace mirvale
