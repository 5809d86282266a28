#include "records/PatientSideModels.h"

#include "backend/Object.h"
#include "records/RecordKeys.h"

namespace mirvale {

std::vector<MappingModel::Property> VARQOrderModel::properties() const {
    using M = VARQOrderModel;
    return {{QString::fromUtf8(keys::order::kStatus), stringReader(&M::status)},
            {QString::fromUtf8(keys::order::kOrderId), integerReader(&M::orderId)},
            {QString::fromUtf8(keys::order::kExpectedDoctor), stringReader(&M::expectedDoctor)},
            {QString::fromUtf8(keys::order::kPatientName), stringReader(&M::patientName)},
            {QString::fromUtf8(keys::order::kIdNumber), stringReader(&M::idNumber)},
            {QString::fromUtf8(keys::order::kPhoneNumber), stringReader(&M::phoneNumber)},
            {QString::fromUtf8(keys::order::kExpectedTime), dayReader(&M::expectedTime)},
            {QString::fromUtf8(keys::order::kConfirmedTime), dayReader(&M::confirmedTime)},
            {QString::fromUtf8(keys::order::kDepartment), nameOfPointerReader(&M::department)},
            {QString::fromUtf8(keys::order::kHospital), nameOfPointerReader(&M::hospital)},
            {QStringLiteral("userInformationModel"), ownerReader()}};
}

MappingModel::KeyTable VARQOrderModel::keyTable() const {
    return {{QStringLiteral("userInformationModel"), QString::fromUtf8(keys::order::kOwner)}};
}

QString VARQOrderModel::transformerDate(const QDateTime& date) {
    if (!date.isValid()) return {};
    // The day was stored as its midnight in the device's zone: shown in the
    // same zone it is the same day, whatever the time of viewing.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

MappingModel::Reader VARQOrderModel::dayReader(QString VARQOrderModel::*member) {
    return [member](MappingModel& m, const backend::Value& v) {
        if (v.type() != backend::Value::Type::Date) return false;
        static_cast<VARQOrderModel&>(m).*member = transformerDate(v.toDate());
        return true;
    };
}

MappingModel::Reader VARQOrderModel::nameOfPointerReader(QString VARQOrderModel::*member) {
    return [member](MappingModel& m, const backend::Value& v) {
        const backend::ObjectPtr record = v.toObject();
        if (!record) return false;
        // A pointer the query did not include carries no name: the text stays empty.
        const backend::Value name = record->objectForKey(QStringLiteral("name"));
        if (name.type() == backend::Value::Type::String) static_cast<VARQOrderModel&>(m).*member = name.toString();
        return true;
    };
}

MappingModel::Reader VARQOrderModel::ownerReader() {
    return [](MappingModel& m, const backend::Value& v) {
        const backend::ObjectPtr owner = v.toObject();
        if (!owner) return false;
        static_cast<VARQOrderModel&>(m).userInformationModel = VARQTranslatorHelper::translate<VARQUserInformationModel>(
            owner->dictionary(), QStringLiteral("VARQUserInformationModel"));
        return true;
    };
}

std::shared_ptr<RSubscribePatientModel> RSubscribePatientModel::withMember(const backend::ObjectPtr& member) {
    if (!member) return nullptr;
    const auto text = [&member](const char* key) {
        const backend::Value value = member->objectForKey(QString::fromUtf8(key));
        return value.type() == backend::Value::Type::String ? value.toString() : QString();
    };
    auto model = std::make_shared<RSubscribePatientModel>();
    model->patientName = text(keys::member::kPatientName);
    model->patientIDNumber = text(keys::member::kPatientIDNumber);
    model->patientPhoneNumber = text(keys::member::kPatientPhoneNumber);
    model->patientRelationship = text(keys::member::kPatientRelationship);
    model->setObject(member);
    return model;
}

}  // namespace mirvale
