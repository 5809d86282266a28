// The day picker on screen: the styles as a person sees them, paging through
// the months, a pick handed back and the one close that follows it.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "patientside/CalendarDayCell.h"
#include "patientside/CalendarHomeViewController.h"
#include "patientside/CalendarMonthHeaderView.h"
#include "shell/Palette.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "support/ProcessReset.h"
#include "support/Screenshot.h"
#include "ui/Application.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::CalendarDayCell;
using mirvale::CalendarDayPtr;
using mirvale::CalendarHomeViewController;

namespace {

// Each test gets a fresh application, a shown window and a navigation stack rooted at a plain
// form, and the picker is pushed over that form. The time source is manual, so delayed work moves
// only when a test advances `time`.
class CalendarPicker : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetProcessState();
        // Animations finish instantly on the manual time source.
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        form = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(form);
        window->setRootViewController(stack);
    }
    void TearDown() override {
        // State is reset first. Pending events are then processed after the window goes, while the
        // application still exists, and the application is destroyed last.
        testsupport::resetProcessState();
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    // Opens the picker as the booking form does, at `now`.
    CalendarHomeViewController* open(const QDateTime& now) {
        auto* picker = new CalendarHomeViewController;
        // A fixed clock makes "today" the given moment, whatever the machine's date.
        picker->setClock([now] { return now; });
        picker->setCalendartitle(QStringLiteral("选择时间"));
        // Every call of the callback is recorded, so tests can count how often a pick is reported.
        picker->setCalendarblock([this](const CalendarDayPtr& day) { picked.push_back(day); });
        // A 365-day period with no pre-selection date, so tomorrow starts pre-selected.
        picker->setAirPlaneToDay(365, std::nullopt);
        stack->pushViewController(picker, true);
        settle();
        return picker;
    }
    void settle() {
        // Three passes flush the events posted by the push. Advancing half a second lets the
        // slide-in finish before the last flush.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        time.advanceSeconds(0.5);  // the push slides in
        QCoreApplication::processEvents();
    }
    // The visible cell of day `day` of the month on show.
    static CalendarDayCell* cellOf(CalendarHomeViewController* picker, unsigned day) {
        // The grid shows one month as section 0, so entry i of the month list is item i. Fillers
        // are skipped by style 0 so that a neighbouring month's day with the same number is not
        // matched. A day that is missing or has no cell on screen gives nullptr.
        const auto& month = picker->calendarMonth()[picker->index()];
        for (int i = 0; i < month.size(); ++i)
            if (month[i]->style != 0 && month[i]->day == day)
                return static_cast<CalendarDayCell*>(picker->collectionView()->cellForItemAtIndexPath({0, i}));
        return nullptr;
    }
    static void tap(CalendarHomeViewController* picker, unsigned day) {
        CalendarDayCell* cell = cellOf(picker, day);
        ASSERT_TRUE(cell);
        ui::CollectionView* grid = picker->collectionView();
        // The click lands at the cell's centre in viewport coordinates, so it goes through the
        // grid's own hit testing.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell->geometry().center());
    }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    mirvale::VARQBaseViewController* form = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
    // The days handed to the callback, in order.
    std::vector<CalendarDayPtr> picked;
};

}  // namespace

