#include "backend/AccessRules.h"

#include <QStringList>

namespace backend {

namespace {

const QStringList kCatalogues = {"GeneralDepartment", "Hospital", "Department", "ChatGroup",
                                 "News", "RecommendNews", "Agency"};

bool isUser(const Actor& actor) { return actor.kind == Actor::Kind::User; }

QJsonValue valueAfter(const SaveOp& op, const std::optional<StoredRecord>& existing,
                      const QString& key) {
    if (op.set.contains(key)) return op.set.value(key);
    if (op.removed.contains(key)) return QJsonValue::Undefined;
    return existing ? existing->data.value(key) : QJsonValue::Undefined;
}

bool touches(const SaveOp& op, const QString& key) {
    return op.set.contains(key) || op.removed.contains(key);
}

bool isTruthy(const QJsonValue& v) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) return v.toDouble() != 0.0;
    return !(v.isNull() || v.isUndefined());
}

Error forbidden() { return Error::make(Error::Forbidden); }

}  // namespace

bool AccessRules::isCatalogueClass(const QString& className) {
    return kCatalogues.contains(className);
}

bool AccessRules::pointsToUser(const QJsonValue& pointer, const QString& userId) const {
    const QJsonObject p = pointer.toObject();
    return p.value("__type") == "Pointer" && p.value("className") == "_user" &&
           p.value("objectId").toString() == userId && !userId.isEmpty();
}

bool AccessRules::recordOfUser(const QJsonValue& pointer, const QString& userId) const {
    const QJsonObject p = pointer.toObject();
    if (p.value("__type") != "Pointer") return false;
    const auto target = lookup_(p.value("className").toString(), p.value("objectId").toString());
    return target && pointsToUser(target->data.value("userObject"), userId);
}

bool AccessRules::doctorOfUser(const QJsonValue& pointer, const QString& userId) const {
    return pointer.toObject().value("className") == "DoctorInformation" &&
           recordOfUser(pointer, userId);
}

Error AccessRules::checkSave(const Actor& actor, const SaveOp& op,
                             const std::optional<StoredRecord>& existing,
                             const QString& creator) const {
    if (actor.kind == Actor::Kind::Service) return {};
    const QString& cls = op.className;
    if (isCatalogueClass(cls)) return forbidden();

    if (cls == "_installation") {
        const QJsonValue doctor = op.set.value("doctor");
        if (op.set.contains("doctor") && !doctor.isNull() &&
            !(isUser(actor) && doctorOfUser(doctor, actor.userId)))
            return forbidden();
        return {};
    }

    if (!isUser(actor)) return Error::make(Error::NotSignedIn);
    const QString& me = actor.userId;

    if (cls == "_user") {
        if (!existing || op.objectId != me) return forbidden();
        for (const char* key : {"password", "username", "mobilePhoneNumber", "mobilePhoneVerified",
                                "sessionToken"})
            if (touches(op, key)) return forbidden();
        return {};
    }

    if (cls == "DoctorInformation") {
        if (touches(op, "approvalStatus") || touches(op, "inChatGroup")) return forbidden();
        if (existing && !pointsToUser(existing->data.value("userObject"), me)) return forbidden();
        if (!pointsToUser(valueAfter(op, existing, "userObject"), me)) return forbidden();
        return {};
    }

    if (cls == "UserInformation" || cls == "Members") {
        if (touches(op, "newDocument") && isTruthy(op.set.value("newDocument"))) return forbidden();
        if (cls == "UserInformation" && touches(op, "type")) return forbidden();
        const bool owner = existing ? pointsToUser(existing->data.value("userObject"), me) : true;
        if (!owner) {
            // Anyone signed in may clear a new-record flag they have looked at.
            QStringList keys = op.set.keys() + op.removed;
            keys.removeAll("newDocument");
            return keys.isEmpty() ? Error() : forbidden();
        }
        if (!pointsToUser(valueAfter(op, existing, "userObject"), me)) return forbidden();
        return {};
    }

    if (cls == "Document") {
        auto allowedBy = [&](const QJsonValue& doctor, const QJsonValue& owner) {
            return doctorOfUser(doctor, me) || recordOfUser(owner, me);
        };
        if (existing && !allowedBy(existing->data.value("doctor"), existing->data.value("owner")))
            return forbidden();
        if (!allowedBy(valueAfter(op, existing, "doctor"), valueAfter(op, existing, "owner")))
            return forbidden();
        return {};
    }

    if (cls == "Order") {
        for (const char* key : {"status", "orderId", "confirmedTime", "confirmedDoctor"})
            if (touches(op, key)) return forbidden();
        if (existing && creator != me) return forbidden();
        if (!recordOfUser(valueAfter(op, existing, "owner"), me)) return forbidden();
        return {};
    }

    if (existing && creator != me) return forbidden();
    return {};
}

Error AccessRules::checkDelete(const Actor& actor, const StoredRecord& existing,
                               const QString& creator) const {
    if (actor.kind == Actor::Kind::Service) return {};
    const QString& cls = existing.className;
    if (isCatalogueClass(cls) || cls == "_user" || cls == "_installation") return forbidden();
    if (!isUser(actor)) return Error::make(Error::NotSignedIn);
    const QString& me = actor.userId;
    if (cls == "DoctorInformation" || cls == "UserInformation" || cls == "Members")
        return pointsToUser(existing.data.value("userObject"), me) ? Error() : forbidden();
    if (cls == "Document")
        return doctorOfUser(existing.data.value("doctor"), me) ||
                       recordOfUser(existing.data.value("owner"), me)
                   ? Error()
                   : forbidden();
    return creator == me ? Error() : forbidden();
}

}  // namespace backend
