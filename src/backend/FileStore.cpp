#include "backend/FileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

#include "backend/ServiceEngine.h"
#include "backend/ServiceStorage.h"

namespace backend {

void FileStore::createSchema(SQLite::Database& db) {
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS files (
            id TEXT PRIMARY KEY, name TEXT, path TEXT NOT NULL, mime TEXT, size INTEGER, created INTEGER);
    )sql");
}

Error FileStore::saveFile(const QByteArray& data, const QString& name, StoredFile* file) {
    const QString id = ServiceEngine::newObjectId();
    const QMimeType mime = name.isEmpty() ? QMimeDatabase().mimeTypeForData(data)
                                          : QMimeDatabase().mimeTypeForFileNameAndData(name, data);
    // The stored name is ours alone: the given name never becomes a path.
    QString suffix = QFileInfo(name).suffix();
    static const QRegularExpression safeSuffix(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,8}")));
    if (!safeSuffix.match(suffix).hasMatch()) suffix = mime.preferredSuffix();
    const QString fileName = suffix.isEmpty() ? id : id + "." + suffix;
    const QString path = QDir(folder_).filePath("files/" + fileName);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit() ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Error::make(Error::FileFailed);
    try {
        SQLite::Statement q(storage_.db(),
            "INSERT INTO files (id, name, path, mime, size, created) VALUES (?, ?, ?, ?, ?, ?)");
        q.bind(1, ServiceStorage::utf8(id));
        q.bind(2, ServiceStorage::utf8(name));
        q.bind(3, ServiceStorage::utf8("files/" + fileName));
        q.bind(4, ServiceStorage::utf8(mime.name()));
        q.bind(5, int64_t(data.size()));
        q.bind(6, int64_t(storage_.now()));
        q.exec();
    } catch (const std::exception& e) {
        QFile::remove(path);
        return ServiceStorage::serviceError(e);
    }
    *file = StoredFile{id, name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(),
                       mime.name()};
    return {};
}

bool FileStore::isStoreAddress(const QString& url) const {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !address.isLocalFile() || !address.host().isEmpty()) return false;
    const QString folder = QFileInfo(QDir(folder_).filePath("files")).canonicalFilePath();
    const QFileInfo file(QFileInfo(address.toLocalFile()).canonicalFilePath());
    return !folder.isEmpty() && file.isFile() && file.filePath().startsWith(folder + QLatin1Char('/'));
}

bool FileStore::fileValuesValid(const QJsonValue& value) const {
    if (value.isArray()) {
        const QJsonArray items = value.toArray();
        return std::all_of(items.begin(), items.end(), [this](const QJsonValue& v) { return fileValuesValid(v); });
    }
    if (!value.isObject()) return true;
    const QJsonObject object = value.toObject();
    if (object.value("__type").toString() == "File") return isStoreAddress(object.value("url").toString());
    return std::all_of(object.begin(), object.end(), [this](const QJsonValue& v) { return fileValuesValid(v); });
}

Error FileStore::checkFileValues(const QJsonObject& fields) const {
    return fileValuesValid(fields) ? Error() : Error::make(Error::InvalidValue);
}

}  // namespace backend
