// The photo viewer: its geometry as plain arithmetic, and the borrowed views
// going back exactly as they were however it closes.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "patients/PagedImageViewer.h"
#include "patients/PagedImageViewerGeometry.h"
#include "support/Wait.h"
#include "ui/ImageView.h"

using mirvale::PagedImageViewer;
using Geometry = mirvale::PagedImageViewerGeometry;

// Each photo is scaled by the smaller of the two window-to-content ratios and then centred, so it
// can grow as well as shrink. For the wide photo, min(375/1000, 667/500) = 0.375 gives 375 x
// 187.5, with y = (667 − 187.5) / 2 = 239.75. The small 75 x 100 photo takes min(5, 6.67) = 5 and
// becomes 375 x 500.
TEST(PagedImageViewerGeometryTest, PhotosFitTheWindowCentred) {
    struct Case {
        const char* what;
        QSizeF content, window;
        QRectF expected;
    };
    const Case cases[] = {
        {"wide photo", {1000, 500}, {375, 667}, {0, 239.75, 375, 187.5}},
        {"tall photo", {500, 2000}, {375, 667}, {(375 - 166.75) / 2, 0, 166.75, 667}},
        {"small photo grows", {75, 100}, {375, 667}, {0, (667 - 500) / 2.0, 375, 500}},
        {"a view's own frame without an image", {80, 80}, {375, 667}, {0, (667 - 375) / 2.0, 375, 375}},
        {"window-sized", {375, 667}, {375, 667}, {0, 0, 375, 667}},
    };
    for (const Case& c : cases) {
        const QRectF got = Geometry::fittedFrame(c.content, c.window);
        EXPECT_DOUBLE_EQ(got.x(), c.expected.x()) << c.what;
        EXPECT_DOUBLE_EQ(got.y(), c.expected.y()) << c.what;
        EXPECT_DOUBLE_EQ(got.width(), c.expected.width()) << c.what;
        EXPECT_DOUBLE_EQ(got.height(), c.expected.height()) << c.what;
    }
    // An empty size has nothing to fit: no division by zero, an empty frame.
    EXPECT_TRUE(Geometry::fittedFrame({0, 0}, {375, 667}).isEmpty());
}

TEST(PagedImageViewerGeometryTest, PagesAndTheShownPage) {
    // Page n sits n window-widths along the row, so page 2 starts at 2 × 375 = 750.
    EXPECT_EQ(Geometry::pageFrame(2, {375, 667}), QRectF(750, 0, 375, 667));
    struct Case {
        double offset;
        int page;
    };
    // The shown page is the offset over the page width, rounded half up: 187 / 375 ≈ 0.499 gives
    // page 0, 187.5 gives exactly 0.5 and page 1, and 563 / 375 ≈ 1.501 gives page 2.
    for (const Case& c : {Case{0, 0}, Case{187, 0}, Case{187.5, 1}, Case{375, 1}, Case{560, 1}, Case{563, 2}})
        EXPECT_EQ(Geometry::pageIndex(c.offset, 375), c.page) << c.offset;
    // A zero page width gives page 0 rather than a division by zero.
    EXPECT_EQ(Geometry::pageIndex(100, 0), 0);
}

