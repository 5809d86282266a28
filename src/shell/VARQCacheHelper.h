#pragma once

#include <QString>
#include <QVariant>

namespace mirvale {

// The app's entries in the shared persistent key-value cache: whether the
// introduction pages have been gone through.
class VARQCacheHelper {
public:
    static constexpr char kIntroPageOpennedKey[] = "introPageOpennedKey";

    // Stores the flag as a bool (false too: the key is then present).
    static void saveIntroPageOpenned(bool openned);
    // The stored flag, or an invalid QVariant when none was stored.
    static QVariant getIntroPageOpenned();
    // An object and a key: stored under the key, in memory and on disk. No
    // object (an invalid QVariant) but a key: the key is removed. No key:
    // nothing. The cost is not used.
    static void storeObject(const QVariant& object, const QString& key, int cost);
};

}  // namespace mirvale
