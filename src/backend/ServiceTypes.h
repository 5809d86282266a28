#pragma once

// The values the embedded service's parts pass around: stored records, save
// operations, who asks, and what the user, file and push parts answer.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace backend {

struct StoredRecord {
    QString className;
    QString objectId;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;
    QJsonObject data;  // fields in stored form
};

struct SaveOp {
    QString className;
    QString objectId;   // for a new record: the id it is to get
    bool isNew = false;
    QJsonObject set;    // changed keys, stored form
    QStringList removed;
};

struct SaveResult {
    QString objectId;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;
};

struct QueryResult {
    QList<StoredRecord> rows;
    QHash<QString, StoredRecord> included;  // "Class/id" -> record
    // A read of a list (StoredQuery::listOf) answers elements, not rows: each
    // element as stored (its record, when the caller may read it, among
    // `included`), the element's position in the list, and the list's length.
    QJsonArray elements;
    QList<int> positions;
    int listLength = 0;
};

// Who asks: nobody signed in, a signed-in user, or the service's own side.
struct Actor {
    enum class Kind { Anonymous, User, Service };
    Kind kind = Kind::Anonymous;
    QString userId;
    // The device's own credential: what binds an installation to the device
    // that created it.
    QString deviceKey;
    static Actor service() { return {Kind::Service, {}, {}}; }
    static Actor user(const QString& id) { return {Kind::User, id, {}}; }
};

struct SessionResult {
    QString sessionToken;
    StoredRecord user;
};

struct SmsMessage {
    QString phone;
    QString code;
    QString purpose;  // "verify" or "reset"
    qint64 sentMs = 0;
};

struct StoredFile {
    QString objectId;
    QString name;
    QString url;
    QString mimeType;
};

struct PushMessage {
    qint64 id = 0;
    QString installationId;
    QVariantMap payload;
};

}  // namespace backend