TEST(PagedImageViewerGeometryTest, ADragShrinksFadesAndDecidesOnRelease) {
    struct Case {
        double dy;
        double scale, alpha;
        Geometry::DragEnd ended;
    };
    // The expected values fit scale = 1 − |dy| / 1000 and alpha = 1 − |dy| / 200, so up and down
    // drags behave the same. Release closes once alpha is 0.5 or less. At 99 points alpha is 0.505
    // and the viewer stays; at 100 points alpha is 0.5 and it closes.
    const Case cases[] = {
        {0, 1.0, 1.0, Geometry::DragEnd::ShowAgain},
        {99, 0.901, 0.505, Geometry::DragEnd::ShowAgain},
        {-99, 0.901, 0.505, Geometry::DragEnd::ShowAgain},
        {100, 0.9, 0.5, Geometry::DragEnd::Close},
        {-150, 0.85, 0.25, Geometry::DragEnd::Close},
        {400, 0.6, 0.0, Geometry::DragEnd::Close},  // alpha stays within 0..1
    };
    // Each case's alpha feeds dragEnd twice: once as a normal release and once as a cancelled one.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Geometry::dragScale(c.dy), c.scale) << c.dy;
        EXPECT_DOUBLE_EQ(Geometry::dragAlpha(c.dy), c.alpha) << c.dy;
        EXPECT_EQ(Geometry::dragEnd(Geometry::dragAlpha(c.dy), false), c.ended) << c.dy;
        // A drag the system cancels restores the viewer wherever it was.
        EXPECT_EQ(Geometry::dragEnd(Geometry::dragAlpha(c.dy), true), Geometry::DragEnd::ShowAgain) << c.dy;
    }
    // The photo shrinks about its centre and moves down with the finger.
    const QRectF dragged = Geometry::draggedFrame({0, 239.75, 375, 187.5}, 100);
    // Scale 0.9 at dy = 100 makes 375 × 0.9 = 337.5 and 187.5 × 0.9 = 168.75. The centre stays at
    // x = 187.5, and y = 239.75 + 93.75 moves down by the full 100.
    EXPECT_DOUBLE_EQ(dragged.width(), 337.5);
    EXPECT_DOUBLE_EQ(dragged.height(), 168.75);
    EXPECT_DOUBLE_EQ(dragged.center().x(), 187.5);
    EXPECT_DOUBLE_EQ(dragged.center().y(), 239.75 + 93.75 + 100);
}

TEST(PagedImageViewerGeometryTest, ZoomReachesTheImagesOwnSizeOrTheFullPage) {
    struct Case {
        const char* what;
        QSizeF page, view, image;
        double maximum;
    };
    // The expected maximum is the larger of the image-pixels-to-view width ratio and the
    // page-height-to-view-height ratio. For example, 3000 / 375 = 8 beats 667 / 187.5, while 667 /
    // 66.7 = 10 beats 100 / 375. With no image, 667 / 375 is left.
    const Case cases[] = {
        {"a big photo zooms to its pixels", {375, 667}, {375, 187.5}, {3000, 1500}, 8.0},
        {"a thin view zooms to fill the page height", {375, 667}, {375, 66.7}, {100, 10}, 10.0},
        {"a small photo fitted to the page", {375, 667}, {375, 667}, {75, 100}, 1.0},
        {"no image", {375, 667}, {375, 375}, {}, 667.0 / 375.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Geometry::maximumZoom(c.page, c.view, c.image), c.maximum) << c.what;
}

namespace {

// The thumbnails' photo (1000 x 500) fitted to the window.
const QRect kFitted = Geometry::fittedFrame({1000, 500}, {375, 667}).toRect();

// A 375 x 667 window holds two image views in a plain holder. One has a 1000 x 500 image and the
// other has none. The imageless one starts out transparent to the mouse, so a close must restore
// that flag rather than clear it.
class PagedImageViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(375, 667);
        holder = new QWidget(&window);
        holder->setGeometry(10, 100, 200, 200);
        QImage wide(1000, 500, QImage::Format_RGB32);
        wide.fill(Qt::red);
        thumb = new ui::ImageView(wide, holder);
        thumb->setGeometry(15, 20, 80, 40);
        blank = new ui::ImageView(holder);
        blank->setGeometry(100, 20, 60, 30);
        blank->setAttribute(Qt::WA_TransparentForMouseEvents, true);  // already not interactive
        window.show();
    }

    // The viewer is made without a parent. Showing it parents it to the window, and it deletes
    // itself on close, so callers hold it through a QPointer.
    PagedImageViewer* open(const QList<QWidget*>& views, QWidget* selected) {
        auto* viewer = new PagedImageViewer;
        viewer->showWithImageViews(views, selected);
        return viewer;
    }

    // Every borrowed view is where it was, as it was.
    void expectBackInPlace(const char* how) {
        EXPECT_EQ(thumb->parentWidget(), holder) << how;
        EXPECT_EQ(thumb->geometry(), QRect(15, 20, 80, 40)) << how;
        EXPECT_FALSE(thumb->testAttribute(Qt::WA_TransparentForMouseEvents)) << how;
        EXPECT_FALSE(thumb->isHidden()) << how;
        EXPECT_EQ(blank->parentWidget(), holder) << how;
        EXPECT_EQ(blank->geometry(), QRect(100, 20, 60, 30)) << how;
        EXPECT_TRUE(blank->testAttribute(Qt::WA_TransparentForMouseEvents)) << how;
    }

    QWidget window;
    QWidget* holder = nullptr;
    ui::ImageView* thumb = nullptr;
    ui::ImageView* blank = nullptr;
};

