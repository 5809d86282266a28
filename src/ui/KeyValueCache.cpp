#include "ui/KeyValueCache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ui {

std::unique_ptr<KeyValueCache>& KeyValueCache::sharedSlot() {
    static std::unique_ptr<KeyValueCache> slot;
    return slot;
}

KeyValueCache::KeyValueCache(const QString& folder) : folder_(folder), memory_(kMemoryEntries) {
    QDir().mkpath(folder);
}

KeyValueCache::~KeyValueCache() = default;

KeyValueCache& KeyValueCache::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        static QTemporaryDir scratch;
        slot = std::make_unique<KeyValueCache>(scratch.path());
    }
    return *slot;
}

void KeyValueCache::setSharedFolder(const QString& folder) {
    sharedSlot() = std::make_unique<KeyValueCache>(folder);
}

void KeyValueCache::resetShared() { sharedSlot().reset(); }

QString KeyValueCache::pathForKey(const QString& key) const {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(folder_).filePath(QString::fromLatin1(digest));
}

QVariant KeyValueCache::objectForKey(const QString& key) {
    if (const QVariant* hit = memory_.object(key)) return *hit;
    QFile file(pathForKey(key));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QDataStream in(&file);
    QString storedKey;
    QVariant value;
    in >> storedKey >> value;
    // A damaged file, or another key with the same digest, reads as absent.
    if (in.status() != QDataStream::Ok || storedKey != key) return {};
    memory_.insert(key, new QVariant(value));
    return value;
}

bool KeyValueCache::containsObjectForKey(const QString& key) { return objectForKey(key).isValid(); }

bool KeyValueCache::setObject(const QVariant& object, const QString& key) {
    memory_.insert(key, new QVariant(object));
    QSaveFile file(pathForKey(key));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&file);
    out << key << object;
    return out.status() == QDataStream::Ok && file.commit();
}

void KeyValueCache::removeObjectForKey(const QString& key) {
    memory_.remove(key);
    QFile::remove(pathForKey(key));
}

}  // namespace ui
