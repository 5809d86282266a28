/*
 * Builds the month grids of the booking calendar and converts solar dates to lunar ones.
 * reloadCalendarView records today, the period end and the select date. For every month they span,
 * it appends the previous month's fillers, the month's own days and the next month's fillers,
 * styling only the own days through changStyle. selectLogic later moves style 4 between days of
 * those grids and keeps selectcalendarDay pointing at the selected one. The lunar conversion
 * counts days from the first entry of kLunarYears and walks that table month by month.
 */
#include "patientside/CalendarLogic.h"

#include <QStringList>

#include "patientside/PatientSideTexts.h"
#include "patientside/DateCalendarLogic.h"

namespace mirvale {

// Days before each month's first day in a common year; LunarForSolarYear adds this to the day of
// the month to get a day of the year.
const unsigned CalendarLogic::kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// One entry per lunar year from 1921 (which began on 8 February 1921) to
// 2020. Below 4095: twelve months, bit 11 (month 1) down to bit 0 (month 12)
// set for 30 days. Otherwise thirteen months in bits 12 to 0, and the bits
// from 16 up name the month that the leap month follows.
const unsigned CalendarLogic::kLunarYears[100] = {
    2635,   333387, 1701,   1748,   267701, 694,    2391,   133423, 1175,   396438,  // 1921
    3402,   3749,   331177, 1453,   694,    201326, 2350,   465197, 3221,   3402,    // 1931
    400202, 2901,   1386,   267611, 605,    2349,   137515, 2709,   464533, 1738,    // 1941
    2901,   330421, 1242,   2651,   199255, 1323,   529706, 3733,   1706,   398762,  // 1951
    2741,   1206,   267438, 2647,   1318,   204070, 3477,   461653, 1386,   2413,    // 1961
    330077, 1197,   2637,   268877, 3365,   531109, 2900,   2922,   398042, 2395,    // 1971
    1179,   267415, 2635,   661067, 1701,   1748,   398772, 2742,   2391,   330031,  // 1981
    1175,   1611,   200010, 3749,   527717, 1452,   2742,   332397, 2350,   3222,    // 1991
    268949, 3402,   3493,   133973, 1386,   464219, 605,    2349,   334123, 2709,    // 2001
    2890,   267946, 2773,   592565, 1210,   2651,   395863, 1323,   2707,   265877,  // 2011
};

QList<CalendarLogic::Month> CalendarLogic::reloadCalendarView(const std::optional<QDateTime>& todayGiven,
                                                              const std::optional<QDateTime>& selectDate,
                                                              int days) {
    const QDateTime now = todayGiven.value_or(QDateTime::currentDateTime());
    today = now;
    before = DateCalendarLogic::dayInTheFollowingDay(now, days);
    select = selectDate.value_or(now);
    // Cleared so that a grid with no day after the select date leaves nothing selected from an
    // earlier build.
    selectcalendarDay.reset();

    QList<Month> months;
    const QDate first = today.date();
    const QDate last = before.date();
    // Counts the months from today's to the period end's, both included: from November of one year
    // to November of the next gives 13.
    const int count = (last.year() * 12 + last.month()) - (first.year() * 12 + first.month()) + 1;
    if (count <= 0) return months;
    months.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Always counted from today, so that a 31st does not drift to the 28th.
        const QDateTime d = DateCalendarLogic::dayInTheFollowingMonth(today, i);
        Month array;
        array.reserve(42);
        calculateDaysInPreviousMonthWithDate(d, array);
        calculateDaysInCurrentMonthWithDate(d, array);
        calculateDaysInFollowingMonthWithDate(d, array);
        months.append(std::move(array));
    }
    return months;
}

void CalendarLogic::calculateDaysInPreviousMonthWithDate(const QDateTime& date, Month& array) {
    const unsigned w = DateCalendarLogic::weeklyOrdinality(DateCalendarLogic::firstDayOfCurrentMonth(date));
    const QDateTime previous = DateCalendarLogic::dayInThePreviousMonth(date);
    const unsigned p = DateCalendarLogic::numberOfDaysInCurrentMonth(previous);
    const QDate month = previous.date();
    // Appends w - 1 fillers ending on the previous month's last day. With w = 4 and a 30-day month
    // they are days 28, 29 and 30; with w = 1 the loop start passes p and none are added.
    for (unsigned day = p - w + 2; day <= p; ++day)
        array.append(CalendarDayModel::calendarDayWithYear(unsigned(month.year()), unsigned(month.month()), day));
}

void CalendarLogic::calculateDaysInFollowingMonthWithDate(const QDateTime& date, Month& array) {
    const unsigned w = DateCalendarLogic::weeklyOrdinality(DateCalendarLogic::lastDayOfCurrentMonth(date));
    // A month ending on ordinality 7 needs no fillers; otherwise 7 - w days of the next month
    // close the last week.
    if (w == 7) return;
    const QDate month = DateCalendarLogic::dayInTheFollowingMonth(date).date();
    for (unsigned day = 1; day <= 7 - w; ++day)
        array.append(CalendarDayModel::calendarDayWithYear(unsigned(month.year()), unsigned(month.month()), day));
}

