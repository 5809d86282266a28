#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include "ui/Image.h"

namespace mirvale {

// The app's image redraws: a 1x1 colour image for bar backgrounds, three
// ways of redrawing at another size, and a camera photo redrawn upright. All
// run on the calling thread and return a new image.
class ImageAdditional {
public:
    // 1x1 at scale 1, transparency kept.
    static QImage imageWithColor(const QColor& color);
    // Fitted whole and centred into a `size` canvas at scale 1, transparent
    // margins; the image is measured in pixels, not points.
    static QImage scaleToSize(const QImage& image, QSize size);
    // Stretched to `size` points at the screen's scale; a null image gives a
    // null image.
    static QImage scaleImage(const QImage& image, QSize size);
    // Stretched to `size` at scale 1.
    static QImage scaleFromImage(const QImage& image, QSize size);
    // Upright, at its point size and scale 1. An upright image comes back as
    // the same image.
    static QImage fixOrientation(const QImage& image, ui::ImageOrientation orientation);
};

}  // namespace mirvale
