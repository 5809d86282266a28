/*
 * Tests the image helpers. Lookups by name find no app images, and ProgressHud's icons come only
 * through its own bundleImage. A colour becomes a 1x1 image, scaleToSize fits a picture centred
 * with transparent margins, fixOrientation redraws each of eight orientations upright, and pngData
 * encodes to PNG. The parameterised suites name each case from its values.
 */
#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include "ui/Image.h"
#include "ui/ProgressHud.h"

namespace {

TEST(Image, ToolkitBringsNoAppImagesAndKeepsItsOverlayIconsApart) {
    // The app's images come with the app's own parts, not with the toolkit.
    for (const char* name : {"goBack2", "icon_182", "会诊.png", "ren", "no-such-image"}) {
        // For each name, including a non-ASCII one read as UTF-8, neither named() nor hasAsset
        // finds anything.
        EXPECT_TRUE(ui::Image::named(QString::fromUtf8(name)).isNull()) << name;
        EXPECT_FALSE(ui::Image::hasAsset(QString::fromUtf8(name))) << name;
    }
    // ProgressHud icons load with or without ".png", but only through bundleImage:
    // Image::named("success") stays null.
    EXPECT_FALSE(ui::ProgressHud::bundleImage("error.png").isNull());
    EXPECT_FALSE(ui::ProgressHud::bundleImage("success").isNull());
    EXPECT_TRUE(ui::ProgressHud::bundleImage("goBack2").isNull());
    EXPECT_TRUE(ui::Image::named("success").isNull());
}

TEST(Image, ColourImageIsOnePixelKeepingTransparency) {
    const QImage blue = ui::Image::imageWithColor(QColor(76, 155, 255));
    EXPECT_EQ(blue.size(), QSize(1, 1));
    EXPECT_EQ(blue.pixelColor(0, 0), QColor(76, 155, 255));
    // Alpha survives, so a transparent colour gives a fully transparent pixel.
    EXPECT_EQ(ui::Image::imageWithColor(Qt::transparent).pixelColor(0, 0).alpha(), 0);
}

// Holds the source size, the target size and the rectangle where the scaled picture should land.
struct FitCase {
    QSize source;
    QSize target;
    QRect picture;
};

// Builds names such as from_400x200_into_200x200; they stay distinct only while no two cases share
// both sizes.
std::string fitName(const ::testing::TestParamInfo<FitCase>& info) {
    const FitCase& c = info.param;
    return QString("from_%1x%2_into_%3x%4")
        .arg(c.source.width())
        .arg(c.source.height())
        .arg(c.target.width())
        .arg(c.target.height())
        .toStdString();
}

class AspectFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(AspectFit, PictureCentredWithTransparentMargins) {
    QImage source(GetParam().source, QImage::Format_ARGB32);
    source.fill(Qt::red);
    const QImage fitted = ui::Image::scaleToSize(source, GetParam().target);
    ASSERT_EQ(fitted.size(), GetParam().target);
    const QRect p = GetParam().picture;
    EXPECT_EQ(fitted.pixelColor(p.center()), QColor(Qt::red));
    // A pixel one in from the corner is still red, so the picture fills its rectangle.
    EXPECT_EQ(fitted.pixelColor(p.left() + 1, p.top() + 1).red(), 255);
    // Margins are checked two pixels outside the picture, only on sides that have one; the bottom
    // is skipped within two pixels of the edge.
    if (p.top() > 0) {
        EXPECT_EQ(fitted.pixelColor(p.center().x(), p.top() - 2).alpha(), 0);
    }
    if (p.bottom() < fitted.height() - 2) {
        EXPECT_EQ(fitted.pixelColor(p.center().x(), p.bottom() + 2).alpha(), 0);
    }
    if (p.left() > 0) {
        EXPECT_EQ(fitted.pixelColor(p.left() - 2, p.center().y()).alpha(), 0);
    }
}

// 400x200 scales by 0.5 to 200x100, centred at y 50; 100x100 scales by 2 to 200x200 at y 100;
// 300x600 scales by 1/3 to 100x200 at x 50.
INSTANTIATE_TEST_SUITE_P(Image, AspectFit,
                         ::testing::Values(FitCase{{400, 200}, {200, 200}, {0, 50, 200, 100}},
                                           FitCase{{100, 100}, {200, 400}, {0, 100, 200, 200}},
                                           FitCase{{300, 600}, {200, 200}, {50, 0, 100, 200}}),
                         fitName);

struct OrientationCase {
    ui::ImageOrientation orientation;
    QPoint markAfter;  // where the source's top-left mark ends up (in a 4x2 → ? image)
};

std::string orientationName(const ::testing::TestParamInfo<OrientationCase>& info) {
    // The array is indexed by the enum's integer value, so its order must match the enum's.
    static const char* names[] = {"Up", "Down", "Left", "Right", "UpMirrored", "DownMirrored",
                                  "LeftMirrored", "RightMirrored"};
    return names[static_cast<int>(info.param.orientation)];
}

class Orientations : public ::testing::TestWithParam<OrientationCase> {};

// The source is 4 wide and 2 high with its top-left pixel marked.
TEST_P(Orientations, RedrawnUpright) {
    QImage source(4, 2, QImage::Format_ARGB32);
    source.fill(Qt::white);
    source.setPixelColor(0, 0, Qt::red);
    const QImage upright = ui::Image::fixOrientation(source, GetParam().orientation);
    // Only a quarter turn gives width 2, turning 4x2 into 2x4; the rest keep 4x2.
    const bool quarter = upright.width() == 2;
    EXPECT_EQ(upright.size(), quarter ? QSize(2, 4) : QSize(4, 2));
    EXPECT_EQ(upright.pixelColor(GetParam().markAfter), QColor(Qt::red));
}

// Down turns half way, so the mark at (0,0) lands at (3,1); UpMirrored flips it to (3,0); Right
// gives a 2x4 image with the mark at (1,0).
INSTANTIATE_TEST_SUITE_P(
    Image, Orientations,
    ::testing::Values(OrientationCase{ui::ImageOrientation::Up, {0, 0}},
                      OrientationCase{ui::ImageOrientation::UpMirrored, {3, 0}},
                      OrientationCase{ui::ImageOrientation::Down, {3, 1}},
                      OrientationCase{ui::ImageOrientation::DownMirrored, {0, 1}},
                      OrientationCase{ui::ImageOrientation::Right, {1, 0}},
                      OrientationCase{ui::ImageOrientation::Left, {0, 3}},
                      OrientationCase{ui::ImageOrientation::LeftMirrored, {0, 0}},
                      OrientationCase{ui::ImageOrientation::RightMirrored, {1, 3}}),
    orientationName);

TEST(Image, PortraitPhotoStandsUpAndPngRoundTrips) {
    // Stored 400x300; Right stands it up as 300x400.
    QImage stored(400, 300, QImage::Format_RGB32);  // as the sensor wrote it
    stored.fill(Qt::blue);
    const QImage upright = ui::Image::fixOrientation(stored, ui::ImageOrientation::Right);
    EXPECT_EQ(upright.size(), QSize(300, 400));
    const QImage same = ui::Image::fixOrientation(stored, ui::ImageOrientation::Up);
    // Up returns the same pixel data, and equal bit pointers show no copy was made.
    EXPECT_EQ(same.constBits(), stored.constBits());  // untouched, not copied

    const QByteArray png = ui::Image::pngData(upright);
    // A PNG begins with the standard signature bytes.
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    EXPECT_EQ(reader.read().size(), QSize(300, 400));
    // A null image encodes to empty data.
    EXPECT_TRUE(ui::Image::pngData(QImage()).isEmpty());
}

}  // namespace
