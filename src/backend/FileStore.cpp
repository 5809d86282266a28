#include "backend/FileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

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
    static const QRegularExpression safeSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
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

}  // namespace backend
