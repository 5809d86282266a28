#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace servicewatch {

// Notices commits to a service folder's database by any process without
// polling it: every commit writes the database's write-ahead log, so a watch
// on the log wakes its owner on change. The log goes when the last connection
// closes and comes back with the next one; a watch on the folder sees that,
// and the log's watch is taken again.
//
// A timer backs the watch up and wakes the owner as well: slowly while the
// watch is in place (it only has to catch an event that came too early or got
// lost), quickly while it cannot be (a file system without change events, no
// watches left), so changes are never missed for long either way.
//
// Lives on the thread that makes it and reports there. The owner checks for
// itself what changed: an event says only that the log was written.
class ServiceFolderWatch : public QObject {
public:
    enum class Wake { Change, Fallback };

    struct Intervals {
        int watchedMs = 10000;   // the fallback while the watch is in place
        int unwatchedMs = 2000;  // the fallback while it cannot be
    };

    ServiceFolderWatch(const QString& databasePath, Intervals intervals, std::function<void(Wake)> wake,
                       QObject* parent = nullptr);
    ~ServiceFolderWatch() override;

    void start();
    void stop();
    bool isActive() const;
    // Whether change events reach the watch: the log is watched, or there is
    // no log yet and the folder, where it will come, is.
    bool isWatching() const;
    // The fallback's interval, whether or not the watch is in place (tests
    // that must not depend on the watch, or must prove it).
    void setFallbackInterval(int milliseconds);
    int fallbackInterval() const;

private:
    void changed();
    void rearm();

    QString logPath_;
    QString folder_;
    Intervals intervals_;
    std::function<void(Wake)> wake_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* fallback_ = nullptr;
    bool watching_ = false;
};

}  // namespace servicewatch
