/*
 * Maps a record's field dictionary onto a model object chosen by class name. A process-wide table
 * from class name to factory is guarded by one mutex and filled with the built-in classes on first
 * use. translateModelFromJSON makes an empty model, resolves each property's key through the
 * model's key table and passes the field value to the property's reader.
 * translateCollectionFromJSON does this for each dictionary of an array and fails as a whole on
 * the first item that does not map.
 */
#include "records/VARQTranslatorHelper.h"

#include <QHash>

#include <cmath>
#include <mutex>

#include "records/CatalogueModels.h"
#include "records/PatientSideModels.h"

namespace mirvale {

// Accepts a double only when it is finite, has no fraction and its magnitude is below 9e15, where
// doubles still hold whole numbers exactly; 3.0 passes, while 3.5 and 1e16 fail.
bool MappingModel::isWhole(double value) {
    return std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15;
}

namespace VARQTranslatorHelperRegistry {
// Function-local statics are built on first call, so the registry works whatever the order of
// static initialisation.
static std::mutex& mutex() {
    static std::mutex m;
    return m;
}
static QHash<QString, VARQTranslatorHelper::Factory>& factories() {
    static QHash<QString, VARQTranslatorHelper::Factory> table;
    return table;
}
}  // namespace VARQTranslatorHelperRegistry

void VARQTranslatorHelper::registerBuiltInClasses() {
    static std::once_flag once;
    // Built-ins go in only once. Every entry point calls this first, so a class registered later
    // by the same name replaces the built-in one (QHash::insert overwrites).
    std::call_once(once, [] {
        std::lock_guard lock(VARQTranslatorHelperRegistry::mutex());
        auto& table = VARQTranslatorHelperRegistry::factories();
        table.insert(QStringLiteral("VARQSubscribeDepartmentModel"),
                     [] { return std::make_shared<VARQSubscribeDepartmentModel>(); });
        table.insert(QStringLiteral("RGeneralDepartmentModel"),
                     [] { return std::make_shared<RGeneralDepartmentModel>(); });
        table.insert(QStringLiteral("RHospitalModel"), [] { return std::make_shared<RHospitalModel>(); });
        table.insert(QStringLiteral("VARQUserInformationModel"),
                     [] { return std::make_shared<VARQUserInformationModel>(); });
        table.insert(QStringLiteral("VARQSubscribeHospitalsModel"),
                     [] { return std::make_shared<VARQSubscribeHospitalsModel>(); });
        table.insert(QStringLiteral("VARQOrderModel"), [] { return std::make_shared<VARQOrderModel>(); });
        table.insert(QStringLiteral("VARQLocationModel"), [] { return std::make_shared<VARQLocationModel>(); });
    });
}

void VARQTranslatorHelper::registerClass(const QString& className, Factory factory) {
    registerBuiltInClasses();
    std::lock_guard lock(VARQTranslatorHelperRegistry::mutex());
    VARQTranslatorHelperRegistry::factories().insert(className, std::move(factory));
}

bool VARQTranslatorHelper::isRegistered(const QString& className) {
    registerBuiltInClasses();
    std::lock_guard lock(VARQTranslatorHelperRegistry::mutex());
    return VARQTranslatorHelperRegistry::factories().contains(className);
}

MappingModelPtr VARQTranslatorHelper::translateModelFromJSON(const backend::ValueMap& fields,
                                                             const QString& className) {
    registerBuiltInClasses();
    Factory factory;
    {
        std::lock_guard lock(VARQTranslatorHelperRegistry::mutex());
        // An unknown name yields an empty Factory, and the method returns nullptr. The factory is
        // copied under the lock, then called outside it.
        factory = VARQTranslatorHelperRegistry::factories().value(className);
    }
    if (!factory) return nullptr;
    MappingModelPtr model = factory();
    const MappingModel::KeyTable table = model->keyTable();
    for (const MappingModel::Property& property : model->properties()) {
        std::optional<QString> key = property.name;
        // The first table entry naming the property wins; a std::nullopt key skips the property,
        // and no entry keeps its own name.
        for (const auto& [name, mapped] : table) {
            if (name == property.name) {
                key = mapped;
                break;
            }
        }
        if (!key || !property.read) continue;
        const backend::Value value = fields.value(*key);
        // A missing or null field leaves the property at its default.
        if (value.isUndefined() || value.isNull()) continue;
        if (!property.read(*model, value)) return nullptr;
    }
    return model;
}

std::optional<QList<MappingModelPtr>> VARQTranslatorHelper::translateCollectionFromJSON(
    const backend::Value& list, const QString& className) {
    // A non-array input gives std::nullopt, while an empty array gives an empty list.
    if (list.type() != backend::Value::Type::Array) return std::nullopt;
    QList<MappingModelPtr> models;
    for (const backend::Value& item : list.toList()) {
        if (item.type() != backend::Value::Type::Dictionary) return std::nullopt;
        MappingModelPtr model = translateModelFromJSON(item.toMap(), className);
        if (!model) return std::nullopt;
        models.append(model);
    }
    return models;
}

}  // namespace mirvale
