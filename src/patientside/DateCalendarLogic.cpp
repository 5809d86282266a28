#include "patientside/DateCalendarLogic.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

#include "patientside/PatientSideTexts.h"

namespace mirvale {

unsigned DateCalendarLogic::numberOfDaysInCurrentMonth(const QDateTime& date) {
    return unsigned(date.date().daysInMonth());
}

unsigned DateCalendarLogic::numberOfWeeksInCurrentMonth(const QDateTime& date) {
    const unsigned w = weeklyOrdinality(firstDayOfCurrentMonth(date));
    const unsigned n = numberOfDaysInCurrentMonth(date);
    // The first row holds 8 − w days of the month; the rest count in whole weeks.
    const unsigned r = w > 1 ? n - (8 - w) : n;
    unsigned rows = r / 7;
    if (w > 1) ++rows;
    if (r % 7 != 0) ++rows;
    return rows;
}

unsigned DateCalendarLogic::weeklyOrdinality(const QDateTime& date) {
    return unsigned(date.date().dayOfWeek() % 7 + 1);
}

QDateTime DateCalendarLogic::firstDayOfCurrentMonth(const QDateTime& date) {
    const QDate d = date.date();
    return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
}

QDateTime DateCalendarLogic::lastDayOfCurrentMonth(const QDateTime& date) {
    const QDate d = date.date();
    return QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(0, 0));
}

QDateTime DateCalendarLogic::dayInThePreviousMonth(const QDateTime& date) { return date.addMonths(-1); }

QDateTime DateCalendarLogic::dayInTheFollowingMonth(const QDateTime& date) { return date.addMonths(1); }

QDateTime DateCalendarLogic::dayInTheFollowingMonth(const QDateTime& date, int months) {
    return date.addMonths(months);
}

QDateTime DateCalendarLogic::dayInTheFollowingDay(const QDateTime& date, int days) { return date.addDays(days); }

DateCalendarLogic::Components DateCalendarLogic::YMDComponents(const QDateTime& date) {
    const QDate d = date.date();
    const QTime t = date.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), int(weeklyOrdinality(date))};
}

std::optional<QDateTime> DateCalendarLogic::dateFromString(const QString& text) {
    const QDate day = QDate::fromString(text, QString::fromUtf8(patientside::kDateFormat));
    if (!day.isValid()) return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

QString DateCalendarLogic::stringFromDate(const QDateTime& date) {
    return date.toString(QString::fromUtf8(patientside::kDateFormat));
}

DateCalendarLogic::ChineseDay DateCalendarLogic::chineseDay(const QDateTime& date) {
    // One calendar per thread: making one costs far more than using it.
    thread_local std::unique_ptr<icu::Calendar> chinese = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> made(
            icu::Calendar::createInstance(icu::Locale("zh_CN@calendar=chinese"), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    ChineseDay out;
    if (!chinese || !date.isValid()) return out;
    UErrorCode status = U_ZERO_ERROR;
    chinese->setTime(UDate(date.toMSecsSinceEpoch()), status);
    out.extendedYear = chinese->get(UCAL_EXTENDED_YEAR, status);
    out.month = chinese->get(UCAL_MONTH, status);
    out.leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
    out.day = chinese->get(UCAL_DATE, status);
    out.valid = U_SUCCESS(status);
    return out;
}

int DateCalendarLogic::getWeekIntValueWithDate(const QDateTime& date) {
    // A day's weekday is the same in the Chinese calendar as in every other;
    // reading it there would cost the lunar astronomy (some 25 µs a day, for
    // every day of every month the picker builds).
    return int(weeklyOrdinality(date));
}

QString DateCalendarLogic::compareIfTodayWithDate(const QDateTime& date, const QDateTime& now) {
    const ChineseDay mine = chineseDay(date);
    const ChineseDay today = chineseDay(now);
    // A leap month and the regular month of the same number are two months.
    if (mine.valid && today.valid && mine.extendedYear == today.extendedYear && mine.month == today.month &&
        mine.leap == today.leap) {
        if (mine.day == today.day) return QString::fromUtf8(patientside::kToday);
        if (mine.day == today.day + 1) return QString::fromUtf8(patientside::kTomorrow);
        if (mine.day == today.day + 2) return QString::fromUtf8(patientside::kDayAfterTomorrow);
    }
    return getWeekStringFromInteger(getWeekIntValueWithDate(date)).value_or(QString());
}

int DateCalendarLogic::getDayNumbertoDay(const QDateTime& from, const QDateTime& to) {
    // Whole days: a part of a day left over does not count.
    const qint64 secs = from.secsTo(to);
    const QDateTime whole = from.addDays(from.date().daysTo(to.date()));
    qint64 days = from.date().daysTo(to.date());
    if (secs >= 0 && whole > to) --days;
    if (secs < 0 && whole < to) ++days;
    return int(days);
}

std::optional<QString> DateCalendarLogic::getWeekStringFromInteger(int weekday) {
    if (weekday < 1 || weekday > 7) return std::nullopt;
    return QString::fromUtf8(patientside::kWeekNames[weekday - 1]);
}

}  // namespace mirvale
