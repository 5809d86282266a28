#pragma once

#include <QCache>
#include <QString>
#include <QVariant>

#include <memory>

namespace ui {

// A persistent key-value cache: values live in memory and on disk, one file
// per key in the folder the caller names (inside the app's device folder),
// so they survive a restart. A file's name is a digest of its key: no key
// can name a path outside the folder.
class KeyValueCache {
public:
    explicit KeyValueCache(const QString& folder);
    ~KeyValueCache();
    KeyValueCache(const KeyValueCache&) = delete;
    KeyValueCache& operator=(const KeyValueCache&) = delete;

    // The process-wide cache, once the entry point has named its folder;
    // before that, a folder of this process's own that goes when it ends.
    static KeyValueCache& shared();
    static void setSharedFolder(const QString& folder);
    // Forgets the shared cache (tests).
    static void resetShared();

    QString folder() const { return folder_; }

    // An invalid QVariant when the key is absent.
    QVariant objectForKey(const QString& key);
    bool containsObjectForKey(const QString& key);
    // Stores in memory and writes to disk; false when the file could not be
    // written (the value stays in memory).
    bool setObject(const QVariant& object, const QString& key);
    void removeObjectForKey(const QString& key);

private:
    static constexpr int kMemoryEntries = 256;
    static std::unique_ptr<KeyValueCache>& sharedSlot();
    QString pathForKey(const QString& key) const;

    QString folder_;
    QCache<QString, QVariant> memory_;
};

}  // namespace ui
