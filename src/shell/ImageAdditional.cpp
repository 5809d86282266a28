#include "shell/ImageAdditional.h"

#include <QGuiApplication>
#include <QScreen>

namespace mirvale {

QImage ImageAdditional::imageWithColor(const QColor& color) {
    QImage image = ui::Image::imageWithColor(color);
    image.setDevicePixelRatio(1.0);
    return image;
}

QImage ImageAdditional::scaleToSize(const QImage& image, QSize size) {
    QImage fitted = ui::Image::scaleToSize(image, size);
    fitted.setDevicePixelRatio(1.0);
    return fitted;
}

QImage ImageAdditional::scaleImage(const QImage& image, QSize size) {
    if (image.isNull()) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ui::Image::scaleImage(image, size, screen ? screen->devicePixelRatio() : 1.0);
}

QImage ImageAdditional::scaleFromImage(const QImage& image, QSize size) {
    return ui::Image::scaleFromImage(image, size);
}

QImage ImageAdditional::fixOrientation(const QImage& image, ui::ImageOrientation orientation) {
    if (orientation == ui::ImageOrientation::Up || image.isNull()) return image;
    const qreal scale = image.devicePixelRatio();
    QImage upright = ui::Image::fixOrientation(image, orientation);
    // Drawn at the point size: a photo of scale 2 comes back with half the
    // pixels on a side, at scale 1.
    if (scale > 0 && !qFuzzyCompare(scale, 1.0)) {
        const QSize points(static_cast<int>(upright.width() / scale),
                           static_cast<int>(upright.height() / scale));
        upright = upright.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    upright.setDevicePixelRatio(1.0);
    return upright;
}

}  // namespace mirvale
