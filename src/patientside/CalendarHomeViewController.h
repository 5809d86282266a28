#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "patientside/CalendarViewController.h"

namespace mirvale {

// The picker as the booking form uses it: filled for a number of days from
// now, with the day after the given date (or after today) selected.
class CalendarHomeViewController : public CalendarViewController {
    Q_OBJECT
public:
    explicit CalendarHomeViewController(QObject* parent = nullptr);
    ~CalendarHomeViewController() override;

    // Fills the grid for `days` from now; `dateText` ("yyyy-MM-dd") is the
    // select date. The three do the same.
    void setAirPlaneToDay(int days, const std::optional<QString>& dateText);
    void setHotelToDay(int days, const std::optional<QString>& dateText);
    void setTrainToDay(int days, const std::optional<QString>& dateText);
    QList<CalendarLogic::Month> getMonthArrayOfDayNumber(int days, const std::optional<QString>& dateText);

    const QString& calendartitle() const { return calendartitle_; }
    void setCalendartitle(const QString& title);
    int days() const { return days_; }

    // Where "now" comes from (tests set the hour the 15:00 rule looks at).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

protected:
    void viewDidLoad() override;

private:
    QString calendartitle_;
    int days_ = 0;
    std::function<QDateTime()> clock_;
};

}  // namespace mirvale
