#include "patientside/VARQChoseHospitalViewController.h"

#include "backend/Object.h"
#include "backend/Query.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQChoseHospitalTableViewCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "shell/TableScreen.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQChoseHospitalViewController::VARQChoseHospitalViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQChoseHospitalViewController::~VARQChoseHospitalViewController() = default;

void VARQChoseHospitalViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    hospitals_.clear();
    initNavigationBar();
    initTableView();
    getHospitalsData();
}

void VARQChoseHospitalViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kChooseHospitalTitle));
    addLeftBarButtonItem();
}

void VARQChoseHospitalViewController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setEstimatedRowHeight(kEstimatedRowHeight);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

void VARQChoseHospitalViewController::getHospitalsData() {
    QPointer<VARQChoseHospitalViewController> self(this);
    AllRowsQuery::findAll(
        backend::Query(QString::fromUtf8(keys::hospital::kClass)),
        [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
            if (!self) return;
            if (error.isError()) {
                emit self->hospitalsLoaded(false);
                return;
            }
            for (const backend::ObjectPtr& row : rows) {
                auto model = VARQTranslatorHelper::translate<VARQSubscribeHospitalsModel>(
                    row->dictionary(), QStringLiteral("VARQSubscribeHospitalsModel"));
                if (!model) continue;  // a record that does not map is left out
                model->setObject(row);
                self->hospitals_.append(model);
            }
            self->tableView_->reloadData();
            emit self->hospitalsLoaded(true);
        });
}

int VARQChoseHospitalViewController::numberOfRowsInSection(ui::TableView&, int) { return int(hospitals_.size()); }

void VARQChoseHospitalViewController::fill(VARQChoseHospitalTableViewCell& cell, int row) const {
    if (row < 0 || row >= hospitals_.size()) return;
    const auto& model = hospitals_[row];
    cell.setHospital(model->name, model->level, model->area);
}

ui::TableViewCell* VARQChoseHospitalViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    const QString id = QString::fromUtf8(patientside::kHospitalCellId);
    auto* cell = static_cast<VARQChoseHospitalTableViewCell*>(table.dequeueReusableCell(id));
    if (!cell) cell = new VARQChoseHospitalTableViewCell(id);
    fill(*cell, indexPath.row);
    return cell;
}

int VARQChoseHospitalViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Measured on a filled template row, as tall as its wrapped name needs.
    VARQChoseHospitalTableViewCell templateCell;
    fill(templateCell, indexPath.row);
    return templateCell.fittingHeight();
}

void VARQChoseHospitalViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    ui::NavigationController* stack = navigationController();
    // A second tap while the chooser slides away chooses nothing more.
    if (indexPath.row >= hospitals_.size() || (stack && stack->topViewController() != this)) return;
    if (hospital_) hospital_(hospitals_[indexPath.row]);
    if (stack) stack->popViewController(true);
}

}  // namespace mirvale
