#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "patientside/CalendarDayModel.h"

namespace mirvale {

// The months of a bookable period as grids of whole weeks (Sunday to
// Saturday, with the neighbouring months' days as fillers), each day styled:
// before today, today from 15:00 on and the period's end and later are
// unavailable; the day after the select date starts selected. Also moves
// the selection on a tap, and turns a solar date into a lunar month and day
// with the festival names.
class CalendarLogic {
public:
    using Month = QList<CalendarDayPtr>;

    // Hour from which today can no longer be booked.
    static constexpr int kLastBookingHour = 15;

    // `today` absent: now; `selectDate` absent: today. `days` long from today.
    QList<Month> reloadCalendarView(const std::optional<QDateTime>& today,
                                    const std::optional<QDateTime>& selectDate, int days);

    void calculateDaysInPreviousMonthWithDate(const QDateTime& date, Month& array);
    void calculateDaysInFollowingMonthWithDate(const QDateTime& date, Month& array);
    void calculateDaysInCurrentMonthWithDate(const QDateTime& date, Month& array);
    // Styles a day of the grid's own month.
    void changStyle(const CalendarDayPtr& day);
    // Sets the day's lunar day text and, on a festival, its holiday.
    static void LunarForSolarYear(CalendarDayModel& day);
    // "<lunar month>-<lunar day>", e.g. "腊-三十"; empty outside the dates the
    // lunar table covers (8 February 1921 to 11 February 2021).
    static QString LunarForSolarYear(int year, int month, int day);
    // Moves the selection to the tapped day.
    void selectLogic(const CalendarDayPtr& day);

    QDateTime today;
    QDateTime before;
    QDateTime select;
    CalendarDayPtr selectcalendarDay;

private:
    static const unsigned kDaysBeforeMonth[12];
    static const unsigned kLunarYears[100];
};

}  // namespace mirvale
