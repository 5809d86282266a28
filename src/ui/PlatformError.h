#pragma once

#include <QString>
#include <QVariantMap>

namespace ui {

// An error as the platform reports it: a domain naming who failed, a code
// within that domain and a dictionary of details.
struct PlatformError {
    QString domain;
    qint64 code = 0;
    QVariantMap userInfo;
};

}  // namespace ui
