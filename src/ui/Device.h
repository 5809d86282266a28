#pragma once

#include <QString>

namespace ui {

// The device the app runs on, as far as the app asks: the version of the
// phone system this toolkit plays. Tests set an older one to walk the paths
// kept for old systems.
class Device {
public:
    static constexpr char kDefaultSystemVersion[] = "9.0";

    static QString systemVersion();
    // Empty: back to the default.
    static void setSystemVersion(const QString& version);
    // Dotted versions compared numerically: "10.0" is above "9.3".
    static int compareSystemVersion(const QString& version);

private:
    static QString& versionSlot();
};

}  // namespace ui
