#include "ui/ImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QSaveFile>

#include <memory>

#include "ui/LazyModule.h"

namespace ui {

namespace {
QString g_sharedFolder;
constexpr qsizetype kMemoryLimitBytes = 64 * 1024 * 1024;

QImage decode(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}
}  // namespace

ImageLoader::ImageLoader(const QString& diskCacheFolder, QObject* parent)
    : QObject(parent), diskFolder_(diskCacheFolder) {
    memory_.setMaxCost(kMemoryLimitBytes);
    pool_.setMaxThreadCount(4);
}

ImageLoader::~ImageLoader() {
    // No worker may post back to a loader that is gone.
    pool_.waitForDone();
}

ImageLoader& ImageLoader::shared() {
    static ImageLoader* loader = [] {
        auto* l = new ImageLoader(g_sharedFolder);
        // This loader is never destroyed, so nothing else would stop its
        // workers: one still decoding as the process exits crashes there,
        // once the image readers' own statics are gone.
        qAddPostRoutine(&ImageLoader::stopSharedWork);
        return l;
    }();
    return *loader;
}

void ImageLoader::stopSharedWork() {
    // Runs as the application is destroyed: what has not started is dropped
    // and what runs is waited for. Their completions could never be
    // delivered now, and must not hold back a later load of their address.
    ImageLoader& loader = shared();
    loader.pool_.clear();
    loader.pool_.waitForDone();
    loader.pending_.clear();
}

void ImageLoader::setSharedDiskCacheFolder(const QString& folder) {
    g_sharedFolder = folder;
    shared().setDiskCacheFolder(folder);
}

void ImageLoader::setDiskCacheFolder(const QString& folder) { diskFolder_ = folder; }

QString ImageLoader::diskPath(const QUrl& url) const {
    if (diskFolder_.isEmpty()) return {};
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
    return QDir(diskFolder_).filePath(QString::fromLatin1(key));
}

QImage ImageLoader::cachedImage(const QUrl& url) const {
    const QImage* image = memory_.object(url.toString());
    return image ? *image : QImage();
}

bool ImageLoader::isOnDisk(const QUrl& url) const {
    const QString path = diskPath(url);
    return !path.isEmpty() && QFile::exists(path);
}

void ImageLoader::clearMemory() { memory_.clear(); }

void ImageLoader::clearDisk() {
    if (diskFolder_.isEmpty()) return;
    QDir dir(diskFolder_);
    for (const QString& name : dir.entryList(QDir::Files)) dir.remove(name);
}

void ImageLoader::loadImage(const QUrl& url, Completion completion) {
    const QString key = url.toString();
    if (const QImage* hit = memory_.object(key)) {
        ++counters_.memoryHits;
        QMetaObject::invokeMethod(
            this, [image = *hit, completion = std::move(completion)] { if (completion) completion(image, {}); },
            Qt::QueuedConnection);
        return;
    }
    auto& waiting = pending_[key];
    waiting.push_back(std::move(completion));
    if (waiting.size() > 1) return;  // already on its way

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isEmpty() ||
        (scheme != "file" && scheme != "http" && scheme != "https" && scheme != "qrc")) {
        const QString error = QStringLiteral("unsupported image address: %1").arg(key);
        QMetaObject::invokeMethod(this, [this, url, error] { finish(url, {}, error); }, Qt::QueuedConnection);
        return;
    }
    const QString cached = diskPath(url);
    pool_.start([this, url, cached] {
        if (!cached.isEmpty()) {
            QFile file(cached);
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray data = file.readAll();
                QMetaObject::invokeMethod(this, [this, url] { ++counters_.diskHits; }, Qt::QueuedConnection);
                decodeAndFinish(url, std::move(data), QString(), {});
                return;
            }
        }
        if (url.isLocalFile() || url.scheme() == "qrc") {
            QFile file(url.isLocalFile() ? url.toLocalFile() : ":" + url.path());
            if (!file.open(QIODevice::ReadOnly)) {
                decodeAndFinish(url, {}, QString(), QStringLiteral("cannot read %1").arg(url.toString()));
                return;
            }
            QMetaObject::invokeMethod(this, [this] { ++counters_.fetches; }, Qt::QueuedConnection);
            decodeAndFinish(url, file.readAll(), QString(), {});
            return;
        }
        QMetaObject::invokeMethod(this, [this, url] { fetch(url); }, Qt::QueuedConnection);
    });
}

void ImageLoader::fetch(const QUrl& url) {
    ++counters_.fetches;
    if (!network_) {
        auto create = LazyModule::network().entry<CreateFetcherFn>("mirvale_create_image_fetcher");
        network_ = create ? create(this) : nullptr;
        if (network_)
            connect(network_, SIGNAL(fetched(QUrl, QByteArray, QString)), this,
                    SLOT(fetched(QUrl, QByteArray, QString)));
    }
    if (!network_) {
        finish(url, {}, QStringLiteral("cannot download %1: no network module").arg(url.toString()));
        return;
    }
    QMetaObject::invokeMethod(network_, "get", Q_ARG(QUrl, url));
}

void ImageLoader::fetched(const QUrl& url, const QByteArray& data, const QString& error) {
    if (!error.isEmpty()) {
        finish(url, {}, error);
        return;
    }
    pool_.start([this, url, path = diskPath(url), data]() mutable { decodeAndFinish(url, std::move(data), path, {}); });
}

// Runs on a worker: decodes, writes the disk cache, posts the result back.
void ImageLoader::decodeAndFinish(const QUrl& url, QByteArray data, const QString& cachePath, QString error) {
    QImage image;
    if (error.isEmpty()) {
        image = decode(data);
        if (image.isNull()) error = QStringLiteral("not an image: %1").arg(url.toString());
    }
    if (!image.isNull() && !cachePath.isEmpty()) {
        QDir().mkpath(QFileInfo(cachePath).absolutePath());
        QSaveFile file(cachePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(data);
            file.commit();
        }
    }
    QMetaObject::invokeMethod(
        this, [this, url, image, error] { finish(url, image, error); }, Qt::QueuedConnection);
}

void ImageLoader::finish(const QUrl& url, const QImage& image, const QString& error) {
    const QString key = url.toString();
    if (!image.isNull()) memory_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    const std::vector<Completion> waiting = pending_.take(key);
    for (const Completion& completion : waiting)
        if (completion) completion(image, error);
}

}  // namespace ui
