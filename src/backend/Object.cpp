/*
 * Holds one record's class, id, dates, ACL, fields and, for the user class, a separate password,
 * all behind one recursive mutex. Each field change stamps its key in dirty_ with a rising
 * generation. pendingChanges reads the changed keys together with the current generation.
 * markSaved later clears only the keys stamped at or below that generation, so edits made while a
 * save is in flight stay pending. idForSave reserves an id for a record's first save and
 * creationFailed releases it. dictionaryForObject and objectWithDictionary convert to and from a
 * JSON snapshot that leaves out the user class's password and session token.
 */
#include "backend/Object.h"

#include "backend/Codec.h"
#include "backend/ServiceEngine.h"

namespace backend {

namespace {
// setObject uses this to keep "password" out of fields_; the snapshot writer and reader use it to
// drop "password" and "sessionToken".
bool isUserClass(const QString& className) { return className == Object::kUserClassName; }
// Keys a snapshot reserves for the record's own values.
const QStringList kOwnKeys = {"objectId", "createdAt", "updatedAt", "className", "ACL"};
}  // namespace

Object::Object(const QString& className) : className_(className) {}

ObjectPtr Object::objectWithClassName(const QString& className) {
    return std::make_shared<Object>(className);
}

// hasData_ stays false, so isDataAvailable reports false until a field is set or server data is
// applied.
ObjectPtr Object::objectWithoutDataWithClassName(const QString& className, const QString& objectId) {
    auto object = std::make_shared<Object>(className);
    object->objectId_ = objectId;
    return object;
}

QString Object::className() const { std::lock_guard lock(mutex_); return className_; }
QString Object::objectId() const { std::lock_guard lock(mutex_); return objectId_; }
QDateTime Object::createdAt() const { std::lock_guard lock(mutex_); return createdAt_; }
QDateTime Object::updatedAt() const { std::lock_guard lock(mutex_); return updatedAt_; }
std::optional<Acl> Object::acl() const { std::lock_guard lock(mutex_); return acl_; }

void Object::setAcl(const std::optional<Acl>& acl) {
    std::lock_guard lock(mutex_);
    acl_ = acl;
    aclDirty_ = true;
}

Value Object::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    // An empty id reads as Undefined; the dates are returned as they are, even before any save
    // sets them.
    if (key == "objectId") return objectId_.isEmpty() ? Value() : Value(objectId_);
    if (key == "createdAt") return Value(createdAt_);
    if (key == "updatedAt") return Value(updatedAt_);
    // A missing key yields a default Value, which is the Undefined value; removeObjectForKey
    // relies on the same default to remove.
    return fields_.value(key);
}

void Object::setObject(const Value& value, const QString& key) {
    std::lock_guard lock(mutex_);
    // The password never enters fields_ or dirty_, so pendingChanges, dictionary and snapshots
    // never carry it.
    if (isUserClass(className_) && key == "password") {
        password_ = value.toString();
        return;
    }
    if (value.isUndefined()) fields_.remove(key);
    else fields_.insert(key, value);
    // Sets and removals both stamp the key. A key that is in dirty_ but absent from fields_ is
    // what pendingChanges reports as removed.
    dirty_.insert(key, ++generation_);
    hasData_ = true;
}

void Object::removeObjectForKey(const QString& key) { setObject(Value(), key); }

bool Object::containsKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return fields_.contains(key);
}

QStringList Object::allKeys() const {
    std::lock_guard lock(mutex_);
    return fields_.keys();
}

ValueMap Object::dictionary() const {
    std::lock_guard lock(mutex_);
    return fields_;
}

bool Object::isDataAvailable() const {
    std::lock_guard lock(mutex_);
    return hasData_;
}

void Object::setPassword(const QString& password) { setObject(password, "password"); }

QString Object::password() const {
    std::lock_guard lock(mutex_);
    return password_;
}

QJsonObject Object::dictionaryForObject() const {
    // Copy under the lock, encode outside it: nested records take their own locks.
    ValueMap fields;
    QString className, objectId;
    QDateTime created, updated;
    std::optional<Acl> acl;
    {
        std::lock_guard lock(mutex_);
        fields = fields_;
        className = className_;
        objectId = objectId_;
        created = createdAt_;
        updated = updatedAt_;
        acl = acl_;
    }
    QJsonObject out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), Codec::encodeForSnapshot(*it));
    // Written after the field loop, so a field named "__type" or "className" is overwritten here.
    out.insert("__type", "Object");
    out.insert("className", className);
    // The record's own values win over fields of the same name, when it has them.
    if (!objectId.isEmpty()) out.insert("objectId", objectId);
    if (created.isValid()) out.insert("createdAt", Codec::encodeForSnapshot(created));
    if (updated.isValid()) out.insert("updatedAt", Codec::encodeForSnapshot(updated));
    if (acl) out.insert("ACL", Codec::encodeAcl(*acl));
    // The user class always gets mobilePhoneVerified written, even when the field was never set,
    // and loses password and sessionToken even if they sit in fields.
    if (isUserClass(className)) {
        out.remove("password");
        out.remove("sessionToken");
        out.insert("mobilePhoneVerified", fields.value("mobilePhoneVerified").toBool());
    }
    return out;
}

