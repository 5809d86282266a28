#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "backend/Codec.h"
#include "backend/Object.h"
#include "backend/ServiceTypes.h"

namespace backend {

// Turns stored rows into records; a record reached twice is one instance.
class Materializer {
public:
    static QDateTime fromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

    explicit Materializer(const QHash<QString, StoredRecord>& included) : included_(included) {}

    ObjectPtr make(const StoredRecord& r) {
        const QString key = r.className + "/" + r.objectId;
        if (ObjectPtr known = cache_.value(key)) return known;
        ObjectPtr object = Object::objectWithoutDataWithClassName(r.className, r.objectId);
        cache_.insert(key, object);
        fill(object, r);
        return object;
    }

    void fill(const ObjectPtr& object, const StoredRecord& r) {
        ValueMap fields;
        std::optional<Acl> acl;
        for (auto it = r.data.begin(); it != r.data.end(); ++it) {
            if (it.key() == "ACL" && it->isObject()) {
                acl = Codec::decodeAcl(it->toObject());
                continue;
            }
            fields.insert(it.key(), decode(*it));
        }
        object->applyServerData(r.objectId, fromMs(r.createdMs), fromMs(r.updatedMs), fields, acl);
    }

    // A stored value with its pointers resolved from the included records
    // (a record not among them stays a bare pointer).
    Value decode(const QJsonValue& value) {
        return Codec::decode(value, [this](const QString& c, const QString& i) { return resolve(c, i); });
    }

private:
    ObjectPtr resolve(const QString& cls, const QString& id) {
        const QString key = cls + "/" + id;
        if (ObjectPtr known = cache_.value(key)) return known;
        const auto it = included_.find(key);
        if (it == included_.end()) return nullptr;
        return make(*it);
    }

    const QHash<QString, StoredRecord>& included_;
    QHash<QString, ObjectPtr> cache_;
};

}  // namespace backend
