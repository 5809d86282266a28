#pragma once

// Remote notifications queued per installation until its device takes them.

#include <QList>
#include <QString>
#include <QVariantMap>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"

namespace SQLite {
class Database;
}

namespace backend {

class ServiceStorage;

class PushQueue {
public:
    explicit PushQueue(ServiceStorage& storage) : storage_(storage) {}

    static void createSchema(SQLite::Database& db);

    Error enqueuePush(const QString& installationId, const QVariantMap& payload);
    Error takePushes(const QString& installationId, QList<PushMessage>* messages);

private:
    ServiceStorage& storage_;
};

}  // namespace backend