// Returns null when the snapshot lacks a non-empty className. No key starts dirty, so a restored
// record has nothing pending.
ObjectPtr Object::objectWithDictionary(const QJsonObject& snapshot) {
    const QString className = snapshot.value("className").toString();
    if (className.isEmpty()) return nullptr;
    auto object = std::make_shared<Object>(className);
    object->objectId_ = snapshot.value("objectId").toString();
    object->createdAt_ = Codec::decode(snapshot.value("createdAt")).toDate();
    object->updatedAt_ = Codec::decode(snapshot.value("updatedAt")).toDate();
    // The ACL is only restored when it is a JSON object; any other value leaves acl_ unset.
    if (snapshot.value("ACL").isObject())
        object->acl_ = Codec::decodeAcl(snapshot.value("ACL").toObject());
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        if (kOwnKeys.contains(it.key())) continue;
        if (isUserClass(className) && (it.key() == "password" || it.key() == "sessionToken"))
            continue;
        object->fields_.insert(it.key(), Codec::decode(*it));
    }
    object->hasData_ = true;
    return object;
}

// set carries the current values of changed keys. generation is the stamp a caller passes back to
// markSaved once that save succeeds.
Object::PendingChanges Object::pendingChanges() const {
    std::lock_guard lock(mutex_);
    PendingChanges changes;
    for (auto it = dirty_.begin(); it != dirty_.end(); ++it) {
        if (fields_.contains(it.key())) changes.set.insert(it.key(), fields_.value(it.key()));
        else changes.removed << it.key();
    }
    changes.aclChanged = aclDirty_;
    changes.generation = generation_;
    return changes;
}

// Example: set "a" (gen 1) and take pendingChanges (generation 1). While the save is out, set "b"
// (gen 2) and "a" again (gen 3). Then markSaved(..., 1) erases neither, since their stamps are 3
// and 2, so both stay pending.
void Object::markSaved(const QString& objectId, const QDateTime& createdAt,
                       const QDateTime& updatedAt, quint64 generation) {
    std::lock_guard lock(mutex_);
    objectId_ = objectId;
    // An invalid date leaves the stored one in place; only the id is taken unconditionally.
    if (createdAt.isValid()) createdAt_ = createdAt;
    if (updatedAt.isValid()) updatedAt_ = updatedAt;
    // Keys changed again after the save was sent stay pending.
    for (auto it = dirty_.begin(); it != dirty_.end();) {
        if (it.value() <= generation) it = dirty_.erase(it);
        else ++it;
    }
    aclDirty_ = false;
    hasData_ = true;
}

// Replaces identity, dates, fields and ACL wholesale and drops every pending change, including
// local edits. The password and any reserved id are untouched.
void Object::applyServerData(const QString& objectId, const QDateTime& createdAt,
                             const QDateTime& updatedAt, const ValueMap& fields,
                             const std::optional<Acl>& acl) {
    std::lock_guard lock(mutex_);
    objectId_ = objectId;
    createdAt_ = createdAt;
    updatedAt_ = updatedAt;
    fields_ = fields;
    acl_ = acl;
    dirty_.clear();
    aclDirty_ = false;
    hasData_ = true;
}

// Leaves fields, pending keys and hasData_ as they were.
void Object::setServerIdentity(const QString& objectId, const QDateTime& createdAt,
                               const QDateTime& updatedAt) {
    std::lock_guard lock(mutex_);
    objectId_ = objectId;
    createdAt_ = createdAt;
    updatedAt_ = updatedAt;
}

// Trace: a saved record returns its own id with creating false. The first save of a new record
// reserves a fresh id with creating true. A second save queued before the first completes gets the
// same reserved id with creating false. creating must point somewhere.
QString Object::idForSave(bool* creating) {
    std::lock_guard lock(mutex_);
    *creating = false;
    if (!objectId_.isEmpty()) return objectId_;
    if (reservedId_.isEmpty()) {
        reservedId_ = ServiceEngine::newObjectId();
        *creating = true;
    }
    return reservedId_;
}

void Object::creationFailed(const QString& reservedId) {
    std::lock_guard lock(mutex_);
    // Only the current reservation of a still-unsaved record is cleared, so a late failure for an
    // older id, or after the record got its id, changes nothing.
    if (reservedId_ == reservedId && objectId_.isEmpty()) reservedId_.clear();
}

// A reserved id does not count: the record stays new until markSaved, applyServerData or
// setServerIdentity sets objectId_.
bool Object::isNew() const {
    std::lock_guard lock(mutex_);
    return objectId_.isEmpty();
}

}  // namespace backend
