#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <vector>

namespace ui {

// Loads images from file:// and http(s):// addresses with a memory cache and
// an optional disk cache. Reading, downloading and decoding run off the GUI
// thread; every completion runs on the GUI thread, exactly once, and always
// after loadImage has returned. Concurrent requests for one address share
// one load.
//
// Addresses come from other people's records and messages, so what a load
// may cost is bounded: a file:// address is read only when its real path
// lies inside one of the local folders given (none by default), no file or
// download past kMaxImageBytes is read, a download that stalls for the
// transfer time-out fails, and no image past kMaxImagePixels is decoded.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage& image, const QString& error)>;

    static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxImagePixels = 8192 * 8192;
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    // diskCacheFolder empty: memory cache only.
    explicit ImageLoader(const QString& diskCacheFolder = QString(), QObject* parent = nullptr);
    ~ImageLoader() override;

    // The loader image views use. Its disk cache folder is set by the app.
    // Its work ends as the application is destroyed.
    static ImageLoader& shared();
    static void setSharedDiskCacheFolder(const QString& folder);

    void loadImage(const QUrl& url, Completion completion);

    // The memory-cached image, or a null image.
    QImage cachedImage(const QUrl& url) const;
    bool isOnDisk(const QUrl& url) const;
    QString diskCacheFolder() const { return diskFolder_; }
    void setDiskCacheFolder(const QString& folder);
    // The folders whose files (their real paths, links resolved) file://
    // addresses may name.
    void setLocalFolders(const QStringList& folders);
    QStringList localFolders() const { return localFolders_; }
    // How long a download may go without receiving anything.
    void setTransferTimeout(int milliseconds) { transferTimeoutMs_ = milliseconds; }

    void clearMemory();
    void clearDisk();

    // How the last completed loads were served, for tests and diagnostics.
    struct Counters {
        int memoryHits = 0;
        int diskHits = 0;
        int fetches = 0;
    };
    Counters counters() const { return counters_; }
    // Addresses asked for and not yet completed.
    int pendingLoads() const { return int(pending_.size()); }

private Q_SLOTS:
    void fetched(const QUrl& url, const QByteArray& data, const QString& error);

private:
    using CreateFetcherFn = QObject* (*)(QObject*);
    static void stopSharedWork();
    // Run on a worker. Empty error: `data` holds the whole file.
    static QString readLocalFile(const QString& path, const QStringList& folders, QByteArray* data);
    static QString readBounded(const QString& path, QByteArray* data);
    static QImage decode(const QByteArray& data, QString* error);
    QString diskPath(const QUrl& url) const;
    void fetch(const QUrl& url);
    // cachePath: where to keep the bytes (empty: nowhere), decided on the GUI thread.
    void decodeAndFinish(const QUrl& url, QByteArray data, const QString& cachePath, QString error);
    void finish(const QUrl& url, const QImage& image, const QString& error);

    QString diskFolder_;
    QStringList localFolders_;
    int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
    QCache<QString, QImage> memory_;
    QHash<QString, std::vector<Completion>> pending_;
    QThreadPool pool_;
    // The network module's downloader, made with the first remote image.
    QObject* network_ = nullptr;
    Counters counters_;
};

}  // namespace ui
