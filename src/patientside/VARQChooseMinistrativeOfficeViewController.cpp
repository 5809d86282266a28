#include "patientside/VARQChooseMinistrativeOfficeViewController.h"

#include "backend/Query.h"
#include "patientside/PatientSideTexts.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"

namespace mirvale {

VARQChooseMinistrativeOfficeViewController::VARQChooseMinistrativeOfficeViewController(QObject* parent)
    : TwoColumnDepartmentChooser(patientside::kChooseDepartmentTitle, parent) {}

VARQChooseMinistrativeOfficeViewController::~VARQChooseMinistrativeOfficeViewController() = default;

void VARQChooseMinistrativeOfficeViewController::getDepartmentData() {
    // Without a hospital there is nothing to ask for: a query without its
    // condition would list every hospital's departments.
    if (!hospitalModel_ || !hospitalModel_->object()) {
        emit departmentsLoaded(false);
        return;
    }
    QPointer<VARQChooseMinistrativeOfficeViewController> self(this);
    backend::Query query(QString::fromUtf8(keys::bookable::kClass));
    query.whereKeyEqualTo(QString::fromUtf8(keys::bookable::kInHospital), backend::Value(hospitalModel_->object()));
    AllRowsQuery::findAll(query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (self) self->showDepartments(rows, error);
    });
}

void VARQChooseMinistrativeOfficeViewController::didChooseSubDepartment(int index) {
    if (ministrativeOffice_) ministrativeOffice_(departmentModel(), index);
}

}  // namespace mirvale
