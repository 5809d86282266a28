#include <gtest/gtest.h>

#include "ui/Image.h"

namespace {

// Every part of the app brings its own images; each is found by name, with
// or without ".png", and is drawn rather than blank.
TEST(AppAssets, EveryPartsImagesAreFoundWithOrWithoutPng) {
    const char* names[] = {
        "goBack2", "icon_182", "会诊", "患者", "loading", "ren",  // shell
        "excalmatoryMark", "rightMark",                          // account
        "chat_bar_icons_camera", "chat_bar_icons_pic",           // chat component
    };
    for (const char* name : names) {
        const QString plain = QString::fromUtf8(name);
        const QImage a = ui::Image::named(plain);
        const QImage b = ui::Image::named(plain + ".png");
        ASSERT_FALSE(a.isNull()) << name;
        EXPECT_EQ(a, b) << name;
        EXPECT_DOUBLE_EQ(a.devicePixelRatio(), 2.0);
        EXPECT_GE(a.deviceIndependentSize().width(), 20) << name;
        int opaque = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) opaque += a.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(opaque, 30) << name;
    }
    EXPECT_TRUE(ui::Image::named("no-such-image").isNull());
}

}  // namespace
