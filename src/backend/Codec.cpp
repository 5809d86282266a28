#include "backend/Codec.h"

#include <QJsonArray>
#include <QTimeZone>

#include <cmath>

#include "backend/File.h"
#include "backend/Object.h"

namespace backend {

namespace {

constexpr char kType[] = "__type";

QJsonObject pointerJson(const Object& object) {
    QJsonObject json{{kType, "Pointer"}, {"className", object.className()}};
    if (!object.objectId().isEmpty()) json.insert("objectId", object.objectId());
    return json;
}

QJsonValue encode(const Value& value, int mode, bool topLevel, Error* error) {
    // mode 0: snapshot, 1: storage
    switch (value.type()) {
    case Value::Type::Undefined:
    case Value::Type::Null: return QJsonValue::Null;
    case Value::Type::Bool: return value.toBool();
    case Value::Type::Integer: return value.toInteger();
    case Value::Type::Double: return value.toDouble();
    case Value::Type::String: return value.toString();
    case Value::Type::Date:
        return QJsonObject{{kType, "Date"}, {"iso", Codec::isoDate(value.toDate())}};
    case Value::Type::Bytes:
        return QJsonObject{{kType, "Bytes"},
                           {"base64", QString::fromLatin1(value.toBytes().toBase64())}};
    case Value::Type::Array: {
        QJsonArray out;
        for (const Value& v : value.toList()) out.append(encode(v, mode, false, error));
        return out;
    }
    case Value::Type::Dictionary: {
        QJsonObject out;
        const ValueMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), encode(*it, mode, false, error));
        return out;
    }
    case Value::Type::Object: {
        const ObjectPtr object = value.toObject();
        if (mode == 0) return topLevel ? object->dictionaryForObject() : pointerJson(*object);
        if (object->objectId().isEmpty() && error) *error = Error::make(Error::InvalidValue);
        return pointerJson(*object);
    }
    case Value::Type::File: {
        const FilePtr file = value.toFile();
        if (mode == 1 && !file->isSaved() && error) *error = Error::make(Error::UnsavedFile);
        return Codec::encodeFile(*file);
    }
    case Value::Type::Relation:
        return QJsonObject{{kType, "Relation"}, {"className", value.toRelation().targetClassName}};
    case Value::Type::Acl: return Codec::encodeAcl(value.toAcl());
    }
    return QJsonValue::Null;
}

}  // namespace

QString Codec::isoDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime Codec::parseIsoDate(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return {};
    return parsed.toUTC();
}

QJsonValue Codec::encodeForSnapshot(const Value& value) { return encode(value, 0, true, nullptr); }

QJsonValue Codec::encodeForStorage(const Value& value, Error* error) {
    return encode(value, 1, true, error);
}

QJsonObject Codec::encodeAcl(const Acl& acl) {
    QJsonObject out;
    for (auto it = acl.entries.begin(); it != acl.entries.end(); ++it) {
        QJsonObject entry;
        if (it->read) entry.insert("read", true);
        if (it->write) entry.insert("write", true);
        out.insert(it.key(), entry);
    }
    return out;
}

Acl Codec::decodeAcl(const QJsonObject& json) {
    Acl acl;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QJsonObject entry = it->toObject();
        acl.entries.insert(it.key(), {entry.value("read").toBool(), entry.value("write").toBool()});
    }
    return acl;
}

QJsonObject Codec::encodeFile(const File& file) {
    QJsonObject json{{kType, "File"}};
    if (!file.name().isEmpty()) json.insert("name", file.name());
    if (!file.objectId().isEmpty()) json.insert("id", file.objectId());
    if (!file.url().isEmpty()) json.insert("url", file.url());
    if (!file.localPath().isEmpty()) json.insert("localPath", file.localPath());
    if (!file.metaData().isEmpty())
        json.insert("metaData", QJsonObject::fromVariantMap(file.metaData()));
    json.insert("mime_type", file.mimeType());
    if (const auto acl = file.acl()) json.insert("ACL", encodeAcl(*acl));
    return json;
}

Value Codec::decode(const QJsonValue& json, const Resolver& resolve) {
    switch (json.type()) {
    case QJsonValue::Null: return Value::null();
    case QJsonValue::Undefined: return {};
    case QJsonValue::Bool: return json.toBool();
    case QJsonValue::Double: {
        const double d = json.toDouble();
        // JSON keeps no integer type: integral numbers in the exact range come back as integers.
        if (std::floor(d) == d && std::fabs(d) <= 9007199254740992.0) return qint64(json.toInteger());
        return d;
    }
    case QJsonValue::String: return json.toString();
    case QJsonValue::Array: {
        ValueList out;
        for (const QJsonValue& v : json.toArray()) out << decode(v, resolve);
        return out;
    }
    case QJsonValue::Object: {
        // Keys as views: a lookup decodes thousands of values.
        const QJsonObject object = json.toObject();
        const QString type = object.value(QLatin1StringView(kType)).toString();
        const auto text = [&object](const char* key) { return object.value(QLatin1StringView(key)).toString(); };
        if (type == QLatin1StringView("Date")) return parseIsoDate(text("iso"));
        if (type == QLatin1StringView("Bytes")) return QByteArray::fromBase64(text("base64").toLatin1());
        if (type == QLatin1StringView("Relation")) return Relation{text("className")};
        if (type == QLatin1StringView("File")) {
            FilePtr file = File::fileWithId(text("id"), text("name"), text("url"), text("mime_type"));
            if (object.contains(QLatin1StringView("localPath"))) file->setLocalPath(text("localPath"));
            if (object.contains(QLatin1StringView("metaData")))
                file->setMetaData(object.value(QLatin1StringView("metaData")).toObject().toVariantMap());
            if (object.contains(QLatin1StringView("ACL")))
                file->setAcl(decodeAcl(object.value(QLatin1StringView("ACL")).toObject()));
            return file;
        }
        if (type == QLatin1StringView("Pointer")) {
            const QString cls = text("className");
            const QString id = text("objectId");
            if (resolve) {
                if (ObjectPtr resolved = resolve(cls, id)) return resolved;
            }
            return Object::objectWithoutDataWithClassName(cls, id);
        }
        if (type == "Object") return Object::objectWithDictionary(object);
        ValueMap out;
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), decode(*it, resolve));
        return out;
    }
    }
    return {};
}

}  // namespace backend
