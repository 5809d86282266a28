#include "realtime/LocalFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include "realtime/Store.h"

namespace realtime {

StoredFile LocalFileStore::storeImage(const QString& dataDir, const QString& localPath) {
    StoredFile result;
    if (QFileInfo(localPath).size() > kMaximumFileBytes) {
        result.error = Error::make(kErrorTooLong, QStringLiteral("%1 is larger than %2 bytes").arg(localPath).arg(kMaximumFileBytes));
        return result;
    }
    QImageReader reader(localPath);
    const QSize size = reader.size();
    if (!size.isValid()) {
        result.error = Error::make(kErrorFileUploadFailed,
                                   QStringLiteral("not a readable image: %1").arg(localPath));
        return result;
    }
    const QDir files(QDir(dataDir).filePath(QStringLiteral("files")));
    const bool made = files.exists() || (QDir().mkpath(files.path()) && QFile::setPermissions(files.path(), kPrivateFolder));
    if (!made) {
        result.error = Error::make(kErrorFileUploadFailed, QStringLiteral("cannot create the files folder"));
        return result;
    }
    // The stored name is ours alone; only a plain suffix of the original survives.
    static const QRegularExpression plainSuffix(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9]{1,8}")));
    const QString suffix = QFileInfo(localPath).suffix().toLower();
    QString name = QUuid::createUuid().toString(QUuid::Id128);
    if (plainSuffix.match(suffix).hasMatch()) name += QLatin1Char('.') + suffix;
    const QString target = files.filePath(name);
    // A copy keeps the original's mode; what the service keeps is its owner's alone.
    if (!QFile::copy(localPath, target) || !QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(target);
        result.error = Error::make(kErrorFileUploadFailed,
                                   QStringLiteral("cannot copy %1 into the service").arg(localPath));
        return result;
    }
    result.url = QUrl::fromLocalFile(target).toString();
    result.width = size.width();
    result.height = size.height();
    return result;
}

bool LocalFileStore::isStoreAddress(const QString& dataDir, const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !address.isLocalFile() || !address.host().isEmpty()) return false;
    const QString folder = QFileInfo(QDir(dataDir).filePath(QStringLiteral("files"))).canonicalFilePath();
    const QFileInfo file(QFileInfo(address.toLocalFile()).canonicalFilePath());
    return !folder.isEmpty() && file.isFile() && file.filePath().startsWith(folder + QLatin1Char('/'));
}

}  // namespace realtime
