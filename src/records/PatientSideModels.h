#pragma once

#include <QString>
#include <QStringList>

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

// The signed-in user's record as the patient-side screens read it: `type` is
// the membership ("VIP1", "VIP2", "VIP3"; empty for a non-member).
class VARQUserInformationModel : public MappingModel {
public:
    QString type;

    std::vector<Property> properties() const override {
        return {{QStringLiteral("type"), stringReader(&VARQUserInformationModel::type)}};
    }
};

}  // namespace mirvale
