#include "servicewatch/ServiceFolderWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace servicewatch {

ServiceFolderWatch::ServiceFolderWatch(const QString& databasePath, Intervals intervals,
                                       std::function<void(Wake)> wake, QObject* parent)
    : QObject(parent),
      logPath_(databasePath + QStringLiteral("-wal")),
      folder_(QFileInfo(databasePath).absolutePath()),
      intervals_(intervals),
      wake_(std::move(wake)) {}

ServiceFolderWatch::~ServiceFolderWatch() = default;

void ServiceFolderWatch::start() {
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed(); });
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
        fallback_ = new QTimer(this);
        connect(fallback_, &QTimer::timeout, this, [this] {
            rearm();
            if (wake_) wake_(Wake::Fallback);
        });
    }
    rearm();
    fallback_->start();
}

void ServiceFolderWatch::stop() {
    if (!watcher_) return;
    fallback_->stop();
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    watching_ = false;
}

bool ServiceFolderWatch::isActive() const { return fallback_ && fallback_->isActive(); }

bool ServiceFolderWatch::isWatching() const { return watching_; }

void ServiceFolderWatch::setFallbackInterval(int milliseconds) {
    intervals_ = {milliseconds, milliseconds};
    if (fallback_) fallback_->setInterval(milliseconds);
}

int ServiceFolderWatch::fallbackInterval() const {
    return watching_ ? intervals_.watchedMs : intervals_.unwatchedMs;
}

void ServiceFolderWatch::changed() {
    rearm();
    if (wake_) wake_(Wake::Change);
}

void ServiceFolderWatch::rearm() {
    // A path the watcher dropped (the log deleted, the folder gone) leaves
    // its list, so each look takes back what exists again.
    const bool hasLog = QFileInfo::exists(logPath_);
    if (hasLog && !watcher_->files().contains(logPath_)) watcher_->addPath(logPath_);
    if (watcher_->directories().isEmpty() && QFileInfo::exists(folder_)) watcher_->addPath(folder_);
    watching_ = !watcher_->directories().isEmpty() && (!hasLog || watcher_->files().contains(logPath_));
    // Setting a running timer's interval restarts it: only on a change.
    if (fallback_->interval() != fallbackInterval()) fallback_->setInterval(fallbackInterval());
}

}  // namespace servicewatch
