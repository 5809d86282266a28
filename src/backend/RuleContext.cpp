/*
 * Lets access rules read stored records through callbacks that are handed in at construction, with
 * guards in front of them. An empty class or id answers nothing, and the callback is not called. A
 * stored pointer is an object whose `__type` is "Pointer". This code builds such pointers, follows
 * them to their record, tests what they point at and takes their id. When no batch callback was
 * given, fieldOfEach falls back to one lookup per record.
 */
#include "backend/RuleContext.h"

#include <QJsonObject>

namespace backend {

// Named for this file: a combined build puts other files' helpers beside these.
namespace pointerkeys {

// Keys and type of a stored pointer; as views, so no rule's check makes a string of them.
constexpr QLatin1StringView kType("__type");
constexpr QLatin1StringView kPointer("Pointer");
constexpr QLatin1StringView kClassName("className");
constexpr QLatin1StringView kObjectId("objectId");

}  // namespace pointerkeys

std::optional<StoredRecord> RuleContext::lookup(const QString& className, const QString& objectId) const {
    // follow also relies on this guard: a pointer that lacks its className or objectId reads those
    // keys as empty strings, so it finds nothing.
    if (className.isEmpty() || objectId.isEmpty()) return std::nullopt;
    return lookup_(className, objectId);
}

std::optional<StoredRecord> RuleContext::follow(const QJsonValue& pointer) const {
    // A value that is not an object becomes an empty object, whose type reads as an empty string,
    // so it is never taken for a pointer.
    const QJsonObject p = pointer.toObject();
    if (p.value(pointerkeys::kType).toString() != pointerkeys::kPointer) return std::nullopt;
    return lookup(p.value(pointerkeys::kClassName).toString(), p.value(pointerkeys::kObjectId).toString());
}

QList<StoredRecord> RuleContext::findEqual(const QString& className, const QString& key,
                                           const QJsonValue& value) const {
    return findEqual_(className, key, value);
}

bool RuleContext::listHolds(const QString& className, const QString& objectId, const QString& key,
                            const QJsonValue& element) const {
    // If the callback answers an empty list, value(0, false) gives false instead of reading past
    // the end.
    return listHoldsEach(className, objectId, key, {element}).value(0, false);
}

QList<bool> RuleContext::listHoldsEach(const QString& className, const QString& objectId, const QString& key,
                                       const QList<QJsonValue>& elements) const {
    // Without a callback, or with an empty class or id, each element answers false, so the answer
    // always has as many entries as `elements`.
    if (className.isEmpty() || objectId.isEmpty() || !listHolds_) return QList<bool>(elements.size(), false);
    return listHolds_(className, objectId, key, elements);
}

QHash<QString, QJsonValue> RuleContext::fieldOfEach(const QString& className, const QStringList& objectIds,
                                                    const QString& key) const {
    if (!fieldOfEach_) {
        // Record by record, as a lookup reads them.
        QHash<QString, QJsonValue> values;
        for (const QString& id : objectIds)
            if (const auto record = lookup(className, id)) values.insert(id, record->data.value(key));
        return values;
    }
    // An empty id list answers an empty hash without calling the batch callback.
    if (className.isEmpty() || objectIds.isEmpty()) return {};
    return fieldOfEach_(className, objectIds, key);
}

QJsonObject RuleContext::pointer(const QString& className, const QString& objectId) {
    return {{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

bool RuleContext::isPointerTo(const QJsonValue& value, const QString& className, const QString& objectId) {
    // An empty objectId matches no pointer, while an empty className matches a pointer of any
    // class.
    if (!value.isObject() || objectId.isEmpty()) return false;
    const QJsonObject p = value.toObject();
    return p.value(pointerkeys::kType).toString() == pointerkeys::kPointer &&
           (className.isEmpty() || p.value(pointerkeys::kClassName).toString() == className) &&
           p.value(pointerkeys::kObjectId).toString() == objectId;
}

QString RuleContext::pointedId(const QJsonValue& value, const QString& className) {
    if (!value.isObject()) return {};
    const QJsonObject p = value.toObject();
    if (p.value(pointerkeys::kType).toString() != pointerkeys::kPointer ||
        p.value(pointerkeys::kClassName).toString() != className)
        return {};
    return p.value(pointerkeys::kObjectId).toString();
}

}  // namespace backend
