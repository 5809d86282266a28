#pragma once

// The service's uploaded files: stored under the folder's files/ with names
// of the service's own, listed in the `files` table.

#include <QByteArray>
#include <QString>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"

namespace SQLite {
class Database;
}

namespace backend {

class ServiceStorage;

class FileStore {
public:
    FileStore(ServiceStorage& storage, const QString& folder) : storage_(storage), folder_(folder) {}

    static void createSchema(SQLite::Database& db);

    Error saveFile(const QByteArray& data, const QString& name, StoredFile* file);

private:
    ServiceStorage& storage_;
    QString folder_;
};

}  // namespace backend
