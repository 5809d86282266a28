#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "ui/PhotoBrowser.h"
#include "ui/ScrollView.h"

namespace {

QImage picture(QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 8));
    p.drawEllipse(QRect(QPoint(0, 0), size).adjusted(20, 20, -20, -20));
    return image;
}

struct Photos : ui::PhotoBrowserDataSource {
    std::vector<QImage> images{picture(QColor(76, 155, 255), {800, 600}), picture(Qt::darkGreen, {600, 900}),
                               picture(Qt::darkRed, {400, 400})};
    int numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) override { return int(images.size()); }
    ui::Photo photoAtIndex(ui::PhotoBrowser&, int index) override { return {images[size_t(index)], {}}; }
};

class PhotoBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetProcessState();
        ui::ScrollView::setAnimationsEnabled(false);
        window_.resize(375, 667);
        window_.show();
    }
    void TearDown() override { testsupport::resetProcessState(); }
    QWidget window_;
    Photos photos_;
};

TEST_F(PhotoBrowserTest, CoversTheWindowPagesZoomsAndClosesOnTap) {
    auto* browser = new ui::PhotoBrowser(&photos_);
    QPointer<ui::PhotoBrowser> guard(browser);
    int dismissedAt = -1;
    browser->setWillDismissHandler([&](int index) { dismissedAt = index; });
    browser->showOver(&window_, 1);
    EXPECT_EQ(browser->geometry(), window_.rect());
    EXPECT_EQ(browser->currentIndex(), 1);
    EXPECT_EQ(browser->pageText(), "2 / 3");
    const QString shot = testsupport::saveScreenshot(&window_, "photo_browser");
    ASSERT_FALSE(shot.isEmpty());
    // The 600x900 photo fitted into 375x667: as wide as the window (375x562), centred.
    const QImage image(shot);
    EXPECT_EQ(image.pixelColor(187, 60), QColor(Qt::darkGreen));
    EXPECT_EQ(image.pixelColor(187, 45), QColor(26, 26, 26));  // backdrop above the photo
    EXPECT_EQ(image.pixelColor(187, 620), QColor(26, 26, 26));

    // Swipe left to the third page.
    QWidget* vp = browser->pager()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(300, 300));
    for (int x = 280; x >= 40; x -= 20) QTest::mouseMove(vp, QPoint(x, 300), 20);
    QTest::qWait(100);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(40, 300));
    EXPECT_EQ(browser->currentIndex(), 2);

    // Zoom stays between fitted and the maximum.
    browser->setZoomScale(2);
    EXPECT_EQ(browser->zoomScale(), 2);
    browser->setZoomScale(10);
    EXPECT_EQ(browser->zoomScale(), ui::PhotoBrowser::kMaximumZoom);
    browser->setZoomScale(0.2);
    EXPECT_EQ(browser->zoomScale(), 1);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
    QApplication::sendEvent(browser, &plus);
    EXPECT_GT(browser->zoomScale(), 1);

    // A tap (also on a zoomed photo) closes it and the browser goes away.
    QTest::mouseClick(browser->pager()->viewport()->childAt(QPoint(187, 333)), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissedAt, 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
}

TEST_F(PhotoBrowserTest, EscapeClosesAndEmptyBrowserIsHarmless) {
    Photos none;
    none.images.clear();
    auto* browser = new ui::PhotoBrowser(&none);
    QPointer<ui::PhotoBrowser> guard(browser);
    int dismissed = 0;
    browser->setWillDismissHandler([&](int) { ++dismissed; });
    browser->showOver(&window_, 5);
    EXPECT_EQ(browser->numberOfPhotos(), 0);
    EXPECT_EQ(browser->zoomScale(), 1);
    browser->setZoomScale(2);
    QTest::keyClick(browser, Qt::Key_Escape);
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
}

}  // namespace
