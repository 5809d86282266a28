// The introduction pages view (layout, cross-fading, its two invisible ways
// out, the end told once) and the first-run introduction screen built on it.
#include <QTest>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/IntroPagesView.h"
#include "account/VARQIntroPageViewController.h"
#include "shell/VARQCacheHelper.h"
#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/TimeSource.h"

using mirvale::IntroPage;
using mirvale::IntroPagesView;

namespace {

class CountingDelegate : public mirvale::IntroPagesViewDelegate {
public:
    void introDidFinish() override { ++finished; }
    int finished = 0;
};

// A view of its own (no window needed), on a clock the test moves.
class IntroPages : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetProcessState(); }
    void TearDown() override { testsupport::resetProcessState(); }

    static QImage colour(QColor c) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(c);
        return image;
    }
    static QList<IntroPage> pagesWithBackgrounds(int count) {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        QList<IntroPage> pages;
        for (int i = 0; i < count; ++i) {
            IntroPage page;
            page.bgImage = colour(colours[i % 4]);
            page.title = QStringLiteral("页%1").arg(i);
            pages.append(page);
        }
        return pages;
    }
    // The scroll view came to rest on `page`, as after a swipe.
    static void restOn(IntroPagesView& view, int page) {
        view.scrollView()->setContentOffset(QPointF(page * view.scrollView()->width(), 0));
        view.scrollViewDidEndDecelerating();
    }

    ui::ManualTimeSource time;
};

}  // namespace

TEST_F(IntroPages, PagesSitSideBySideWithAnOptionalClosePage) {
    // The view defaults to swipe-to-exit and to hiding offscreen pages. The content width 1280 is
    // three pages of 320 plus one close page of 320, and that close page starts at 960 = 3 × 320.
    IntroPagesView view(QRect(0, 0, 320, 568), pagesWithBackgrounds(3));
    EXPECT_TRUE(view.swipeToExit());
    EXPECT_TRUE(view.hideOffscreenPages());
    EXPECT_EQ(view.titleViewY(), 20);
    EXPECT_EQ(view.pageControlY(), 60);
    EXPECT_EQ(view.scrollView()->contentSize(), QSize(1280, 568));
    ASSERT_NE(view.closeView(), nullptr);
    EXPECT_EQ(view.closeView()->property("tag").toInt(), 124);
    EXPECT_EQ(view.closeView()->x(), 960);
    ASSERT_EQ(view.pageViews().size(), 3);
    EXPECT_EQ(view.pageViews().at(2)->geometry(), QRect(640, 0, 320, 568));
    // The dots are counted but never shown; the skip area sits at the bottom right.
    EXPECT_EQ(view.pageControl().numberOfPages, 3);
    // The page control frame sits 60 above the bottom: 568 − 60 = 508. It is 20 high and spans the
    // full width.
    EXPECT_EQ(view.pageControl().frame, QRect(0, 568 - 60, 320, 20));
    // The skip area is 80 wide and flush right (320 − 80 = 240), level with the page control. It
    // has no text, so it works as an invisible tap target.
    EXPECT_EQ(view.skipButton()->geometry(), QRect(240, 508, 80, 20));
    EXPECT_TRUE(view.skipButton()->text().isEmpty());

    // Turning swipe-to-exit off drops the close page. The width falls to 3 × 320 = 960 and
    // closeView goes to null.
    view.setSwipeToExit(false);
    EXPECT_EQ(view.scrollView()->contentSize(), QSize(960, 568));
    EXPECT_EQ(view.closeView(), nullptr);
    view.setSwipeToExit(false);
    EXPECT_EQ(view.scrollView()->contentSize(), QSize(960, 568)) << "the same value changes nothing";
    view.setSwipeToExit(true);
    EXPECT_EQ(view.scrollView()->contentSize(), QSize(1280, 568));

    // setPages replaces the pages rather than appending to them. The loop counts only direct
    // children of the content view that are current page views, so exactly the two new pages must
    // be placed in the scroll content.
    view.setPages(pagesWithBackgrounds(2));
    EXPECT_EQ(view.pageViews().size(), 2);
    int pagesInScroll = 0;
    for (QWidget* child : view.scrollView()->contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (view.pageViews().contains(child)) ++pagesInScroll;
    EXPECT_EQ(pagesInScroll, 2);
    EXPECT_EQ(view.pageControl().numberOfPages, 2);
}

TEST_F(IntroPages, PagesShowACustomViewAloneOrTheirTitleWhereItIsPlaced) {
    IntroPage custom;
    // The picture is heap-allocated and given to the page; the view reparents it into the first
    // page view, as the next check shows.
    auto* picture = new QWidget;
    custom.customView = picture;
    custom.title = QStringLiteral("不显示");
    IntroPage titled;
    titled.title = QStringLiteral("图文会诊");
    titled.titlePositionY = 160;
    titled.titleFont.setPixelSize(20);
    IntroPagesView view(QRect(0, 0, 320, 568), {custom, titled});
    QWidget* first = view.pageViews().at(0);
    EXPECT_EQ(picture->parentWidget(), first);
    EXPECT_EQ(picture->geometry(), first->rect());
    EXPECT_TRUE(first->findChildren<QLabel*>().isEmpty()) << "a custom view makes up the whole page";
    const auto labels = view.pageViews().at(1)->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("图文会诊"));
    // titlePositionY is measured up from the bottom: 568 − 160 = 408. The label is inset 10 on the
    // left and is 320 − 2 × 10 = 300 wide.
    EXPECT_EQ(labels.first()->geometry().topLeft(), QPoint(10, 408));
    EXPECT_EQ(labels.first()->width(), 300);
}

