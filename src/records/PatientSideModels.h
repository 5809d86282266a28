#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

#include "records/VARQTranslatorHelper.h"

namespace mirvale {

// A bookable department of a hospital, as the department chooser lists it.
class VARQSubscribeDepartmentModel : public MappingModel {
public:
    qint64 hits = 0;
    QString name;
    QStringList subDepartments;
    // The record itself: not a mapped property, the caller sets it.
    backend::ObjectPtr departmentObject;

    std::vector<Property> properties() const override {
        using M = VARQSubscribeDepartmentModel;
        return {{QStringLiteral("hits"), integerReader(&M::hits)},
                {QStringLiteral("name"), stringReader(&M::name)},
                {QStringLiteral("subDepartments"), stringListReader(&M::subDepartments)}};
    }
};

// A hospital of the catalogue, as the hospital chooser lists it; object()
// is the Hospital record, set by the chooser.
class VARQSubscribeHospitalsModel : public RBackendObjectModel {
public:
    QString area;
    QString level;
    QString name;

    std::vector<Property> properties() const override {
        using M = VARQSubscribeHospitalsModel;
        return {{QStringLiteral("area"), stringReader(&M::area)},
                {QStringLiteral("level"), stringReader(&M::level)},
                {QStringLiteral("name"), stringReader(&M::name)}};
    }
};

// A user's record as the patient-side screens read it: the visiting person
// ("就诊信息"), the basic health fields and `type`, the membership ("VIP1",
// "VIP2", "VIP3"; empty for a non-member).
class VARQUserInformationModel : public MappingModel {
public:
    QString patientName;
    QString patientPhoneNumber;
    QString sex;
    QString name;
    QString type;
    QString patientIDNumber;
    QString isMarried;
    QDateTime birthday;

    std::vector<Property> properties() const override {
        using M = VARQUserInformationModel;
        return {{QStringLiteral("patientName"), stringReader(&M::patientName)},
                {QStringLiteral("patientPhoneNumber"), stringReader(&M::patientPhoneNumber)},
                {QStringLiteral("sex"), stringReader(&M::sex)},
                {QStringLiteral("name"), stringReader(&M::name)},
                {QStringLiteral("type"), stringReader(&M::type)},
                {QStringLiteral("patientIDNumber"), stringReader(&M::patientIDNumber)},
                {QStringLiteral("isMarried"), stringReader(&M::isMarried)},
                {QStringLiteral("birthday"), dateReader(&M::birthday)}};
    }
};

// One appointment order as its detail shows it: the days as "yyyy-MM-dd" in
// the device's time zone, the hospital and department by name, and the
// owner's record as a user-information model.
class VARQOrderModel : public MappingModel {
public:
    QString status;
    qint64 orderId = 0;
    QString expectedDoctor;
    QString patientName;
    QString idNumber;
    QString phoneNumber;
    QString expectedTime;
    QString confirmedTime;
    QString department;
    QString hospital;
    // Null when the order has no owner or the owner's fields do not map.
    std::shared_ptr<VARQUserInformationModel> userInformationModel;

    std::vector<Property> properties() const override;
    // `userInformationModel` is read from the order's `owner`.
    KeyTable keyTable() const override;

    // A stored day as text, in the device's time zone; empty for no date.
    static QString transformerDate(const QDateTime& date);

private:
    static Reader dayReader(QString VARQOrderModel::*member);
    static Reader nameOfPointerReader(QString VARQOrderModel::*member);
    static Reader ownerReader();
};

// The patient chosen for a booking: a family member's fields, filled one by
// one from its Members record (object()), never mapped.
class RSubscribePatientModel : public RBackendObjectModel {
public:
    QString patientName;
    QString patientIDNumber;
    QString patientPhoneNumber;
    // Carried along; nothing reads it.
    QString patientRelationship;

    std::vector<Property> properties() const override { return {}; }

    // The model of a family member; null without one.
    static std::shared_ptr<RSubscribePatientModel> withMember(const backend::ObjectPtr& member);
};

// A membership agency: the area it serves, its name and the number to call.
class VARQLocationModel : public MappingModel {
public:
    QString area;
    QString name;
    QString phoneNumber;

    std::vector<Property> properties() const override {
        using M = VARQLocationModel;
        return {{QStringLiteral("area"), stringReader(&M::area)},
                {QStringLiteral("name"), stringReader(&M::name)},
                {QStringLiteral("phoneNumber"), stringReader(&M::phoneNumber)}};
    }
};

}  // namespace mirvale
