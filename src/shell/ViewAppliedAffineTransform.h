#pragma once

#include <QRectF>

class QWidget;

namespace mirvale {

// A view's frame with its affine transform applied (about the frame's
// coordinate origin, corner by corner, as a bounding box).
class ViewAppliedAffineTransform {
public:
    static QRectF frameAppliedAffineTransform(const QWidget* view);
    static double widthAppliedAffineTransform(const QWidget* view);
    static double heightAppliedAffineTransform(const QWidget* view);
};

}  // namespace mirvale