TEST_F(IntroPages, BackgroundsCrossFadeWithThePosition) {
    IntroPagesView view(QRect(0, 0, 320, 568), pagesWithBackgrounds(3));
    // Indices outside 0..count−1 give a null image rather than failing. The crossfade code relies
    // on this when it reaches past either end.
    EXPECT_TRUE(view.bgForPage(-1).isNull());
    EXPECT_TRUE(view.bgForPage(3).isNull());
    // At rest on page 0, the front layer shows page 0 (red) and the back layer is already loaded
    // with page 1 (green).
    EXPECT_EQ(view.pageBgFront()->image(), colour(Qt::red));
    EXPECT_EQ(view.pageBgBack()->image(), colour(Qt::green));

    // Offset 1.25 puts the front on page 1 (green) at 1 − 0.25 = 0.75 and the back on page 2
    // (blue) at the fractional part, 0.25.
    view.crossDissolveForOffset(1.25);
    EXPECT_EQ(view.pageBgFront()->image(), colour(Qt::green));
    EXPECT_DOUBLE_EQ(ui::Animation::opacity(view.pageBgFront()), 0.75);
    EXPECT_EQ(view.pageBgBack()->image(), colour(Qt::blue));
    EXPECT_DOUBLE_EQ(ui::Animation::opacity(view.pageBgBack()), 0.25);

    // Pulled to the left of the first page.
    view.crossDissolveForOffset(-0.2);
    // There is no page before the first, so the back layer is empty. The front keeps 1 − 0.2 =
    // 0.8, checked with a tolerance because that subtraction is not exact in floating point.
    EXPECT_TRUE(view.pageBgBack()->image().isNull());
    EXPECT_NEAR(ui::Animation::opacity(view.pageBgFront()), 0.8, 1e-9);
}

