#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace mirvale {

// Date helpers of the calendar, on the device's Gregorian calendar in local
// time with weeks from Sunday to Saturday. `date` is the date a helper is
// asked about; times of day are kept where a helper moves a date.
class DateCalendarLogic {
public:
    struct Components {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int weekday = 0;  // 1 = Sunday to 7 = Saturday
    };

    static unsigned numberOfDaysInCurrentMonth(const QDateTime& date);
    // Rows of whole weeks that the date's month needs.
    static unsigned numberOfWeeksInCurrentMonth(const QDateTime& date);
    // Place in the week, 1 = Sunday to 7 = Saturday.
    static unsigned weeklyOrdinality(const QDateTime& date);
    // 00:00 of the first and of the last day of the date's month.
    static QDateTime firstDayOfCurrentMonth(const QDateTime& date);
    static QDateTime lastDayOfCurrentMonth(const QDateTime& date);
    // A calendar month earlier or later; the day is clamped to the month's length.
    static QDateTime dayInThePreviousMonth(const QDateTime& date);
    static QDateTime dayInTheFollowingMonth(const QDateTime& date);
    static QDateTime dayInTheFollowingMonth(const QDateTime& date, int months);
    static QDateTime dayInTheFollowingDay(const QDateTime& date, int days);
    static Components YMDComponents(const QDateTime& date);
    // "yyyy-MM-dd" at 00:00 local time; none when the text is no such date.
    static std::optional<QDateTime> dateFromString(const QString& text);
    static QString stringFromDate(const QDateTime& date);
    // Weekday, 1 = Sunday to 7 = Saturday (the same in the Chinese calendar).
    static int getWeekIntValueWithDate(const QDateTime& date);
    // "今天", "明天", "后天" by the Chinese calendar's year, month and day
    // against `now`, else the weekday's name.
    static QString compareIfTodayWithDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
    // Whole days from `from` to `to` (negative when `to` is earlier).
    static int getDayNumbertoDay(const QDateTime& from, const QDateTime& to);
    // "周日" to "周六" for 1 to 7; none otherwise.
    static std::optional<QString> getWeekStringFromInteger(int weekday);

private:
    struct ChineseDay {
        int extendedYear = 0;
        int month = 0;
        bool leap = false;
        int day = 0;
        bool valid = false;
    };
    static ChineseDay chineseDay(const QDateTime& date);
};

}  // namespace mirvale
