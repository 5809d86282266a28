#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace mirvale {

// One day of a month grid. `style`: 0 filler (a neighbouring month's day),
// 1 unavailable, 2 bookable weekday, 3 bookable weekend day, 4 selected.
class CalendarDayModel {
public:
    qint64 style = 0;
    unsigned day = 0;
    unsigned month = 0;
    unsigned year = 0;
    unsigned week = 0;  // 1 = Sunday to 7 = Saturday; 0 on filler days
    QString Chinese_calendar;
    QString holiday;  // shown in place of the day number

    // 00:00 of the day, local time.
    QDateTime date() const;
    // "yyyy-MM-dd".
    QString toString() const;
    // "今天", "明天", "后天" or the weekday's name.
    QString getWeek() const;
    bool isEqualTo(const CalendarDayModel& other) const;

    static std::shared_ptr<CalendarDayModel> calendarDayWithYear(unsigned year, unsigned month, unsigned day);
};

using CalendarDayPtr = std::shared_ptr<CalendarDayModel>;

}  // namespace mirvale
