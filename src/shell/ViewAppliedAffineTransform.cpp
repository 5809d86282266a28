/*
 * Maps a widget's geometry through the transform of the ViewLayer found for it, giving the
 * bounding box of the result. A widget with no layer gets its plain geometry, and the width and
 * height helpers read that box.
 */
#include "shell/ViewAppliedAffineTransform.h"

#include <QWidget>

#include "ui/ViewLayer.h"

namespace mirvale {

QRectF ViewAppliedAffineTransform::frameAppliedAffineTransform(const QWidget* view) {
    const QRectF frame(view->geometry());
    const ui::ViewLayer* layer = ui::ViewLayer::find(view);
    return layer ? layer->transform().mapRect(frame) : frame;
}

double ViewAppliedAffineTransform::widthAppliedAffineTransform(const QWidget* view) {
    return frameAppliedAffineTransform(view).width();
}

double ViewAppliedAffineTransform::heightAppliedAffineTransform(const QWidget* view) {
    return frameAppliedAffineTransform(view).height();
}

}  // namespace mirvale
