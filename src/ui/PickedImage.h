#pragma once

#include <QImage>
#include <QString>

namespace ui {

// What a picker hands back: the image, and the file it came from (empty for
// a camera shot).
struct PickedImage {
    QImage image;
    QString path;
};

}  // namespace ui