// At 16:00 today is past the 15:00 cut-off and looks unavailable. At 10:00 it is bookable. In both
// cases tomorrow is pre-selected, with white text and its image shown.
TEST_F(CalendarPicker, TodayAndTomorrowAsTheUserSeesThem) {
    struct Case {
        const char* name;
        int hour;
        QColor todayText;
        QColor todayBackground;
    };
    const Case cases[] = {
        {"at 16:00 today is grey, its text black", 16, Qt::black, CalendarDayCell::kUnavailableGrey},
        {"at 10:00 today is white, its text blue", 10, mirvale::palette::kBrandBlue, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(c.hour, 0)));
        EXPECT_EQ(picker->title(), QStringLiteral("选择时间"));
        EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2016年3月"));
        CalendarDayCell* today = cellOf(picker, 10);
        CalendarDayCell* tomorrow = cellOf(picker, 11);
        ASSERT_TRUE(today && tomorrow);
        EXPECT_EQ(today->day_lab()->text(), QStringLiteral("今天"));
        EXPECT_EQ(today->day_lab()->textColor(), c.todayText);
        // The background is read from a pixel near the corner of the grabbed cell, away from the
        // label's text.
        EXPECT_EQ(today->grab().toImage().pixelColor(2, 2), c.todayBackground);
        EXPECT_FALSE(today->imgview()->isVisible());
        EXPECT_EQ(tomorrow->day_lab()->text(), QStringLiteral("11"));
        EXPECT_EQ(tomorrow->day_lab()->textColor(), QColor(Qt::white));
        EXPECT_TRUE(tomorrow->imgview()->isVisible());
        EXPECT_EQ(tomorrow->accessibleName(), QStringLiteral("11"));
        if (c.hour == 10) testsupport::saveScreenshot(window.get(), "CalendarHomeViewController");
        // Popping without animation and settling returns the stack to the form before the next
        // case opens a new picker.
        stack->popViewController(false);
        settle();
    }
}

// From August 2016 a 365-day period builds 13 months, but paging stops at index 6, the seventh
// month. Previous is disabled on the first month.
TEST_F(CalendarPicker, PagesThroughSevenMonthsOnly) {
    auto* picker = open(QDateTime(QDate(2016, 8, 5), QTime(9, 0)));
    EXPECT_FALSE(picker->previousButton()->isEnabled());
    EXPECT_TRUE(picker->goNextButton()->isEnabled());
    const char* titles[] = {"2016年9月", "2016年10月", "2016年11月", "2016年12月", "2017年1月", "2017年2月"};
    for (const char* title : titles) {
        picker->goNextButton()->click();
        EXPECT_EQ(picker->titleLabel()->text(), QString::fromUtf8(title));
        EXPECT_TRUE(picker->previousButton()->isEnabled());
    }
    EXPECT_EQ(picker->index(), 6);
    EXPECT_FALSE(picker->goNextButton()->isEnabled());
    picker->goNextMonth();  // however asked, it stays on the seventh month
    EXPECT_EQ(picker->index(), 6);
    for (int i = 0; i < 6; ++i) picker->previousButton()->click();
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2016年8月"));
    EXPECT_FALSE(picker->previousButton()->isEnabled());

    // A short period stops at its last month.
    picker->setAirPlaneToDay(40, std::nullopt);
    // 5 August plus 40 days ends in September, so the refill builds two months.
    EXPECT_EQ(picker->calendarMonth().size(), 2);
    picker->goNextButton()->click();
    EXPECT_FALSE(picker->goNextButton()->isEnabled());
    EXPECT_EQ(picker->index(), 1);
}

// Taps on a past day, on today after the cut-off and on a filler report nothing and start no
// close.
TEST_F(CalendarPicker, APickIsHandedBackOnceAndClosesThePickerOnce) {
    auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(16, 0)));
    tap(picker, 9);   // past
    tap(picker, 10);  // today after 15:00
    // March 2016 starts on a Tuesday, so cell 0 is a February filler.
    EXPECT_TRUE(picker->calendarMonth()[0].first()->style == 0);
    QTest::mouseClick(picker->collectionView()->viewport(), Qt::LeftButton, {},
                      picker->collectionView()->rectForItemAtIndexPath({0, 0}).center());  // a filler of February
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(picker->isClosePending());

    tap(picker, 15);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->toString(), QStringLiteral("2016-03-15"));
    EXPECT_EQ(picked[0]->style, 4);
    EXPECT_EQ(picker->Logic()->selectcalendarDay, picked[0]);
    // The pre-selected 11th loses its selected look once the tapped day takes the selection.
    EXPECT_EQ(cellOf(picker, 11)->day_lab()->textColor(), QColor(Qt::black));  // the pre-selection moved
    // A second tap while the close is pending is not reported.
    tap(picker, 16);  // while the close is pending
    EXPECT_EQ(picked.size(), 1u);

    // The close fires between 0.19 s and 0.21 s after the pick and pops only the picker.
    time.advanceSeconds(0.19);
    EXPECT_EQ(stack->topViewController(), picker);
    time.advanceSeconds(0.02);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), form);
    EXPECT_EQ(stack->count(), 1);
    time.advanceSeconds(1);  // and nothing closes again
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), form);
}

