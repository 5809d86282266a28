#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

#include "backend/Error.h"
#include "backend/Value.h"

namespace backend {

// Values to and from their typed JSON form ("__type": Date, Bytes, File,
// Pointer, Relation, Object). The same form serves the local snapshot and the
// service's stored records; they differ only in how a record held by a field
// is written (a nested snapshot, or a pointer).
class Codec {
public:
    static QString isoDate(const QDateTime& date);
    static QDateTime parseIsoDate(const QString& text);

    // Snapshot form: a record directly in a field becomes its nested snapshot,
    // a record inside a list or dictionary becomes a pointer.
    static QJsonValue encodeForSnapshot(const Value& value);
    // Stored form: every record becomes a pointer (it must have an id) and
    // every file must be saved. Fails with InvalidValue or UnsavedFile.
    static QJsonValue encodeForStorage(const Value& value, Error* error);

    static QJsonObject encodeAcl(const Acl& acl);
    static Acl decodeAcl(const QJsonObject& json);
    static QJsonObject encodeFile(const File& file);

    // Reads a typed JSON value. `resolve` turns a pointer or a nested snapshot
    // into a record; without it, pointers become records holding class and id.
    using Resolver = std::function<ObjectPtr(const QString& className, const QString& objectId)>;
    static Value decode(const QJsonValue& json, const Resolver& resolve = {});
};

}  // namespace backend
