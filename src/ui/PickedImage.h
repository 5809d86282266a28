#pragma once

#include <QImage>
#include <QString>

#include "ui/Image.h"

namespace ui {

// What a picker hands back: the image as its file stores it, the file it
// came from (empty for a camera shot), and how the image must be turned to
// stand upright (the file's orientation tag), as a phone's picker reports it.
struct PickedImage {
    QImage image;
    QString path;
    ImageOrientation orientation = ImageOrientation::Up;
};

}  // namespace ui
