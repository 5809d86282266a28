#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace ui {
class ViewController;
}

namespace mirvale {

// The photo attachment of the consultation screens: the sheet with 拍照,
// 从相册选区 and 取消, the picker, and the PNG file the photo is kept in.
class VARQConsultPhotoAttachment {
public:
    using Picked = std::function<void(const QImage& image)>;

    // Shows the sheet over the window; `picked` gets the photo once its picker
    // has gone, and only while `screen` is still there.
    static void cameraButtonClick(ui::ViewController* screen, Picked picked);
    // The device's Documents folder joined with "%.0f.png" of `milliseconds`.
    static QString photoPath(double milliseconds);
    static QString photoPathForNow();
    // Writes the photo as PNG; false when it could not be written.
    static bool writePng(const QImage& image, const QString& path, bool atomically);

private:
    enum class Source { Camera, PhotoLibrary };
    static void pick(ui::ViewController* screen, Source source, Picked picked);
    static void showNoCameraAlert();
};

}  // namespace mirvale