// Waiting reports nothing. Only a tap on the pre-selected day reports it, and the same model
// object comes back, still style 4.
TEST_F(CalendarPicker, ThePreSelectedDayIsReportedOnlyWhenTappedAndUnchanged) {
    auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(10, 0)));
    time.advanceSeconds(1);
    EXPECT_TRUE(picked.empty());
    const CalendarDayPtr preselected = picker->Logic()->selectcalendarDay;
    tap(picker, 11);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], preselected);
    EXPECT_EQ(preselected->style, 4);
}

// Two ways of leaving before the delayed close. Going back pops only the picker, and the pending
// close must not pop the form afterwards. Pushing another screen cancels the close, so all three
// screens remain.
TEST_F(CalendarPicker, LeavingCancelsThePendingCloseAndOnlyThePickerCloses) {
    {
        SCOPED_TRACE("back before the close");
        auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(10, 0)));
        tap(picker, 14);
        picker->barLeftButtonClick();
        settle();
        EXPECT_EQ(stack->topViewController(), form);
        time.advanceSeconds(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stack->count(), 1);  // the form stays
    }
    {
        SCOPED_TRACE("a screen pushed over the picker before the close");
        auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(10, 0)));
        tap(picker, 14);
        auto* other = new mirvale::VARQBaseViewController;
        stack->pushViewController(other, false);
        time.advanceSeconds(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stack->topViewController(), other);
        EXPECT_EQ(stack->count(), 3);
        EXPECT_FALSE(picker->isClosePending());
    }
}

TEST_F(CalendarPicker, RefillingKeepsTheMonthAndSelectsTomorrowAgain) {
    auto* picker = open(QDateTime(QDate(2016, 3, 10), QTime(10, 0)));
    picker->setCalendarblock({});  // without a callback a pick only moves the selection
    picker->goNextMonth();
    picker->goNextMonth();
    tap(picker, 20);
    EXPECT_FALSE(picker->isClosePending());
    // The tapped 20th shows the selection image.
    EXPECT_EQ(cellOf(picker, 20)->imgview()->isVisible(), true);
    // Refilling with the same period keeps the shown month index (2, May) but rebuilds the
    // selection. The tapped 20th loses its image and tomorrow, 11 March, is pre-selected again.
    picker->setAirPlaneToDay(365, std::nullopt);
    EXPECT_EQ(picker->index(), 2);
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2016年5月"));
    EXPECT_FALSE(cellOf(picker, 20)->imgview()->isVisible());
    EXPECT_EQ(picker->Logic()->selectcalendarDay->toString(), QStringLiteral("2016-03-11"));
    EXPECT_TRUE(picker->previousButton()->isEnabled());
}

