/*
 * Derives a day's date, text and weekday name from its year, month and day through
 * DateCalendarLogic. New days are built with style and week left at zero.
 */
#include "patientside/CalendarDayModel.h"

#include "patientside/DateCalendarLogic.h"

namespace mirvale {

QDateTime CalendarDayModel::date() const { return QDateTime(QDate(int(year), int(month), int(day)), QTime(0, 0)); }

QString CalendarDayModel::toString() const { return DateCalendarLogic::stringFromDate(date()); }

QString CalendarDayModel::getWeek() const { return DateCalendarLogic::compareIfTodayWithDate(date()); }

// Compares only the date; style, week and texts are ignored.
bool CalendarDayModel::isEqualTo(const CalendarDayModel& other) const {
    return year == other.year && month == other.month && day == other.day;
}

std::shared_ptr<CalendarDayModel> CalendarDayModel::calendarDayWithYear(unsigned year, unsigned month, unsigned day) {
    auto model = std::make_shared<CalendarDayModel>();
    model->year = year;
    model->month = month;
    model->day = day;
    return model;
}

}  // namespace mirvale
