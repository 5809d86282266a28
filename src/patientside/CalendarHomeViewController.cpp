/*
 * Fills the calendar picker for the booking form. Each setter builds a fresh CalendarLogic from
 * now and the select date, hands it to the base controller and shows its months. A title given at
 * any time survives loading the view.
 */
#include "patientside/CalendarHomeViewController.h"

#include "patientside/DateCalendarLogic.h"

namespace mirvale {

CalendarHomeViewController::CalendarHomeViewController(QObject* parent) : CalendarViewController(parent) {}

CalendarHomeViewController::~CalendarHomeViewController() = default;

void CalendarHomeViewController::viewDidLoad() {
    CalendarViewController::viewDidLoad();
    // A title given before the view was built replaces the picker's own.
    if (!calendartitle_.isEmpty()) setTitle(calendartitle_);
}

void CalendarHomeViewController::setAirPlaneToDay(int days, const std::optional<QString>& dateText) {
    // Stored before the grid is built, so days() reports the current period.
    days_ = days;
    setCalendarMonth(getMonthArrayOfDayNumber(days, dateText));
    view();  // the grid exists from here on
    // Keeps the month the user left it at, within the months there are.
    setIndex(index());
}

void CalendarHomeViewController::setHotelToDay(int days, const std::optional<QString>& dateText) {
    setAirPlaneToDay(days, dateText);
}

void CalendarHomeViewController::setTrainToDay(int days, const std::optional<QString>& dateText) {
    setAirPlaneToDay(days, dateText);
}

QList<CalendarLogic::Month> CalendarHomeViewController::getMonthArrayOfDayNumber(int days,
                                                                                const std::optional<QString>& dateText) {
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    std::optional<QDateTime> select = now;
    // Without a date text the select date is now, so tomorrow starts selected when it falls in the
    // same month.
    if (dateText) select = DateCalendarLogic::dateFromString(*dateText);
    auto logic = std::make_unique<CalendarLogic>();
    QList<CalendarLogic::Month> months = logic->reloadCalendarView(now, select, days);
    // Ownership of the logic passes to the base controller before the months are returned.
    setLogic(std::move(logic));
    return months;
}

void CalendarHomeViewController::setCalendartitle(const QString& title) {
    calendartitle_ = title;
    setTitle(title);
}

}  // namespace mirvale
