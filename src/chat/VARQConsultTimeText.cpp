#include "chat/VARQConsultTimeText.h"

#include "chat/ConsultTexts.h"

namespace mirvale {

QString VARQConsultTimeText::stringWithTime(qint64 milliseconds, const QDateTime& now) {
    using namespace consulttexts;
    // Whole seconds, truncated toward zero.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(milliseconds / 1000).toLocalTime();
    const double d = double(now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
    if (d <= 180) return QString::fromUtf8(kJustNow);
    const qint64 whole = qint64(d);
    if (d <= 3600) return QString::fromUtf8(kMinutesAgo).arg(whole / 60);
    if (d <= 86400) return QString::fromUtf8(kHoursAgo).arg(whole / 3600);
    if (d <= 31536000) return date.toString(QString::fromUtf8(kWithinYearFormat));
    return date.toString(QString::fromUtf8(kOlderFormat));
}

QString VARQConsultTimeText::stringWithTime(qint64 milliseconds) {
    return stringWithTime(milliseconds, QDateTime::currentDateTime());
}

}  // namespace mirvale
