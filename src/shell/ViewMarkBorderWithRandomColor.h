#pragma once

#include <QColor>

class QWidget;

namespace mirvale {

// Outlines views while laying screens out. The "random" colour is always red.
class ViewMarkBorderWithRandomColor {
public:
    static void markBorderWithColor(QWidget* view, const QColor& color, double borderWidth);
    static void markBorderWithColor(QWidget* view, const QColor& color);
    static void markBorderWithRandomColor(QWidget* view);
    // The view, then each subview's tree in turn.
    static void markBorderWithRandomColorRecursive(QWidget* view);
};

}  // namespace mirvale
