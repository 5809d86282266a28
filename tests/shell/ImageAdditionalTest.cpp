/*
 * Checks the image helpers: redrawing a bitmap upright from its stored orientation, aspect-fitting
 * onto a transparent canvas, filling a 1 × 1 colour image, and stretching. The orientation tests
 * use a 3 × 2 white bitmap with one red pixel and look for where that pixel lands, which tells
 * every rotation and mirror apart. Results are expected at a device pixel ratio of 1.
 */
#include <gtest/gtest.h>

#include "shell/ImageAdditional.h"

using mirvale::ImageAdditional;
using ui::ImageOrientation;

namespace {

// A stored bitmap of 3 x 2 pixels, white but for a red top-left pixel.
QImage markedBitmap() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixelColor(0, 0, Qt::red);
    return image;
}

// Scans row by row and returns the first red pixel, or (−1, −1) if there is none.
QPoint redPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::red)) return {x, y};
    return {-1, -1};
}

}  // namespace

TEST(ImageAdditionalTest, EveryOrientationIsRedrawnUpright) {
    struct Case {
        ImageOrientation orientation;
        QSize size;
        QPoint red;  // where the stored top-left pixel shows
    };
    // Down turns the bitmap 180°, taking (0, 0) to (2, 1); the Left and Right families swap width
    // and height to give 2 × 3.
    const Case cases[] = {
        {ImageOrientation::UpMirrored, {3, 2}, {2, 0}},
        {ImageOrientation::Down, {3, 2}, {2, 1}},
        {ImageOrientation::DownMirrored, {3, 2}, {0, 1}},
        {ImageOrientation::Left, {2, 3}, {0, 2}},
        {ImageOrientation::LeftMirrored, {2, 3}, {0, 0}},
        {ImageOrientation::Right, {2, 3}, {1, 0}},
        {ImageOrientation::RightMirrored, {2, 3}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        const QImage upright = ImageAdditional::fixOrientation(markedBitmap(), c.orientation);
        EXPECT_EQ(upright.size(), c.size);
        EXPECT_EQ(redPixel(upright), c.red);
        EXPECT_EQ(upright.devicePixelRatio(), 1.0);
    }
}

TEST(ImageAdditionalTest, UprightIsTheSameImageAndScaleTwoComesBackAtItsPointSize) {
    const QImage up = markedBitmap();
    // Equal cache keys mean Up hands back the same shared image data, not a redrawn copy.
    EXPECT_EQ(ImageAdditional::fixOrientation(up, ImageOrientation::Up).cacheKey(), up.cacheKey());

    QImage portrait(400, 300, QImage::Format_ARGB32);  // stored sideways
    portrait.fill(Qt::blue);
    // A Right orientation swaps 400 × 300 into 300 × 400.
    EXPECT_EQ(ImageAdditional::fixOrientation(portrait, ImageOrientation::Right).size(), QSize(300, 400));

    QImage retina(200, 200, QImage::Format_ARGB32);
    retina.fill(Qt::green);
    // 200 × 200 pixels at ratio 2 is 100 × 100 points, and fixOrientation returns that point size
    // at ratio 1.
    retina.setDevicePixelRatio(2.0);
    const QImage upright = ImageAdditional::fixOrientation(retina, ImageOrientation::Down);
    EXPECT_EQ(upright.size(), QSize(100, 100));
    EXPECT_EQ(upright.devicePixelRatio(), 1.0);
    // The aspect fit measures the same image in pixels: 200 x 200 drawn 1:1.
    const QImage fitted = ImageAdditional::scaleToSize(retina, QSize(200, 200));
    EXPECT_EQ(fitted.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(fitted.pixelColor(199, 199), QColor(Qt::green));
}

TEST(ImageAdditionalTest, AspectFitCentresThePictureBetweenTransparentBands) {
    struct Case {
        QSize source;
        QSize canvas;
        int top;     // first row of the picture
        int bottom;  // first row below it
    };
    // A 400 × 200 source on a 200 × 200 canvas scales by 0.5 to 200 × 100, centred with rows
    // 50..149 filled. A 100 × 100 source on a 200 × 400 canvas scales by 2 to 200 × 200, filling
    // rows 100..299.
    for (const Case c : {Case{{400, 200}, {200, 200}, 50, 150}, Case{{100, 100}, {200, 400}, 100, 300}}) {
        QImage source(c.source, QImage::Format_ARGB32);
        source.fill(Qt::black);
        const QImage fitted = ImageAdditional::scaleToSize(source, c.canvas);
        EXPECT_EQ(fitted.size(), c.canvas);
        EXPECT_EQ(fitted.devicePixelRatio(), 1.0);
        const int mid = c.canvas.width() / 2;
        EXPECT_EQ(fitted.pixelColor(mid, c.top - 1).alpha(), 0);
        EXPECT_EQ(fitted.pixelColor(mid, c.top).alpha(), 255);
        // Both ends of the last picture row are opaque, so the fitted picture spans the full
        // width.
        EXPECT_EQ(fitted.pixelColor(0, c.bottom - 1).alpha(), 255);
        EXPECT_EQ(fitted.pixelColor(c.canvas.width() - 1, c.bottom - 1).alpha(), 255);
        EXPECT_EQ(fitted.pixelColor(mid, c.bottom).alpha(), 0);
    }
}

TEST(ImageAdditionalTest, ColourImageAndStretchedRedraws) {
    // imageWithColor gives a 1 × 1 image of the given colour, alpha included.
    const QImage clear = ImageAdditional::imageWithColor(Qt::transparent);
    EXPECT_EQ(clear.size(), QSize(1, 1));
    EXPECT_EQ(clear.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(ImageAdditional::imageWithColor(QColor(76, 155, 255)).pixelColor(0, 0), QColor(76, 155, 255));

    // A null source gives a null result.
    EXPECT_TRUE(ImageAdditional::scaleImage(QImage(), QSize(10, 10)).isNull());
    QImage square(10, 10, QImage::Format_ARGB32);
    square.fill(Qt::red);
    // scaleFromImage ignores the aspect ratio and fills exactly the requested size.
    const QImage stretched = ImageAdditional::scaleFromImage(square, QSize(30, 5));
    EXPECT_EQ(stretched.size(), QSize(30, 5));
    EXPECT_EQ(stretched.pixelColor(29, 4), QColor(Qt::red));
}