// Records the view passed to each will-dismiss call, so a test can check both how often the call
// came and which view it named.
class RecordingDelegate : public mirvale::PagedImageViewerDelegate {
public:
    void imageViewerWillDismissWithSelectedView(PagedImageViewer&, ui::ImageView* selected) override {
        told.append(selected);
    }
    QList<ui::ImageView*> told;
};

}  // namespace

TEST_F(PagedImageViewerTest, ShowsTheSelectedPhotoFittedOverTheWindow) {
    QWidget other;
    // The plain QWidget is dropped from the pages, so the blank view, the second image view, is
    // page 1.
    QPointer<PagedImageViewer> viewer = open({&other, thumb, blank}, blank);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->parentWidget(), &window);
    EXPECT_EQ(viewer->geometry(), window.rect());
    EXPECT_EQ(viewer->imageViews(), (QList<ui::ImageView*>{thumb, blank}));
    EXPECT_EQ(viewer->currentView(), blank);
    EXPECT_EQ(viewer->pageIndex(), 1);
    // The photo without an image fits by its own frame; the other one by its image.
    const QRect fitted = Geometry::fittedFrame({1000, 500}, {375, 667}).toRect();
    // The selected view is measured in the viewer's coordinates, and the other view inside its own
    // page.
    EXPECT_EQ(QRect(blank->mapTo(viewer, QPoint(0, 0)), blank->size()), fitted);
    EXPECT_EQ(thumb->geometry(), fitted);  // in its own page
    EXPECT_TRUE(thumb->testAttribute(Qt::WA_TransparentForMouseEvents));
    viewer->tappedScrollView();
    expectBackInPlace("after a tap");
    // Deletion follows the tap later, so the test waits for the pointer to go null.
    EXPECT_TRUE(testsupport::waitUntil([&] { return viewer.isNull(); }));

    // A selected view that is not among them opens the first page.
    QPointer<PagedImageViewer> second = open({thumb, blank}, &other);
    EXPECT_EQ(second->currentView(), thumb);
    EXPECT_EQ(QRect(thumb->mapTo(second, QPoint(0, 0)), thumb->size()), kFitted);
    second->tappedScrollView();
    expectBackInPlace("after the second viewer");

    // A list without an image view shows nothing and changes nothing.
    auto* empty = new PagedImageViewer;
    empty->showWithImageViews({&other, holder}, holder);
    EXPECT_EQ(empty->parentWidget(), nullptr);
    EXPECT_TRUE(empty->isHidden());
    expectBackInPlace("after an empty list");
    delete empty;
}

TEST_F(PagedImageViewerTest, EveryWayOfClosingPutsTheViewsBack) {
    struct Case {
        const char* how;
        QList<std::pair<PagedImageViewer::PanState, double>> pans;
        bool closes;
    };
    using S = PagedImageViewer::PanState;
    // The 100-point threshold meets alpha 0.5 exactly. A cancel at 300 points stays open even
    // though its alpha would be 0.
    const QList<Case> cases = {
        {"let go at 99 points", {{S::Began, 0}, {S::Changed, 99}, {S::Ended, 99}}, false},
        {"let go at 100 points", {{S::Began, 0}, {S::Changed, 100}, {S::Ended, 100}}, true},
        {"dragged up 150 points", {{S::Began, 0}, {S::Changed, -150}, {S::Ended, -150}}, true},
        {"cancelled far down", {{S::Began, 0}, {S::Changed, 300}, {S::Cancelled, 300}}, false},
    };
    for (const Case& c : cases) {
        RecordingDelegate delegate;
        QPointer<PagedImageViewer> viewer = open({thumb, blank}, thumb);
        viewer->setDelegate(&delegate);
        // Feeds each pan state to the viewer in the order a gesture would give it.
        for (const auto& [state, dy] : c.pans) viewer->didPan(state, dy);
        // The delegate hears of the drag once, with the photo that was dragged.
        EXPECT_EQ(delegate.told, QList<ui::ImageView*>{thumb}) << c.how;
        if (c.closes) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return viewer.isNull(); })) << c.how;
        } else {
            // Back to the full view: the photo in its page, the backdrop opaque.
            ASSERT_TRUE(viewer) << c.how;
            EXPECT_EQ(viewer->pagerAlpha(), 1.0) << c.how;
            EXPECT_EQ(QRect(thumb->mapTo(viewer, QPoint(0, 0)), thumb->size()), kFitted) << c.how;
            // After a drag the view goes back into its page, no longer a direct child of the
            // viewer as during the drag.
            EXPECT_NE(thumb->parentWidget(), viewer.data()) << c.how;
            // And a tap still closes it.
            viewer->tappedScrollView();
        }
        expectBackInPlace(c.how);
    }
}

