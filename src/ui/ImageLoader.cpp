#include "ui/ImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QSaveFile>

#include <algorithm>
#include <memory>

#include "ui/LazyModule.h"

namespace ui {

namespace {
QString g_sharedFolder;
constexpr qsizetype kMemoryLimitBytes = 64 * 1024 * 1024;
}  // namespace

QImage ImageLoader::decode(const QByteArray& data, QString* error) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // A few bytes may declare a picture of any size: it is measured before
    // it is decoded, and the decoder gets no more memory than the bound's.
    reader.setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels) {
        *error = QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height());
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull()) *error = reader.errorString();
    return image;
}

QString ImageLoader::readBounded(const QString& path, QByteArray* data) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // One byte past the bound tells a file that is too large, whatever its size claims.
    *data = file.read(kMaxImageBytes + 1);
    if (data->size() > kMaxImageBytes) {
        data->clear();
        return QStringLiteral("larger than %1 bytes").arg(kMaxImageBytes);
    }
    return {};
}

QString ImageLoader::readLocalFile(const QString& path, const QStringList& folders, QByteArray* data) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile()) return QStringLiteral("no such file");
    const bool inside = std::any_of(folders.begin(), folders.end(), [&real](const QString& folder) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        return !root.isEmpty() && real.startsWith(root + QLatin1Char('/'));
    });
    if (!inside) return QStringLiteral("outside the folders images are read from");
    if (QFileInfo(real).size() > kMaxImageBytes) return QStringLiteral("larger than %1 bytes").arg(kMaxImageBytes);
    return readBounded(real, data);
}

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

void ImageLoader::setLocalFolders(const QStringList& folders) { localFolders_ = folders; }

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
    pool_.start([this, url, cached, folders = localFolders_] {
        if (!cached.isEmpty() && QFileInfo::exists(cached)) {
            QByteArray data;
            const QString error = readBounded(cached, &data);
            if (error.isEmpty()) {
                QMetaObject::invokeMethod(this, [this, url] { ++counters_.diskHits; }, Qt::QueuedConnection);
                decodeAndFinish(url, std::move(data), QString(), {});
                return;
            }
        }
        if (url.isLocalFile() || url.scheme() == "qrc") {
            QByteArray data;
            const QString error = url.isLocalFile() ? readLocalFile(url.toLocalFile(), folders, &data)
                                                    : readBounded(":" + url.path(), &data);
            if (!error.isEmpty()) {
                decodeAndFinish(url, {}, QString(), QStringLiteral("cannot read %1: %2").arg(url.toString(), error));
                return;
            }
            QMetaObject::invokeMethod(this, [this] { ++counters_.fetches; }, Qt::QueuedConnection);
            decodeAndFinish(url, std::move(data), QString(), {});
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
    QMetaObject::invokeMethod(network_, "get", Q_ARG(QUrl, url), Q_ARG(qint64, kMaxImageBytes),
                              Q_ARG(int, transferTimeoutMs_));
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
        QString why;
        image = decode(data, &why);
        if (image.isNull()) error = QStringLiteral("not an image: %1 (%2)").arg(url.toString(), why);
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
