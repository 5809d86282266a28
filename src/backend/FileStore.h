#pragma once

// The service's uploaded files: stored under the folder's files/ with names
// of the service's own, listed in the `files` table.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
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

    // A client's File value may only name a file of this store: its url a
    // file:// address whose real path (links resolved) is a file inside the
    // store's files/ folder. Anything else would have every reader's device
    // open what the writer chose.
    bool isStoreAddress(const QString& url) const;
    Error checkFileValues(const QJsonObject& fields) const;

private:
    bool fileValuesValid(const QJsonValue& value) const;

    ServiceStorage& storage_;
    QString folder_;
};

}  // namespace backend
