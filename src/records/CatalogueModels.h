#pragma once

#include <QString>

#include "records/VARQTranslatorHelper.h"

namespace mirvale {

// A row of the department list: the fields of a GeneralDepartment record.
class RGeneralDepartmentModel : public RBackendObjectModel {
public:
    QString objectId;
    QString desc;
    QString name;

    std::vector<Property> properties() const override {
        using M = RGeneralDepartmentModel;
        return {{QStringLiteral("objectId"), stringReader(&M::objectId)},
                {QStringLiteral("desc"), stringReader(&M::desc)},
                {QStringLiteral("name"), stringReader(&M::name)}};
    }
};

// A row of the hospital list: the fields of a Hospital record.
class RHospitalModel : public RBackendObjectModel {
public:
    QString area;
    QString level;
    QString name;

    std::vector<Property> properties() const override {
        using M = RHospitalModel;
        return {{QStringLiteral("area"), stringReader(&M::area)},
                {QStringLiteral("level"), stringReader(&M::level)},
                {QStringLiteral("name"), stringReader(&M::name)}};
    }
};

}  // namespace mirvale
