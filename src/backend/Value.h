#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <variant>

namespace backend {

class Object;
class File;
class Value;
using ObjectPtr = std::shared_ptr<Object>;
using FilePtr = std::shared_ptr<File>;
using ValueList = QList<Value>;
using ValueMap = QMap<QString, Value>;

// A relation key: only its target class travels with a record.
struct Relation {
    QString targetClassName;
    bool operator==(const Relation&) const = default;
};

// An access list: "*", a user id or "role:NAME", each with read and write.
struct Acl {
    struct Entry {
        bool read = false;
        bool write = false;
        bool operator==(const Entry&) const = default;
    };
    QMap<QString, Entry> entries;
    bool operator==(const Acl&) const = default;
};

// One field value of a record. Undefined means "no value" (setting it removes
// the key); Null is a stored null.
class Value {
public:
    enum class Type { Undefined, Null, Bool, Integer, Double, String, Date, Bytes, Array,
                      Dictionary, Object, File, Relation, Acl };

    Value() = default;
    static Value null();
    Value(bool v);
    Value(int v);
    Value(qint64 v);
    Value(double v);
    Value(const QString& v);
    Value(const char* v);
    Value(const QDateTime& v);
    Value(const QByteArray& v);
    Value(const ValueList& v);
    Value(const ValueMap& v);
    Value(ObjectPtr v);
    Value(FilePtr v);
    Value(const Relation& v);
    Value(const Acl& v);

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Double; }

    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const;
    QString toString() const;
    QDateTime toDate() const;
    QByteArray toBytes() const;
    ValueList toList() const;
    ValueMap toMap() const;
    ObjectPtr toObject() const;
    FilePtr toFile() const;
    Relation toRelation() const;
    Acl toAcl() const;

    // Plain Qt form (strings, numbers, dates, lists, maps; records and files as
    // shared pointers wrapped in QVariant) for callers that map records to models.
    QVariant toVariant() const;

    // Numbers compare by value (1 == 1.0); records by class and id (the same
    // instance when neither has an id); files by id, else by instance.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type type_ = Type::Undefined;
    std::variant<std::monostate, bool, qint64, double, QString, QDateTime, QByteArray,
                 std::shared_ptr<const ValueList>, std::shared_ptr<const ValueMap>, ObjectPtr,
                 FilePtr, Relation, Acl>
        data_;
};

}  // namespace backend

Q_DECLARE_METATYPE(backend::ObjectPtr)
Q_DECLARE_METATYPE(backend::FilePtr)
