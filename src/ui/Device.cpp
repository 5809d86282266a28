#include "ui/Device.h"

#include <QVersionNumber>

namespace ui {

QString& Device::versionSlot() {
    static QString version = QString::fromLatin1(Device::kDefaultSystemVersion);
    return version;
}

QString Device::systemVersion() { return versionSlot(); }

void Device::setSystemVersion(const QString& version) {
    versionSlot() = version.isEmpty() ? QString::fromLatin1(kDefaultSystemVersion) : version;
}

int Device::compareSystemVersion(const QString& version) {
    return QVersionNumber::compare(QVersionNumber::fromString(systemVersion()), QVersionNumber::fromString(version));
}

}  // namespace ui
