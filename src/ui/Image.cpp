#include "ui/Image.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace ui {
namespace {

constexpr qreal kAssetScale = 2.0;

QString assetPath(QString name) {
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) name.chop(4);
    return QStringLiteral(":/assets/") + name + QStringLiteral(".svg");
}

QImage renderSvg(const QString& path) {
    if (!QFile::exists(path)) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const QSize points = renderer.defaultSize();
    QImage image(points * kAssetScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(kAssetScale);
    return image;
}

ImageOrientation fromTransformations(QImageIOHandler::Transformations t) {
    using T = QImageIOHandler::Transformation;
    switch (int(t)) {
    case T::TransformationMirror: return ImageOrientation::UpMirrored;
    case T::TransformationFlip: return ImageOrientation::DownMirrored;
    case T::TransformationRotate180: return ImageOrientation::Down;
    case T::TransformationRotate90: return ImageOrientation::Right;
    case T::TransformationMirrorAndRotate90: return ImageOrientation::RightMirrored;
    case T::TransformationFlipAndRotate90: return ImageOrientation::LeftMirrored;
    case T::TransformationRotate270: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
    }
}

}  // namespace

QHash<QString, QImage>& Image::namedCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QMutex& Image::namedCacheMutex() {
    static QMutex mutex;
    return mutex;
}

QImage Image::named(const QString& name) {
    const QString path = assetPath(name);
    {
        const QMutexLocker locker(&namedCacheMutex());
        const auto found = namedCache().constFind(path);
        if (found != namedCache().constEnd()) return *found;
    }
    // Rendered unlocked: another thread's render of another name goes on.
    const QImage image = renderSvg(path);
    const QMutexLocker locker(&namedCacheMutex());
    return *namedCache().insert(path, image);
}

void Image::preload(const QStringList& names) {
    for (const QString& name : names) named(name);
}

bool Image::hasAsset(const QString& name) { return !named(name).isNull(); }

QImage Image::fromResource(const QString& path) { return renderSvg(path); }

QImage Image::imageWithColor(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage Image::scaleToSize(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return {};
    const double w = image.width();
    const double h = image.height();
    const float sy = static_cast<float>(size.height() / h);
    const float sx = static_cast<float>(size.width() / w);
    const double r = std::min(sx, sy);
    const double drawnW = w * r;
    const double drawnH = h * r;
    const int x = static_cast<int>((size.width() - drawnW) * 0.5);
    const int y = static_cast<int>((size.height() - drawnH) * 0.5);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    painter.drawImage(QRectF(x, y, drawnW, drawnH), source);
    return canvas;
}

QImage Image::scaleImage(const QImage& image, QSize size, qreal scale) {
    if (image.isNull() || size.isEmpty()) return {};
    QImage canvas(size * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = image;
        source.setDevicePixelRatio(1.0);
        painter.drawImage(QRect(QPoint(0, 0), canvas.size()), source);
    }
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

QImage Image::scaleFromImage(const QImage& image, QSize size) { return scaleImage(image, size, 1.0); }

QImage Image::fixOrientation(const QImage& image, ImageOrientation orientation) {
    if (orientation == ImageOrientation::Up || image.isNull()) return image;
    QImage out = image;
    // Mirror, then flip, then a quarter turn clockwise: composed, these give
    // every one of the eight orientations.
    bool mirror = false, flip = false, quarter = false;
    switch (orientation) {
    case ImageOrientation::Up: break;
    case ImageOrientation::UpMirrored: mirror = true; break;
    case ImageOrientation::Down: mirror = flip = true; break;
    case ImageOrientation::DownMirrored: flip = true; break;
    case ImageOrientation::Right: quarter = true; break;
    case ImageOrientation::RightMirrored: mirror = quarter = true; break;
    case ImageOrientation::LeftMirrored: flip = quarter = true; break;
    case ImageOrientation::Left: mirror = flip = quarter = true; break;
    }
    if (mirror || flip) out = out.mirrored(mirror, flip);
    if (quarter) out = out.transformed(QTransform().rotate(90));
    out.setDevicePixelRatio(1.0);
    return out;
}

QImage Image::load(const QString& path, ImageOrientation* orientation) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (orientation) *orientation = fromTransformations(reader.transformation());
    return image;
}

QImage Image::tinted(const QImage& image, const QColor& color) {
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), out.size() / out.devicePixelRatio()), color);
    return out;
}

QByteArray Image::pngData(const QImage& image) {
    QByteArray bytes;
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace ui