void CalendarLogic::calculateDaysInCurrentMonthWithDate(const QDateTime& date, Month& array) {
    const unsigned n = DateCalendarLogic::numberOfDaysInCurrentMonth(date);
    const QDate month = date.date();
    for (unsigned day = 1; day <= n; ++day) {
        CalendarDayPtr model =
            CalendarDayModel::calendarDayWithYear(unsigned(month.year()), unsigned(month.month()), day);
        // The weekday has to be set before changStyle, which reads it for the weekend style;
        // fillers keep style 0 and week 0.
        model->week = unsigned(DateCalendarLogic::getWeekIntValueWithDate(model->date()));
        changStyle(model);
        array.append(std::move(model));
    }
}

void CalendarLogic::changStyle(const CalendarDayPtr& model) {
    if (!model) return;
    CalendarDayModel& d = *model;
    const QDate day(int(d.year), int(d.month), int(d.day));
    const QDate t = today.date();
    const QDate s = select.date();
    // The day after the select date, within the select date's month, comes
    // first: it shows selected even when it could not be booked.
    if (int(d.year) == s.year() && int(d.month) == s.month() && int(d.day) == s.day() + 1) {
        d.style = 4;
        selectcalendarDay = model;
    } else if (day < t) {
        d.style = 1;
    } else if (day == t && today.time().hour() >= kLastBookingHour) {
        d.style = 1;
    } else if (day >= before.date()) {
        d.style = 1;
    } else if (d.week == 1 || d.week == 7) {
        d.style = 3;
    } else {
        d.style = 2;
    }
    // Today's label replaces any holiday text, whatever its style.
    if (day == t) d.holiday = QString::fromUtf8(patientside::kToday);
}

void CalendarLogic::LunarForSolarYear(CalendarDayModel& day) {
    const QString lunar = LunarForSolarYear(int(day.year), int(day.month), int(day.day));
    const QStringList parts = lunar.split(QString::fromUtf8(patientside::kLunarSeparator));
    if (parts.size() != 2) {
        day.Chinese_calendar.clear();
        return;
    }
    for (const patientside::Festival& festival : patientside::kFestivals) {
        if (parts[0] == QString::fromUtf8(festival.month) && parts[1] == QString::fromUtf8(festival.day)) {
            day.holiday = QString::fromUtf8(festival.name);
            break;
        }
    }
    day.Chinese_calendar = parts[1];
}

QString CalendarLogic::LunarForSolarYear(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1921) return {};
    const int years = year - 1921;
    // Counts days from the table's start: for 8 February 1921, years is 0 and t = 8 + 31 - 38 = 1,
    // the first day of the first lunar month.
    long long t = static_cast<long long>(years) * 365 + years / 4 + day + kDaysBeforeMonth[month - 1] - 38;
    // years / 4 covers the leap days of earlier years; this line adds the current year's once
    // February is past.
    if (month > 2 && year % 4 == 0) ++t;
    if (t < 1) return {};

    for (unsigned entry : kLunarYears) {
        // Entries below 4095 have twelve months and the rest thirteen, so n runs from bit 11 or
        // bit 12 down to 0.
        const int k = entry < 4095 ? 11 : 12;
        for (int n = k; n >= 0; --n) {
            const int length = 29 + int((entry >> n) & 1u);
            // Skips whole months until t falls inside one; t is then the 1-based lunar day.
            if (t > length) {
                t -= length;
                continue;
            }
            const int position = k - n;
            QString monthText;
            if (k == 11) {
                monthText = QString::fromUtf8(patientside::kLunarMonthNames[position]);
            } else {
                const int leapAfter = int(entry / 65536);
                if (leapAfter < 1 || leapAfter > 12) return {};
                // In a leap year, the month at position leapAfter is the leap month named after
                // month leapAfter; later positions shift back by one name.
                if (position == leapAfter)
                    monthText = QString::fromUtf8(patientside::kLeapMonthFormat)
                                    .arg(QString::fromUtf8(patientside::kLunarMonthNames[leapAfter - 1]));
                else if (position > leapAfter)
                    monthText = QString::fromUtf8(patientside::kLunarMonthNames[position - 1]);
                else
                    monthText = QString::fromUtf8(patientside::kLunarMonthNames[position]);
            }
            return monthText + QString::fromUtf8(patientside::kLunarSeparator) +
                   QString::fromUtf8(patientside::kLunarDayNames[t - 1]);
        }
    }
    return {};  // past the last lunar year of the table
}

void CalendarLogic::selectLogic(const CalendarDayPtr& day) {
    // A null day, or the day already selected, changes nothing.
    if (!day || day->style == 4) return;
    day->style = 4;
    if (selectcalendarDay && selectcalendarDay != day)
        selectcalendarDay->style = (selectcalendarDay->week == 1 || selectcalendarDay->week == 7) ? 3 : 2;
    selectcalendarDay = day;
}

}  // namespace mirvale
