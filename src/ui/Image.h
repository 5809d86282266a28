#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QHash>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

namespace ui {

// How a stored bitmap must be turned to stand upright, as a camera records it.
enum class ImageOrientation {
    Up,
    Down,           // turned half round
    Left,           // turned a quarter anticlockwise
    Right,          // turned a quarter clockwise (a portrait photo)
    UpMirrored,
    DownMirrored,
    LeftMirrored,
    RightMirrored,
};

// Image helpers of the toolkit: the named assets and a few redraws.
class Image {
public:
    // A named asset of the app ("goBack2", "会诊.png", ...), from the
    // resource folder :/assets that each part of the app adds its images to;
    // the toolkit brings none. The name with or without ".png" is one asset.
    // Rendered at twice its point size with a device pixel ratio of 2; a null
    // image for an unknown name.
    // Any thread may ask.
    static QImage named(const QString& name);
    static bool hasAsset(const QString& name);
    // Renders the named assets now, on the calling thread, so that the GUI
    // thread finds them done (a name asked meanwhile is rendered by whoever
    // asks; the results are the same).
    static void preload(const QStringList& names);
    // The same from a resource folder of the toolkit's own (the overlay icons).
    static QImage fromResource(const QString& path);

    // A 1x1 image of the colour (transparency kept).
    static QImage imageWithColor(const QColor& color);
    // The image fitted whole and centred into a canvas of `size` pixels, with
    // transparent margins; proportions kept.
    static QImage scaleToSize(const QImage& image, QSize size);
    // The image stretched to `size` points at `scale` pixels per point.
    static QImage scaleImage(const QImage& image, QSize size, qreal scale);
    // The image stretched to `size` pixels.
    static QImage scaleFromImage(const QImage& image, QSize size);
    // The image redrawn upright. An upright image comes back as it is.
    static QImage fixOrientation(const QImage& image, ImageOrientation orientation);
    // Reads an image file without applying its orientation tag, and says
    // what the tag was.
    static QImage load(const QString& path, ImageOrientation* orientation = nullptr);
    // The image filled with `color` wherever it is not transparent: the way
    // bars draw template images in their tint.
    static QImage tinted(const QImage& image, const QColor& color);
    static QByteArray pngData(const QImage& image);

private:
    static QHash<QString, QImage>& namedCache();
    static QMutex& namedCacheMutex();
};

}  // namespace ui