TEST_F(PagedImageViewerTest, ADragFollowsTheFingerUnlessThePhotoIsZoomedIn) {
    using S = PagedImageViewer::PanState;
    QPointer<PagedImageViewer> viewer = open({thumb}, thumb);
    viewer->didPan(S::Began, 0);
    // At dy = 50 the alpha is 1 − 50 / 200 = 0.75, and the view moves up to the viewer to follow
    // the finger.
    viewer->didPan(S::Changed, 50);
    EXPECT_EQ(thumb->parentWidget(), viewer.data());
    EXPECT_EQ(thumb->geometry(), Geometry::draggedFrame({0, 239.75, 375, 187.5}, 50).toRect());
    EXPECT_DOUBLE_EQ(viewer->pagerAlpha(), 0.75);
    viewer->didPan(S::Ended, 50);

    // Zoom 2 doubles the fitted 375 x 187.5 photo to 750 x 375. While zoomed in, a 300-point drag
    // neither moves the photo nor fades the backdrop.
    viewer->setZoomScale(2);
    EXPECT_TRUE(viewer->isZoomedIn());
    const QRect zoomed = thumb->geometry();
    EXPECT_EQ(zoomed.size(), QSize(750, 375));
    viewer->didPan(S::Began, 0);
    viewer->didPan(S::Changed, 300);
    viewer->didPan(S::Ended, 300);
    EXPECT_TRUE(viewer);
    EXPECT_EQ(thumb->geometry(), zoomed);
    EXPECT_EQ(viewer->pagerAlpha(), 1.0);
    // Zoom stays within its limits: never below the fitted size.
    viewer->setZoomScale(0.2);
    EXPECT_FALSE(viewer->isZoomedIn());
    viewer->setZoomScale(2);
    viewer->tappedScrollView();
    expectBackInPlace("after closing zoomed in");
}

TEST_F(PagedImageViewerTest, ThePointerTapsAndDragsLikeAFinger) {
    struct Case {
        const char* what;
        int dy;  // 0: a tap
        bool closes;
    };
    // A 60-point drag fades to 0.7 and springs back. A 150-point drag reaches 0.25 and closes, and
    // a press and release without a move counts as a tap.
    const Case cases[] = {{"a tap", 0, true}, {"a short drag", 60, false}, {"a long drag", 150, true}};
    for (const Case& c : cases) {
        QPointer<PagedImageViewer> viewer = open({thumb}, thumb);
        const QPoint start(180, 330);
        QTest::mousePress(viewer, Qt::LeftButton, {}, start);
        if (c.dy) {
            // The move is built by hand so that its buttons still hold the left button, which
            // makes it read as a drag rather than a hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, c.dy)), viewer->mapToGlobal(QPointF(start + QPoint(0, c.dy))),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(viewer, &move);
            EXPECT_LT(viewer->pagerAlpha(), 1.0) << c.what;
        }
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, start + QPoint(0, c.dy));
        if (c.closes) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return viewer.isNull(); })) << c.what;
        } else {
            ASSERT_TRUE(viewer) << c.what;
            EXPECT_EQ(viewer->pagerAlpha(), 1.0) << c.what;
            viewer->tappedScrollView();
        }
        expectBackInPlace(c.what);
    }
}
