#pragma once

#include <QDateTime>
#include <QString>

namespace mirvale {

// The relative time under which the consultation screens show a message's
// time: up to 180 s "刚刚", up to an hour the minutes, up to a day the hours,
// up to 365 days month, day and time, older the full date. Bounds inclusive;
// minutes and hours truncated.
class VARQConsultTimeText {
public:
    // `milliseconds` since 1970 (UTC), seen at `now`, in the device's time zone.
    static QString stringWithTime(qint64 milliseconds, const QDateTime& now);
    static QString stringWithTime(qint64 milliseconds);
};

}  // namespace mirvale
