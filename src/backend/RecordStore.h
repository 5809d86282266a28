#pragma once

// The service's records: saves (with the write rules), deletes, gets and
// queries with their includes, over the shared storage.

#include <QList>
#include <QString>

#include "backend/Error.h"
#include "backend/ServiceTypes.h"
#include "backend/StoredQuery.h"

namespace backend {

class ServiceStorage;

class RecordStore {
public:
    explicit RecordStore(ServiceStorage& storage) : storage_(storage) {}

    Error save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results);
    Error remove(const Actor& actor, const QString& className, const QString& objectId);
    Error get(const QString& className, const QString& objectId, StoredRecord* record);
    Error find(const StoredQuery& query, QueryResult* result);

private:
    static bool namesValid(const SaveOp& op);

    ServiceStorage& storage_;
};

}  // namespace backend
