#include "chat/VARQConsultChooseDepartmentViewController.h"

#include "backend/Client.h"
#include "backend/Query.h"
#include "chat/ConsultTexts.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"

namespace mirvale {

VARQConsultChooseDepartmentViewController::VARQConsultChooseDepartmentViewController(QObject* parent)
    : TwoColumnDepartmentChooser(consulttexts::kChooseDepartmentTitle, parent) {}

VARQConsultChooseDepartmentViewController::~VARQConsultChooseDepartmentViewController() = default;

void VARQConsultChooseDepartmentViewController::getDepartmentData() {
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    QPointer<VARQConsultChooseDepartmentViewController> self(this);
    AllRowsQuery::findAll(backend::Query(QString::fromUtf8(keys::bookable::kClass)),
                          [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
                              if (self) self->showDepartments(rows, error);
                          });
}

void VARQConsultChooseDepartmentViewController::didChooseSubDepartment(int index) {
    if (block_) block_(departmentModel()->subDepartments[index]);
}

}  // namespace mirvale
