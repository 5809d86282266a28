/*
 * Holds one record field as a Type tag plus a std::variant payload. Each constructor sets the tag
 * and the payload together. The to* accessors read the payload only when the tag matches, and
 * otherwise return an empty or zero value. Arrays and dictionaries sit behind shared pointers to
 * const, so copying a Value shares its nested content instead of duplicating it. toVariant
 * recurses into lists and maps to build plain Qt containers. operator== compares Integer against
 * Double by value before falling back to a per-type comparison.
 */
#include "backend/Value.h"

#include <QVariantList>
#include <QVariantMap>

#include "backend/File.h"
#include "backend/Object.h"

namespace backend {

// Null is a stored value with its own tag, unlike a default-constructed Value, which stays
// Undefined; the payload is monostate in both cases.
Value Value::null() {
    Value v;
    v.type_ = Type::Null;
    return v;
}

Value::Value(bool v) : type_(Type::Bool), data_(v) {}
// An int is widened to qint64, so an Integer always holds a qint64, which is the alternative the
// accessors' std::get reads.
Value::Value(int v) : type_(Type::Integer), data_(qint64(v)) {}
Value::Value(qint64 v) : type_(Type::Integer), data_(v) {}
Value::Value(double v) : type_(Type::Double), data_(v) {}
Value::Value(const QString& v) : type_(Type::String), data_(v) {}
// Without this overload a string literal would take the standard pointer-to-bool conversion and
// become a Bool rather than a String.
Value::Value(const char* v) : type_(Type::String), data_(QString::fromUtf8(v)) {}
// An invalid date becomes Undefined, which removes the key when set. A valid one is stored
// converted to UTC, so toDate always returns a UTC value.
Value::Value(const QDateTime& v) : type_(v.isValid() ? Type::Date : Type::Undefined) {
    if (v.isValid()) data_ = v.toUTC();
}
Value::Value(const QByteArray& v) : type_(Type::Bytes), data_(v) {}
// The list is copied once into an immutable shared block, and every later copy of this Value
// shares that block.
Value::Value(const ValueList& v)
    : type_(Type::Array), data_(std::make_shared<const ValueList>(v)) {}
Value::Value(const ValueMap& v)
    : type_(Type::Dictionary), data_(std::make_shared<const ValueMap>(v)) {}
// A null pointer yields Undefined rather than an empty Object, so every Object or File value holds
// a non-null pointer. operator== relies on this when it dereferences both sides.
Value::Value(ObjectPtr v) : type_(v ? Type::Object : Type::Undefined) {
    if (v) data_ = std::move(v);
}
Value::Value(FilePtr v) : type_(v ? Type::File : Type::Undefined) {
    if (v) data_ = std::move(v);
}
Value::Value(const Relation& v) : type_(Type::Relation), data_(v) {}
Value::Value(const Acl& v) : type_(Type::Acl), data_(v) {}

// Only Bool and the two number types convert here; a String "true", a date or a list all read as
// false.
bool Value::toBool() const {
    switch (type_) {
    case Type::Bool: return std::get<bool>(data_);
    case Type::Integer: return std::get<qint64>(data_) != 0;
    case Type::Double: return std::get<double>(data_) != 0.0;
    default: return false;
    }
}

qint64 Value::toInteger() const {
    switch (type_) {
    case Type::Bool: return std::get<bool>(data_) ? 1 : 0;
    case Type::Integer: return std::get<qint64>(data_);
    // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    case Type::Double: return qint64(std::get<double>(data_));
    default: return 0;
    }
}

double Value::toDouble() const {
    switch (type_) {
    case Type::Bool: return std::get<bool>(data_) ? 1.0 : 0.0;
    case Type::Integer: return double(std::get<qint64>(data_));
    case Type::Double: return std::get<double>(data_);
    default: return 0.0;
    }
}

// These accessors never convert between types: on a tag mismatch they give an empty QString, an
// invalid QDateTime, an empty container, nullptr or a default Relation or Acl.
QString Value::toString() const {
    return type_ == Type::String ? std::get<QString>(data_) : QString();
}
QDateTime Value::toDate() const {
    return type_ == Type::Date ? std::get<QDateTime>(data_) : QDateTime();
}
QByteArray Value::toBytes() const {
    return type_ == Type::Bytes ? std::get<QByteArray>(data_) : QByteArray();
}
ValueList Value::toList() const {
    // Dereferences the shared block, so the caller receives its own copy of the list.
    return type_ == Type::Array ? *std::get<std::shared_ptr<const ValueList>>(data_) : ValueList();
}
ValueMap Value::toMap() const {
    return type_ == Type::Dictionary ? *std::get<std::shared_ptr<const ValueMap>>(data_)
                                     : ValueMap();
}
ObjectPtr Value::toObject() const {
    return type_ == Type::Object ? std::get<ObjectPtr>(data_) : nullptr;
}
FilePtr Value::toFile() const {
    return type_ == Type::File ? std::get<FilePtr>(data_) : nullptr;
}
Relation Value::toRelation() const {
    return type_ == Type::Relation ? std::get<Relation>(data_) : Relation();
}
Acl Value::toAcl() const { return type_ == Type::Acl ? std::get<Acl>(data_) : Acl(); }

// Undefined, Null and Acl all come out as an invalid QVariant, so this form cannot tell them
// apart.
QVariant Value::toVariant() const {
    switch (type_) {
    case Type::Undefined:
    case Type::Null: return {};
    case Type::Bool: return toBool();
    case Type::Integer: return toInteger();
    case Type::Double: return toDouble();
    case Type::String: return toString();
    case Type::Date: return toDate();
    case Type::Bytes: return toBytes();
    case Type::Array: {
        QVariantList out;
        // Recurses per element, so nested arrays and dictionaries become nested QVariantList and
        // QVariantMap values.
        for (const Value& v : toList()) out << v.toVariant();
        return out;
    }
    case Type::Dictionary: {
        QVariantMap out;
        const ValueMap map = toMap();
        for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key(), it->toVariant());
        return out;
    }
    case Type::Object: return QVariant::fromValue(toObject());
    case Type::File: return QVariant::fromValue(toFile());
    // A relation is reduced to its target class name as a plain string.
    case Type::Relation: return toRelation().targetClassName;
    case Type::Acl: return {};
    }
    // Reached only when type_ holds a value outside the enumerators.
    return {};
}