// The grid registers a month header but gives it no height, so it never shows;
// asked for one directly, the screen answers as the grid would be answered.
TEST_F(CalendarPicker, TheMonthHeaderTitlesTheScreenAndPagesItsMonths) {
    auto* picker = open(QDateTime(QDate(2016, 8, 5), QTime(9, 0)));
    ui::CollectionView* grid = picker->collectionView();
    EXPECT_EQ(grid->headerViewForSection(0), nullptr);
    std::unique_ptr<QWidget> made = picker->viewForSectionHeader(*grid, 0);
    auto* header = qobject_cast<mirvale::CalendarMonthHeaderView*>(made.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->objectName(), QStringLiteral("MonthHeaderView"));
    // At this point the title has a space between year and month. Paging through the header
    // reloads the grid and rewrites it in the unspaced form checked further down.
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2016年 8月"));  // the screen's own title
    EXPECT_TRUE(header->masterLabel()->text().isEmpty());
    EXPECT_TRUE(header->autoFillBackground());
    // White at alpha 204, so the header is partly transparent.
    EXPECT_EQ(header->palette().color(QPalette::Window), QColor(255, 255, 255, 204));
    EXPECT_FALSE(header->previousButton()->isEnabled());
    EXPECT_TRUE(header->goNextButton()->isEnabled());

    // The header's buttons drive the picker's own paging, one index per click. At index 6 next is
    // disabled, and one more click leaves the index at 6.
    for (int i = 1; i <= 6; ++i) {
        header->goNextButton()->click();
        EXPECT_EQ(picker->index(), i);
        EXPECT_TRUE(header->previousButton()->isEnabled());
    }
    EXPECT_FALSE(header->goNextButton()->isEnabled());
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2017年2月"));  // the grid reloaded
    header->goNextButton()->click();
    EXPECT_EQ(picker->index(), 6);
    for (int i = 5; i >= 0; --i) {
        header->previousButton()->click();
        EXPECT_EQ(picker->index(), i);
        EXPECT_TRUE(header->goNextButton()->isEnabled());
    }
    EXPECT_FALSE(header->previousButton()->isEnabled());
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("2016年8月"));
}

TEST(CalendarMonthHeaderView, WeekdayInitialsAndTheNextButtonFollowTheFrame) {
    testsupport::resetProcessState();
    const int w = ui::Screen::logicalSize().width();
    mirvale::CalendarMonthHeaderView header(QRect(0, 0, w, 65));
    // Label width scales 40 points per 320 of screen width, rounded up. For example, width 375
    // gives (15000 + 319) / 320 = 47, and label i then sits at x = 5 + i·(c + 5), 45 down, 20
    // high.
    const int c = (w * 40 + 319) / 320;
    const QString initials[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ui::Label* label = header.dayOfTheWeekLabel(i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), QRect(5 + i * (c + 5), 45, c, 20));
        EXPECT_EQ(label->text(), initials[i]);
        EXPECT_EQ(label->accessibleName(), initials[i]);
        const bool weekend = i == 0 || i == 6;
        EXPECT_EQ(label->textColor(), weekend ? mirvale::CalendarMonthHeaderView::kWeekendColor
                                              : mirvale::CalendarMonthHeaderView::kTitleColor);
    }
    EXPECT_EQ(header.goNextButton()->geometry(), QRect(w - 70, 0, 60, 30));
    // The next button keeps 70 points from the right edge after a resize, so width 300 puts it at
    // 230.
    header.show();  // as in a grid
    header.resize(300, 65);
    EXPECT_EQ(header.goNextButton()->geometry(), QRect(230, 0, 60, 30));

    struct Case {
        const char* name;
        QStringList names;
        QString first, last;
    };
    const Case cases[] = {
        {"an empty list changes nothing", {}, "日", "六"},
        {"a short list renames its labels only", {"S", "M"}, "S", "六"},
        {"names past the seventh are ignored", {"1", "2", "3", "4", "5", "6", "7", "8"}, "1", "7"},
    };
    // All cases run on the same header, so each starts from the names the previous case left. The
    // first case relies on the defaults still being in place.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        header.updateWithDayNames(k.names);
        EXPECT_EQ(header.dayOfTheWeekLabel(0)->text(), k.first);
        EXPECT_EQ(header.dayOfTheWeekLabel(6)->text(), k.last);
    }

    int previous = 0, next = 0;
    // The previous button is enabled explicitly so that the click reaches it. With no callback set
    // the click has no effect, so the counters count only the clicks made after the setters.
    header.previousButton()->setEnabled(true);
    header.previousButton()->click();  // without callbacks nothing happens
    header.setGoPreviousMonth([&] { ++previous; });
    header.setGoNextMonth([&] { ++next; });
    header.previousButton()->click();
    header.goNextButton()->click();
    header.goNextButton()->click();
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 2);
    testsupport::resetProcessState();
}
