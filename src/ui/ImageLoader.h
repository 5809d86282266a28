#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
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
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage& image, const QString& error)>;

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

    void clearMemory();
    void clearDisk();

    // How the last completed loads were served, for tests and diagnostics.
    struct Counters {
        int memoryHits = 0;
        int diskHits = 0;
        int fetches = 0;
    };
    Counters counters() const { return counters_; }

private Q_SLOTS:
    void fetched(const QUrl& url, const QByteArray& data, const QString& error);

private:
    using CreateFetcherFn = QObject* (*)(QObject*);
    static void stopSharedWork();
    QString diskPath(const QUrl& url) const;
    void fetch(const QUrl& url);
    // cachePath: where to keep the bytes (empty: nowhere), decided on the GUI thread.
    void decodeAndFinish(const QUrl& url, QByteArray data, const QString& cachePath, QString error);
    void finish(const QUrl& url, const QImage& image, const QString& error);

    QString diskFolder_;
    QCache<QString, QImage> memory_;
    QHash<QString, std::vector<Completion>> pending_;
    QThreadPool pool_;
    // The network module's downloader, made with the first remote image.
    QObject* network_ = nullptr;
    Counters counters_;
};

}  // namespace ui