bool Value::operator==(const Value& other) const {
    // Numbers compare across types. Integer 1 against Double 1.0 takes the double branch and is
    // equal. Two Integers compare exactly as qint64, so large values above 2^53 are not rounded
    // first.
    if (isNumber() && other.isNumber()) {
        if (type_ == Type::Integer && other.type_ == Type::Integer)
            return toInteger() == other.toInteger();
        return toDouble() == other.toDouble();
    }
    // Once past numbers, different tags are never equal: String "1" is not Integer 1.
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Bool: return toBool() == other.toBool();
    case Type::String: return toString() == other.toString();
    case Type::Date: return toDate() == other.toDate();
    case Type::Bytes: return toBytes() == other.toBytes();
    case Type::Array: return toList() == other.toList();
    case Type::Dictionary: return toMap() == other.toMap();
    case Type::Object: {
        const ObjectPtr a = toObject(), b = other.toObject();
        // The same pointer matches even without an id. Otherwise both records need the same class
        // and an identical non-empty id, so two distinct unsaved records never compare equal.
        if (a == b) return true;
        return a->className() == b->className() && !a->objectId().isEmpty() &&
               a->objectId() == b->objectId();
    }
    case Type::File: {
        const FilePtr a = toFile(), b = other.toFile();
        // Files match by pointer or by a non-empty shared id, with no class check; two distinct
        // files that both lack an id are unequal.
        return a == b || (!a->objectId().isEmpty() && a->objectId() == b->objectId());
    }
    case Type::Relation: return toRelation() == other.toRelation();
    case Type::Acl: return toAcl() == other.toAcl();
    default: return false;
    }
}

}  // namespace backend
