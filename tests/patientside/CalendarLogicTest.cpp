// The month grids of a bookable period, the styles of their days, the moving
// selection, the date helpers and the solar-to-lunar conversion.
#include <gtest/gtest.h>

#include "patientside/CalendarLogic.h"
#include "patientside/DateCalendarLogic.h"

using mirvale::CalendarDayModel;
using mirvale::CalendarDayPtr;
using mirvale::CalendarLogic;
using mirvale::DateCalendarLogic;

namespace {

// Builds a local date-time at 10:00 unless an hour is given. 10:00 is before the 15:00 cut-off
// that the day-style cases show, so a "today" built with the default hour stays bookable.
QDateTime at(int y, int m, int d, int hour = 10, int minute = 0) {
    return QDateTime(QDate(y, m, d), QTime(hour, minute));
}

// The day model of `date` inside its own month's grid (not a filler).
CalendarDayPtr dayOf(const QList<CalendarLogic::Month>& months, const QDate& date) {
    // Fillers are skipped by their style 0. A grid's leading and trailing cells carry real dates
    // of the neighbouring months, so one date can appear in two consecutive grids, and only the
    // cell in its own month counts. The first such match is returned.
    for (const auto& month : months)
        for (const CalendarDayPtr& day : month)
            if (day->style != 0 && int(day->year) == date.year() && int(day->month) == date.month() &&
                int(day->day) == date.day())
                return day;
    // A date outside every grid gives nullptr, which callers check with ASSERT_TRUE before
    // dereferencing it.
    return nullptr;
}

// Counts the cells of one style across all grids, fillers included; each comparison adds 0 or 1.
// Callers use it to check that exactly one day carries the selected style 4.
int countStyle(const QList<CalendarLogic::Month>& months, qint64 style) {
    int n = 0;
    for (const auto& month : months)
        for (const CalendarDayPtr& day : month) n += day->style == style;
    return n;
}

}  // namespace

