/*
 * Queues notification payloads per installation in an SQLite table and hands them back in
 * insertion order. enqueuePush appends one row holding the payload as compact JSON and the storage
 * clock's time. takePushes reads and deletes all of one installation's rows inside one
 * transaction. Both turn database exceptions into returned service errors instead of letting them
 * propagate.
 */
#include "backend/PushQueue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>

#include "backend/ServiceStorage.h"

namespace backend {

void PushQueue::createSchema(SQLite::Database& db) {
    // The installation index serves takePushes' peek, select and delete, which all filter on that
    // column alone.
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS push_queue (
            id INTEGER PRIMARY KEY, installation TEXT NOT NULL, payload TEXT NOT NULL,
            created INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS push_queue_installation ON push_queue (installation);
    )sql");
}

Error PushQueue::enqueuePush(const QString& installationId, const QVariantMap& payload) {
    try {
        SQLite::Statement q(storage_.db(),
                            "INSERT INTO push_queue (installation, payload, created) VALUES (?, ?, ?)");
        q.bind(1, ServiceStorage::utf8(installationId));
        // Stored as compact JSON text; takePushes reads it back with parseData into a variant map.
        q.bind(2, QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact).toStdString());
        q.bind(3, int64_t(storage_.now()));
        q.exec();
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error PushQueue::takePushes(const QString& installationId, QList<PushMessage>* messages) {
    messages->clear();
    auto& db = storage_.db();
    try {
        // Cheap when empty: the poll runs every second.
        SQLite::Statement peek(db, "SELECT 1 FROM push_queue WHERE installation = ? LIMIT 1");
        peek.bind(1, ServiceStorage::utf8(installationId));
        // No rows: returns an empty list without opening a transaction.
        if (!peek.executeStep()) return {};
        // Resets the peek so it holds no open read when the transaction starts.
        peek.reset();
        ServiceStorage::Transaction tx(storage_, true);
        SQLite::Statement q(db, "SELECT id, payload FROM push_queue WHERE installation = ? ORDER BY id");
        q.bind(1, ServiceStorage::utf8(installationId));
        while (q.executeStep())
            *messages << PushMessage{q.getColumn(0).getInt64(), installationId,
                                     ServiceStorage::parseData(q.getColumn(1).getString()).toVariantMap()};
        // Deletes by installation after reading, and the read and the delete commit together at
        // tx.commit().
        SQLite::Statement del(db, "DELETE FROM push_queue WHERE installation = ?");
        del.bind(1, ServiceStorage::utf8(installationId));
        del.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        // Nothing was taken: what was read stays queued for the next poll.
        messages->clear();
        return ServiceStorage::serviceError(e);
    }
}

}  // namespace backend
