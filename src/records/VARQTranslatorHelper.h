#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "backend/Value.h"

namespace mirvale {

// The base of every model a screen makes from a backend record. A model class
// lists its properties once (name and how a field's value becomes the
// property); each is read from the field of its own name unless the class's
// key table names another key, or names none to leave it unread.
class MappingModel {
public:
    virtual ~MappingModel() = default;

    // Turns one field value into the property; false when the value does not
    // fit (the mapping then fails as a whole).
    using Reader = std::function<bool(MappingModel& model, const backend::Value& value)>;
    struct Property {
        QString name;
        Reader read;
    };
    // A property-to-key entry: a key, or std::nullopt for "not read".
    using KeyTable = QList<std::pair<QString, std::optional<QString>>>;

    virtual std::vector<Property> properties() const = 0;
    virtual KeyTable keyTable() const { return {}; }

    // Readers of the common property kinds. A stored null reads as absent.
    template <class M>
    static Reader stringReader(QString M::*member) {
        return [member](MappingModel& m, const backend::Value& v) {
            if (v.type() != backend::Value::Type::String) return false;
            static_cast<M&>(m).*member = v.toString();
            return true;
        };
    }
    template <class M>
    static Reader integerReader(qint64 M::*member) {
        return [member](MappingModel& m, const backend::Value& v) {
            if (v.type() == backend::Value::Type::Integer) {
                static_cast<M&>(m).*member = v.toInteger();
                return true;
            }
            if (v.type() == backend::Value::Type::Double && isWhole(v.toDouble())) {
                static_cast<M&>(m).*member = static_cast<qint64>(v.toDouble());
                return true;
            }
            return false;
        };
    }
    template <class M>
    static Reader stringListReader(QStringList M::*member) {
        return [member](MappingModel& m, const backend::Value& v) {
            if (v.type() != backend::Value::Type::Array) return false;
            QStringList out;
            for (const backend::Value& item : v.toList()) {
                if (item.type() != backend::Value::Type::String) return false;
                out.append(item.toString());
            }
            static_cast<M&>(m).*member = out;
            return true;
        };
    }

    template <class M>
    static Reader dateReader(QDateTime M::*member) {
        return [member](MappingModel& m, const backend::Value& v) {
            if (v.type() != backend::Value::Type::Date) return false;
            static_cast<M&>(m).*member = v.toDate();
            return true;
        };
    }

private:
    static bool isWhole(double value);
};

using MappingModelPtr = std::shared_ptr<MappingModel>;

// The model base that also keeps the record it was made from, so that a
// choice made on the model can hand the record back. The mapping never fills
// the record: the caller sets it.
class RBackendObjectModel : public MappingModel {
public:
    backend::ObjectPtr object() const { return object_; }
    void setObject(const backend::ObjectPtr& object) { object_ = object; }

private:
    backend::ObjectPtr object_;
};

// Makes models of a class named by a string from a record's field dictionary.
class VARQTranslatorHelper {
public:
    using Factory = std::function<MappingModelPtr()>;

    // A model of the named class; nullptr when the class is unknown or a
    // value does not fit its property. Missing fields and extra keys are no
    // error: the property stays empty, the key is ignored.
    static MappingModelPtr translateModelFromJSON(const backend::ValueMap& fields,
                                                  const QString& className);
    // Each dictionary of a list mapped to a model; std::nullopt when the input
    // is not a list or one of its items cannot be mapped.
    static std::optional<QList<MappingModelPtr>> translateCollectionFromJSON(
        const backend::Value& list, const QString& className);

    // The same, typed: nullptr when the class is another.
    template <class M>
    static std::shared_ptr<M> translate(const backend::ValueMap& fields, const QString& className) {
        return std::dynamic_pointer_cast<M>(translateModelFromJSON(fields, className));
    }

    // Model classes known by name.
    static void registerClass(const QString& className, Factory factory);
    static bool isRegistered(const QString& className);

private:
    static void registerBuiltInClasses();
};

}  // namespace mirvale
