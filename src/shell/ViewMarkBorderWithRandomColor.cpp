#include "shell/ViewMarkBorderWithRandomColor.h"

#include <QWidget>

#include "ui/ViewLayer.h"

namespace mirvale {

void ViewMarkBorderWithRandomColor::markBorderWithColor(QWidget* view, const QColor& color, double borderWidth) {
    ui::ViewLayer* layer = ui::ViewLayer::of(view);
    if (!layer) return;
    layer->setBorderColor(color);
    layer->setBorderWidth(borderWidth);
}

void ViewMarkBorderWithRandomColor::markBorderWithColor(QWidget* view, const QColor& color) {
    markBorderWithColor(view, color, 1);
}

void ViewMarkBorderWithRandomColor::markBorderWithRandomColor(QWidget* view) { markBorderWithColor(view, Qt::red); }

void ViewMarkBorderWithRandomColor::markBorderWithRandomColorRecursive(QWidget* view) {
    if (!view) return;
    // The subviews as they are before this view's own outline joins them.
    const auto subviews = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    markBorderWithRandomColor(view);
    for (QWidget* subview : subviews)
        if (!ui::ViewLayer::isLayerOverlay(subview)) markBorderWithRandomColorRecursive(subview);
}

}  // namespace mirvale