// Every grid starts on a Sunday and is padded to whole weeks with days of the neighbouring months.
// For example, October 2016 begins on a Saturday, so six September cells (25 to 30) lead. It ends
// on Monday the 31st, so five November cells follow: 6 + 31 + 5 = 42 cells, six weeks.
TEST(CalendarGrid, MonthsAreWholeWeeksWithFillersOfTheNeighbouringMonths) {
    struct Case {
        const char* name;
        QDate month;
        int leading, days, trailing;
        QDate firstCell, lastCell;
    };
    const Case cases[] = {
        {"February 2015 starts on Sunday, ends on Saturday", {2015, 2, 1}, 0, 28, 0, {2015, 2, 1}, {2015, 2, 28}},
        {"October 2016 starts on Saturday", {2016, 10, 1}, 6, 31, 5, {2016, 9, 25}, {2016, 11, 5}},
        {"April 2016 ends on Saturday", {2016, 4, 1}, 5, 30, 0, {2016, 3, 27}, {2016, 4, 30}},
        {"January 2016: fillers of the year before", {2016, 1, 1}, 5, 31, 6, {2015, 12, 27}, {2016, 2, 6}},
        {"December 2016: fillers of the year after", {2016, 12, 1}, 4, 31, 0, {2016, 11, 27}, {2016, 12, 31}},
        {"February 2016, a leap year", {2016, 2, 1}, 1, 29, 5, {2016, 1, 31}, {2016, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarLogic logic;
        // A period of 0 days covers today's month only.
        const auto months = logic.reloadCalendarView(QDateTime(c.month, QTime(10, 0)), std::nullopt, 0);
        ASSERT_EQ(months.size(), 1);
        const auto& grid = months[0];
        ASSERT_EQ(grid.size(), c.leading + c.days + c.trailing);
        EXPECT_EQ(grid.size() % 7, 0);
        for (int i = 0; i < grid.size(); ++i) {
            const bool filler = i < c.leading || i >= c.leading + c.days;
            // Fillers are marked twice, with style 0 and week 0, and a real day of the month never
            // has either at 0.
            EXPECT_EQ(grid[i]->style == 0, filler) << i;
            EXPECT_EQ(grid[i]->week == 0, filler) << i;
        }
        EXPECT_EQ(grid.first()->date().date(), c.firstCell);
        EXPECT_EQ(grid.last()->date().date(), c.lastCell);
        // Cells follow each other day by day, Sunday first.
        for (int i = 1; i < grid.size(); ++i)
            EXPECT_EQ(grid[i - 1]->date().date().addDays(1), grid[i]->date().date()) << i;
        // Qt numbers Sunday 7, so this checks that the first cell is a Sunday.
        EXPECT_EQ(grid.first()->date().date().dayOfWeek(), 7);
        // Cell 15 is always a day of the grid's own month. At most six fillers lead, which makes
        // it at latest day 10, so it names the month whatever the filler count.
        EXPECT_EQ(int(grid[15]->month), c.month.month());
        EXPECT_EQ(int(grid[15]->year), c.month.year());
        // The helper's week count must equal the grid's row count, for example 42 / 7 = 6 for
        // October 2016.
        EXPECT_EQ(DateCalendarLogic::numberOfWeeksInCurrentMonth(QDateTime(c.month, QTime())),
                  unsigned(grid.size() / 7));
    }
}

// The period counts days from today, and the last bookable day is today + days − 1. Example: from
// 1 March 2015 with 365 days, 2016 is a leap year, so today + 365 is 29 February 2016. That is the
// first unavailable day, and the grids run from March 2015 to February 2016, twelve months.
TEST(CalendarGrid, PeriodCoversTheMonthsFromTodayToItsEnd) {
    struct Case {
        const char* name;
        QDateTime today;
        int days;
        int months;
        QDate lastBookable, firstUnavailable;
    };
    const Case cases[] = {
        {"10 March 2016, 365 days", at(2016, 3, 10), 365, 13, {2017, 3, 9}, {2017, 3, 10}},
        {"1 March 2015, 365 days: ends on 29 February", at(2015, 3, 1), 365, 12, {2016, 2, 28}, {2016, 2, 29}},
        {"31 January: later months do not drift", at(2016, 1, 31), 100, 5, {2016, 5, 9}, {2016, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarLogic logic;
        const auto months = logic.reloadCalendarView(c.today, std::nullopt, c.days);
        ASSERT_EQ(months.size(), c.months);
        for (int i = 0; i < months.size(); ++i) {
            // Each expected month is today plus i months, not a chain of single steps. From 31
            // January that gives 29 February, 31 March, 30 April and 31 May, and the grids must
            // follow these calendar months.
            const QDate expected = c.today.date().addMonths(i);
            EXPECT_EQ(int(months[i][15]->month), expected.month()) << i;
            EXPECT_EQ(int(months[i][15]->year), expected.year()) << i;
        }
        const CalendarDayPtr last = dayOf(months, c.lastBookable);
        const CalendarDayPtr end = dayOf(months, c.firstUnavailable);
        ASSERT_TRUE(last && end);
        // The last bookable day is style 2 on a weekday or 3 on a weekend, and the day after is
        // style 1, unavailable.
        EXPECT_TRUE(last->style == 2 || last->style == 3) << last->style;
        EXPECT_EQ(end->style, 1);
    }
    CalendarLogic logic;
    // A negative period yields no grids at all.
    EXPECT_TRUE(logic.reloadCalendarView(at(2016, 3, 10), std::nullopt, -40).isEmpty());
}

// The cases use these style codes: 0 filler, 1 unavailable, 2 bookable weekday, 3 bookable
// weekend, 4 selected. Without a selection the day after today is pre-selected. With one, the day
// after the given date is, even in the past or beyond the period. Only today carries the holiday
// text, whatever its style.
TEST(CalendarGrid, DayStyles) {
    struct Case {
        const char* name;
        QDateTime today;
        std::optional<QDateTime> select;
        int days;
        QDate day;
        qint64 style;
        const char* holiday;
    };
    const Case cases[] = {
        {"today before 15:00 is bookable", at(2016, 3, 10, 14, 59), {}, 365, {2016, 3, 10}, 2, "今天"},
        {"today from 15:00 is not", at(2016, 3, 10, 15, 0), {}, 365, {2016, 3, 10}, 1, "今天"},
        {"today late in the evening", at(2016, 3, 10, 23, 59), {}, 365, {2016, 3, 10}, 1, "今天"},
        {"today on a Saturday morning", at(2016, 3, 12, 9), {}, 365, {2016, 3, 12}, 3, "今天"},
        {"tomorrow is pre-selected", at(2016, 3, 10, 16), {}, 365, {2016, 3, 11}, 4, ""},
        {"the past", at(2016, 3, 10), {}, 365, {2016, 3, 9}, 1, ""},
        {"a weekday", at(2016, 3, 10), {}, 365, {2016, 3, 16}, 2, ""},
        {"a Saturday", at(2016, 3, 10), {}, 365, {2016, 3, 19}, 3, ""},
        {"a Sunday", at(2016, 3, 10), {}, 365, {2016, 3, 20}, 3, ""},
        {"pre-selected on a Saturday", at(2016, 6, 1), at(2016, 6, 10), 365, {2016, 6, 11}, 4, ""},
        {"pre-selected in the past", at(2016, 6, 20), at(2016, 6, 4), 365, {2016, 6, 5}, 4, ""},
        {"pre-selected after the period", at(2016, 6, 1), at(2016, 6, 20), 5, {2016, 6, 21}, 4, ""},
        {"last day of the period", at(2016, 6, 1), {}, 5, {2016, 6, 5}, 3, ""},
        {"end of the period", at(2016, 6, 1, 8), {}, 5, {2016, 6, 6}, 1, ""},
        {"0 days: today too is unavailable", at(2016, 6, 1), {}, 0, {2016, 6, 1}, 1, "今天"},
        {"0 days: but tomorrow is pre-selected", at(2016, 6, 1), {}, 0, {2016, 6, 2}, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarLogic logic;
        const auto months = logic.reloadCalendarView(c.today, c.select, c.days);
        const CalendarDayPtr day = dayOf(months, c.day);
        ASSERT_TRUE(day);
        EXPECT_EQ(day->style, c.style);
        EXPECT_EQ(day->holiday, QString::fromUtf8(c.holiday));
        // week counts Sunday 1 to Saturday 7. Qt gives Sunday 7, so 7 % 7 + 1 = 1, and Saturday 6
        // % 7 + 1 = 7.
        EXPECT_EQ(day->week, unsigned(c.day.dayOfWeek() % 7 + 1));
        // A style-4 day must also be the logic's selection and the only style-4 day in all grids.
        if (c.style == 4) {
            EXPECT_EQ(logic.selectcalendarDay, day);
            EXPECT_EQ(countStyle(months, 4), 1);
        }
    }
}

// When today is the last day of its month, tomorrow falls in the next grid. No day gets style 4
// and the selection stays null, yet tomorrow is still bookable. The cases include a leap day and a
// 16:00 start.
TEST(CalendarGrid, NothingIsPreSelectedAfterTheLastDayOfAMonth) {
    for (const QDateTime& today : {at(2016, 3, 31), at(2016, 2, 29), at(2015, 2, 28, 16)}) {
        SCOPED_TRACE(today.toString().toStdString());
        CalendarLogic logic;
        const auto months = logic.reloadCalendarView(today, std::nullopt, 365);
        EXPECT_EQ(countStyle(months, 4), 0);
        EXPECT_FALSE(logic.selectcalendarDay);
        const CalendarDayPtr tomorrow = dayOf(months, today.date().addDays(1));
        ASSERT_TRUE(tomorrow);
        EXPECT_NE(tomorrow->style, 1);
    }
}

TEST(CalendarGrid, SelectionMovesOnTapAndRestoresTheOldDaysKind) {
    // Saturday 11 June 2016: Sunday the 12th starts selected.
    CalendarLogic logic;
    const auto months = logic.reloadCalendarView(at(2016, 6, 11), std::nullopt, 365);
    const CalendarDayPtr sunday = dayOf(months, {2016, 6, 12});
    const CalendarDayPtr wednesday = dayOf(months, {2016, 6, 15});
    const CalendarDayPtr saturday = dayOf(months, {2016, 6, 18});
    ASSERT_TRUE(sunday && wednesday && saturday);
    ASSERT_EQ(sunday->style, 4);

    logic.selectLogic(sunday);  // already selected: nothing changes
    EXPECT_EQ(sunday->style, 4);
    EXPECT_EQ(wednesday->style, 2);
    EXPECT_EQ(logic.selectcalendarDay, sunday);

    // Moving the selection gives the old day back the style its date has unselected. Sunday
    // returns to weekend style 3 here, and Wednesday to 2 below.
    logic.selectLogic(wednesday);
    EXPECT_EQ(wednesday->style, 4);
    EXPECT_EQ(sunday->style, 3);
    EXPECT_EQ(logic.selectcalendarDay, wednesday);

    logic.selectLogic(saturday);
    EXPECT_EQ(saturday->style, 4);
    EXPECT_EQ(wednesday->style, 2);
    // However often the selection moves, only one day carries style 4.
    EXPECT_EQ(countStyle(months, 4), 1);
}

// The string form joins the month part and the day part with a dash. The day model's
// Chinese_calendar keeps only the part after the dash, and holiday gets a festival name or stays
// empty. The leap fourth month of 2020 has 29 days: 20 June is its last day and 21 June starts the
// next month.
TEST(CalendarLunar, SolarDatesToLunarMonthAndDay) {
    struct Case {
        int y, m, d;
        const char* lunar;
        const char* holiday;
    };
    const Case cases[] = {
        {1921, 2, 8, "正-初一", "春节"},   {2016, 2, 8, "正-初一", "春节"},  {2020, 5, 23, "闰四-初一", ""},
        {2020, 6, 25, "五-初五", "端午"},  {2016, 9, 15, "八-十五", "中秋"}, {2017, 1, 21, "腊-廿四", "小年"},
        {2017, 1, 27, "腊-三十", "除夕"},  {2021, 2, 11, "腊-三十", "除夕"}, {2020, 1, 17, "腊-廿三", ""},
        {2020, 1, 24, "腊-三十", "除夕"},  {2016, 2, 22, "正-十五", "元宵"}, {2016, 1, 17, "腊-初八", "腊八"},
        {2016, 3, 10, "二-初二", "龙抬头"}, {2016, 8, 9, "七-初七", "七夕"},  {2016, 10, 9, "九-初九", "重阳"},
        {2020, 6, 20, "闰四-廿九", ""},     {2020, 6, 21, "五-初一", ""},  // a leap month of 29 days
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.y).arg(c.m).arg(c.d).toStdString());
        EXPECT_EQ(CalendarLogic::LunarForSolarYear(c.y, c.m, c.d), QString::fromUtf8(c.lunar));
        CalendarDayPtr day = CalendarDayModel::calendarDayWithYear(unsigned(c.y), unsigned(c.m), unsigned(c.d));
        // This overload fills the given day model in place instead of returning a string.
        CalendarLogic::LunarForSolarYear(*day);
        EXPECT_EQ(day->Chinese_calendar, QString::fromUtf8(c.lunar).section(QStringLiteral("-"), 1));
        EXPECT_EQ(day->holiday, QString::fromUtf8(c.holiday));
    }
}

// The table runs from 8 February 1921 to 11 February 2021. The days just outside it, later years,
// and months or days out of range all give an empty string.
TEST(CalendarLunar, DatesOutsideTheTableGiveNothing) {
    const int outside[][3] = {{1921, 2, 7}, {1900, 1, 1}, {2021, 2, 12}, {2030, 6, 1}, {2016, 13, 1}, {2016, 0, 5},
                              {2016, 5, 0}};
    for (const auto& d : outside) {
        EXPECT_EQ(CalendarLogic::LunarForSolarYear(d[0], d[1], d[2]), QString()) << d[0] << "-" << d[1] << "-" << d[2];
    }
    CalendarDayPtr day = CalendarDayModel::calendarDayWithYear(2030, 6, 1);
    // For a date outside the table, a holiday set beforehand is left as it was and
    // Chinese_calendar stays empty.
    day->holiday = QStringLiteral("今天");
    CalendarLogic::LunarForSolarYear(*day);
    EXPECT_EQ(day->Chinese_calendar, QString());
    EXPECT_EQ(day->holiday, QStringLiteral("今天"));
}

TEST(CalendarDates, Helpers) {
    EXPECT_EQ(DateCalendarLogic::getWeekStringFromInteger(1), QStringLiteral("周日"));
    EXPECT_EQ(DateCalendarLogic::getWeekStringFromInteger(7), QStringLiteral("周六"));
    // Weekday numbers outside 1 to 7 give nullopt.
    EXPECT_EQ(DateCalendarLogic::getWeekStringFromInteger(0), std::nullopt);
    EXPECT_EQ(DateCalendarLogic::getWeekStringFromInteger(8), std::nullopt);

    // Parsed dates come back at midnight, hence hour 0. An impossible date such as 30 February, or
    // text that is not a date, gives nullopt.
    EXPECT_EQ(DateCalendarLogic::dateFromString(QStringLiteral("2016-03-05")), at(2016, 3, 5, 0));
    EXPECT_EQ(DateCalendarLogic::dateFromString(QStringLiteral("2016-02-30")), std::nullopt);
    EXPECT_EQ(DateCalendarLogic::dateFromString(QStringLiteral("tomorrow")), std::nullopt);
    EXPECT_EQ(DateCalendarLogic::stringFromDate(at(2016, 3, 5, 23)), QStringLiteral("2016-03-05"));

    // Month steps clamp to the last day of a shorter month. 31 March back one is 29 February 2016,
    // and 31 January forward three is 30 April.
    EXPECT_EQ(DateCalendarLogic::dayInThePreviousMonth(at(2016, 3, 31)), at(2016, 2, 29));
    EXPECT_EQ(DateCalendarLogic::dayInTheFollowingMonth(at(2016, 1, 31)), at(2016, 2, 29));
    EXPECT_EQ(DateCalendarLogic::dayInTheFollowingMonth(at(2016, 1, 31), 3), at(2016, 4, 30));
    // Both boundary helpers return midnight, though the input was at 10:00.
    EXPECT_EQ(DateCalendarLogic::lastDayOfCurrentMonth(at(2015, 2, 10)), at(2015, 2, 28, 0));
    EXPECT_EQ(DateCalendarLogic::firstDayOfCurrentMonth(at(2015, 2, 10)), at(2015, 2, 1, 0));

    // Counts whole elapsed days, not calendar dates. 10:00 on the 1st to 09:00 on the 11th is 9
    // days 23 hours, giving 9. The reverse order goes negative.
    EXPECT_EQ(DateCalendarLogic::getDayNumbertoDay(at(2016, 3, 1), at(2016, 3, 11)), 10);
    EXPECT_EQ(DateCalendarLogic::getDayNumbertoDay(at(2016, 3, 1, 10), at(2016, 3, 11, 9)), 9);
    EXPECT_EQ(DateCalendarLogic::getDayNumbertoDay(at(2016, 3, 11), at(2016, 3, 1)), -10);

    const auto c = DateCalendarLogic::YMDComponents(at(2016, 3, 5, 14, 30));
    // weekday runs Sunday 1 to Saturday 7, and 5 March 2016 is a Saturday, hence 7.
    EXPECT_EQ(std::tuple(c.year, c.month, c.day, c.hour, c.minute, c.weekday), std::tuple(2016, 3, 5, 14, 30, 7));

    // Only the first three columns are read: year, month and expected weeks; the fourth stays 0.
    // February 2015 starts on a Sunday and has 28 days, so it fills exactly 4 rows.
    const unsigned weeks[][4] = {{2015, 2, 4, 0}, {2016, 1, 6, 0}, {2016, 10, 6, 0}, {2016, 4, 5, 0}, {2016, 2, 5, 0}};
    for (const auto& w : weeks)
        EXPECT_EQ(DateCalendarLogic::numberOfWeeksInCurrentMonth(at(int(w[0]), int(w[1]), 15)), w[2]) << w[0] << "-" << w[1];

    const CalendarDayPtr day = CalendarDayModel::calendarDayWithYear(2016, 3, 5);
    EXPECT_EQ(day->toString(), QStringLiteral("2016-03-05"));
    EXPECT_EQ(day->date(), at(2016, 3, 5, 0));
    // Two separately made models of the same date compare equal, so isEqualTo goes by the date,
    // not by the object.
    EXPECT_TRUE(day->isEqualTo(*CalendarDayModel::calendarDayWithYear(2016, 3, 5)));
    EXPECT_FALSE(day->isEqualTo(*CalendarDayModel::calendarDayWithYear(2016, 4, 5)));
}

// The same date, the next day and the one after get their own names; other dates, past ones
// included, get a weekday name. The time of day does not matter, so 23:00 on the 21st still counts
// as the next day.
TEST(CalendarDates, RelativeDayNamesFollowTheLunarMonth) {
    const QDateTime now = at(2017, 1, 20, 12);  // 廿三 of the twelfth lunar month
    struct Case {
        QDateTime date;
        const char* name;
    };
    const Case cases[] = {
        {at(2017, 1, 20, 0), "今天"},
        {at(2017, 1, 21, 23), "明天"},
        {at(2017, 1, 22), "后天"},
        {at(2017, 1, 23), "周一"},
        {at(2017, 1, 19), "周四"},
        {at(2018, 1, 20), "周六"},  // the same lunar month a year later
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateCalendarLogic::compareIfTodayWithDate(c.date, now), QString::fromUtf8(c.name))
            << c.date.toString().toStdString();
    // 三十 of the twelfth month, then New Year's Day: a weekday name, not 明天.
    EXPECT_EQ(DateCalendarLogic::compareIfTodayWithDate(at(2017, 1, 28), at(2017, 1, 27)), QStringLiteral("周六"));
    // getWeekIntValueWithDate also runs Sunday 1 to Saturday 7: Saturday 28 January 2017 gives 7,
    // Sunday the 29th gives 1.
    EXPECT_EQ(DateCalendarLogic::getWeekIntValueWithDate(at(2017, 1, 28)), 7);
    EXPECT_EQ(DateCalendarLogic::getWeekIntValueWithDate(at(2017, 1, 29)), 1);
}