TEST_F(IntroPages, TheStartAreaTurnsOnAtRestOnTheLastPageAndStaysOn) {
    struct Case {
        const char* name;
        int pages;
    } cases[] = {{"three pages", 3}, {"one page", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroPagesView view(QRect(0, 0, 320, 568), pagesWithBackgrounds(c.pages));
        // The close page is turned off so the last real page is the last place a swipe can rest.
        view.setSwipeToExit(false);
        CountingDelegate delegate;
        view.setDelegate(&delegate);
        view.show();
        ui::Button* start = view.lijitiyanButton();
        EXPECT_EQ(start->geometry(), QRect(70, 667 - 130, 230, 80));
        EXPECT_TRUE(start->isHidden()) << "not before a swipe has come to rest";
        if (c.pages > 1) {
            // Resting on a middle page moves the page control's current page but leaves the start
            // area hidden.
            restOn(view, 1);
            EXPECT_TRUE(start->isHidden());
            EXPECT_EQ(view.pageControl().currentPage, 1);
        }
        // With one page, c.pages − 1 is page 0, so a rest on the only page is enough to show the
        // start area.
        restOn(view, c.pages - 1);
        EXPECT_FALSE(start->isHidden());
        // Once shown, the start area is never hidden again by later rests, even back on page 0.
        restOn(view, 0);
        EXPECT_FALSE(start->isHidden()) << "back on the first page it still ends the introduction";
        EXPECT_EQ(view.currentPageIndex(), 0);
        // The click starts a fade. The delegate is not told at 0.1 s but is by 0.25 s. The view
        // ends fully transparent yet still not hidden.
        start->click();
        time.advanceSeconds(0.1);
        EXPECT_EQ(delegate.finished, 0);
        time.advanceSeconds(0.15);
        EXPECT_EQ(delegate.finished, 1);
        EXPECT_DOUBLE_EQ(ui::Animation::opacity(&view), 0.0);
        EXPECT_FALSE(view.isHidden()) << "the host removes it";
    }
}

TEST_F(IntroPages, EveryWayOutEndsTheIntroductionOnce) {
    struct Case {
        const char* name;
        std::function<void(IntroPagesView&)> act;
    } cases[] = {
        {"skip area", [](IntroPagesView& v) { v.skipButton()->click(); }},
        {"double tap on the skip area",
         [](IntroPagesView& v) {
             v.skipButton()->click();
             v.skipButton()->click();
         }},
        {"skip area, then swiped onto the close page",
         [](IntroPagesView& v) {
             v.skipButton()->click();
             // Page 3 is the close page at x 960, present because swipe-to-exit is on by default.
             restOn(v, 3);
         }},
        {"close page, then the skip area",
         [](IntroPagesView& v) {
             restOn(v, 3);
             v.skipButton()->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroPagesView view(QRect(0, 0, 320, 568), pagesWithBackgrounds(3));
        CountingDelegate delegate;
        view.setDelegate(&delegate);
        view.show();
        c.act(view);
        // Two full seconds run any fade or delayed second call to completion, so a duplicate
        // notice would show up in the count.
        time.advanceSeconds(1);
        time.advanceSeconds(1);
        EXPECT_EQ(delegate.finished, 1);
    }
    // Without a delegate a way out ends nothing else.
    IntroPagesView alone(QRect(0, 0, 320, 568), pagesWithBackgrounds(3));
    // Without a delegate the skip area still fades the view to 0; nothing else is told.
    alone.skipButton()->click();
    time.advanceSeconds(1);
    EXPECT_DOUBLE_EQ(ui::Animation::opacity(&alone), 0.0);
}

TEST_F(IntroPages, ASwipeOfTheFingerRestsOnTheNextPage) {
    // This is a static switch, so it is turned back on right after the gesture and not left set
    // for later code.
    ui::ScrollView::setAnimationsEnabled(false);
    IntroPagesView view(QRect(0, 0, 320, 568), pagesWithBackgrounds(2));
    view.setSwipeToExit(false);
    view.show();
    QWidget* vp = view.scrollView()->viewport();
    // The drag goes from x 280 to 60 in 20 px steps, 20 ms apart: a 220 px leftward swipe that
    // must settle on page 1 of 2. That page is the last, so the start area shows and the front
    // background is green.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(280, 300));
    for (int x = 260; x >= 60; x -= 20) QTest::mouseMove(vp, QPoint(x, 300), 20);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(60, 300));
    ui::ScrollView::setAnimationsEnabled(true);
    EXPECT_EQ(view.currentPageIndex(), 1);
    EXPECT_FALSE(view.lijitiyanButton()->isHidden());
    EXPECT_EQ(view.pageBgFront()->image(), colour(Qt::green));
}

namespace {

// The AccountFixture base supplies the window, the navigator and the manual clock used below.
class IntroScreen : public accounttest::AccountFixture {};

}  // namespace

TEST_F(IntroScreen, ThePicturesEndOnTheSkipAreaAndTheFlagIsStoredBeforeTheTabsOpen) {
    auto* screen = new mirvale::VARQIntroPageViewController;
    auto* stack = new mirvale::VARQNavigationController(screen);
    stack->setNavigationBarHidden(true);
    window->setRootViewController(stack);
    // Calling view() builds the screen. processEvents then lets queued layout run before geometry
    // is read.
    screen->view();
    QCoreApplication::processEvents();
    IntroPagesView* intro = screen->introView();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->geometry(), screen->view()->rect());
    EXPECT_EQ(intro->delegate(), screen);
    ASSERT_EQ(intro->pageViews().size(), 3);
    EXPECT_EQ(intro->closeView(), nullptr) << "swiping past the third picture ends nothing";
    // The content is exactly three screens wide because there is no close page.
    EXPECT_EQ(intro->scrollView()->contentSize().width(), 3 * intro->width());
    const char* names[] = {"startPage1", "startPage2", "startPage3"};
    for (int i = 0; i < 3; ++i) {
        auto images = intro->pageViews().at(i)->findChildren<ui::ImageView*>();
        ASSERT_EQ(images.size(), 1);
        // The pages show the images startPage1 to startPage3, one per page, each stretched to the
        // intro's full size.
        EXPECT_EQ(images.first()->image(), ui::Image::named(QString::fromUtf8(names[i])));
        EXPECT_EQ(images.first()->size(), intro->size());
    }
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_intro_pages").isEmpty());

    // The flag is cleared first so that the value read later can only have come from this skip.
    mirvale::VARQCacheHelper::storeObject(QVariant(), QString::fromUtf8(mirvale::VARQCacheHelper::kIntroPageOpennedKey), 0);
    QVariant flagWhenReplaced;
    bool replaced = false;
    // The screen is destroyed when the main tabs replace it. Reading the flag at that moment
    // proves it was stored before the switch.
    QObject::connect(screen, &QObject::destroyed, [&] {
        replaced = true;
        flagWhenReplaced = mirvale::VARQCacheHelper::getIntroPageOpenned();
    });
    auto* mainBefore = navigator().mainNav();
    intro->skipButton()->click();
    // 0.3 s outlasts the exit fade, which the IntroPages tests show ends within 0.25 s.
    time.advanceSeconds(0.3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return replaced; }));
    EXPECT_EQ(flagWhenReplaced, QVariant(true)) << "stored before the tab bar took the window";
    // A new main navigation controller is created and becomes the window's root.
    EXPECT_NE(navigator().mainNav(), mainBefore);
    EXPECT_EQ(window->rootViewController(), navigator().mainNav());
}
