#include "backend/RuleContext.h"

#include <QJsonObject>

namespace backend {

std::optional<StoredRecord> RuleContext::lookup(const QString& className, const QString& objectId) const {
    if (className.isEmpty() || objectId.isEmpty()) return std::nullopt;
    return lookup_(className, objectId);
}

std::optional<StoredRecord> RuleContext::follow(const QJsonValue& pointer) const {
    const QJsonObject p = pointer.toObject();
    if (p.value("__type") != "Pointer") return std::nullopt;
    return lookup(p.value("className").toString(), p.value("objectId").toString());
}

QList<StoredRecord> RuleContext::findEqual(const QString& className, const QString& key,
                                           const QJsonValue& value) const {
    return findEqual_(className, key, value);
}

bool RuleContext::listHolds(const QString& className, const QString& objectId, const QString& key,
                            const QJsonValue& element) const {
    return listHoldsEach(className, objectId, key, {element}).value(0, false);
}

QList<bool> RuleContext::listHoldsEach(const QString& className, const QString& objectId, const QString& key,
                                       const QList<QJsonValue>& elements) const {
    if (className.isEmpty() || objectId.isEmpty() || !listHolds_) return QList<bool>(elements.size(), false);
    return listHolds_(className, objectId, key, elements);
}

QJsonObject RuleContext::pointer(const QString& className, const QString& objectId) {
    return {{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

bool RuleContext::isPointerTo(const QJsonValue& value, const QString& className, const QString& objectId) {
    const QJsonObject p = value.toObject();
    return p.value("__type") == "Pointer" && (className.isEmpty() || p.value("className") == className) &&
           !objectId.isEmpty() && p.value("objectId").toString() == objectId;
}

QString RuleContext::pointedId(const QJsonValue& value, const QString& className) {
    const QJsonObject p = value.toObject();
    if (p.value("__type") != "Pointer" || p.value("className").toString() != className) return {};
    return p.value("objectId").toString();
}

}  // namespace backend
