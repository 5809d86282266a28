/*
 * Keeps the introduction flag in the shared key-value cache under one fixed key. Writes go through
 * storeObject; reads go straight to the cache.
 */
#include "shell/VARQCacheHelper.h"

#include "ui/KeyValueCache.h"

namespace mirvale {

void VARQCacheHelper::saveIntroPageOpenned(bool openned) {
    // A bool QVariant is always valid, so this always stores and never removes the key.
    storeObject(QVariant(openned), QString::fromUtf8(kIntroPageOpennedKey), 0);
}

QVariant VARQCacheHelper::getIntroPageOpenned() {
    return ui::KeyValueCache::shared().objectForKey(QString::fromUtf8(kIntroPageOpennedKey));
}

void VARQCacheHelper::storeObject(const QVariant& object, const QString& key, int) {
    if (key.isEmpty()) return;
    auto& cache = ui::KeyValueCache::shared();
    if (object.isValid()) cache.setObject(object, key);
    else cache.removeObjectForKey(key);
}

}  // namespace mirvale
