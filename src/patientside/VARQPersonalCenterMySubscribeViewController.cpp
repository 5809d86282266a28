/*
 * Lists the signed-in user's orders. loadData queries them through RecordQueries::ordersOfOwner
 * and AllRowsQuery::findAll, stores the rows in dataArray_, reloads the table and emits
 * dataLoaded. Each cell reads status, doctor, hospital name and visit time, treating any missing
 * or non-string field as empty text. A tap opens VARQSubscribeDetailViewController for that order.
 */
#include "patientside/VARQPersonalCenterMySubscribeViewController.h"

#include "backend/Client.h"
#include "backend/Object.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQPersonalCenterMySubscribeTableViewCell.h"
#include "patientside/VARQSubscribeDetailViewController.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQPersonalCenterMySubscribeViewController::VARQPersonalCenterMySubscribeViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
}

VARQPersonalCenterMySubscribeViewController::~VARQPersonalCenterMySubscribeViewController() = default;

void VARQPersonalCenterMySubscribeViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    initNavigationBar();
    initTableView();
    loadData();
}

void VARQPersonalCenterMySubscribeViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kMySubscribeTitle));
    addLeftBarButtonItem();
}

void VARQPersonalCenterMySubscribeViewController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

void VARQPersonalCenterMySubscribeViewController::loadData() {
    const auto query = RecordQueries::ordersOfOwner(userInformation_);
    auto* client = backend::Client::defaultClient();
    // Without a query or a client, the load fails at once, without a HUD.
    if (!query || !client) {
        emit dataLoaded(false);
        return;
    }
    showHUD();
    QPointer<VARQPersonalCenterMySubscribeViewController> self(this);
    AllRowsQuery::findAll(*query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        // If the screen is gone, the reply is dropped and dataLoaded is not emitted.
        if (!self) return;
        self->hideHUD();
        // On error, dataArray_ keeps whatever it held before.
        if (error.isError()) {
            emit self->dataLoaded(false);
            return;
        }
        self->dataArray_ = rows;
        self->tableView_->reloadData();
        emit self->dataLoaded(true);
    });
}

int VARQPersonalCenterMySubscribeViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(dataArray_.size());
}

ui::TableViewCell* VARQPersonalCenterMySubscribeViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                     ui::IndexPath indexPath) {
    using Cell = VARQPersonalCenterMySubscribeTableViewCell;
    auto* cell = qobject_cast<Cell*>(table.dequeueReusableCell(QString::fromUtf8(Cell::kReuseIdentifier)));
    if (!cell) cell = new Cell;
    // value() gives a null pointer for a row outside the list, and field() then returns an empty
    // Value, so the cell shows blanks.
    const backend::ObjectPtr order = dataArray_.value(indexPath.row);
    const auto text = [&order](const backend::Value& value) {
        return value.type() == backend::Value::Type::String ? value.toString() : QString();
    };
    const auto field = [&order](const char* key) {
        return order ? order->objectForKey(QString::fromUtf8(key)) : backend::Value();
    };
    const QString status = text(field(keys::order::kStatus));
    const QString doctor = text(field(keys::order::kExpectedDoctor));
    // The hospital is a linked record; its name is read from that record.
    const backend::ObjectPtr hospitalRecord = field(keys::order::kHospital).toObject();
    const QString hospital = hospitalRecord ? text(hospitalRecord->objectForKey(QString::fromUtf8(keys::hospital::kName)))
                                            : QString();
    const QDateTime day = field(keys::order::kExpectedTime).toDate();
    // A missing or invalid date shows as empty. A valid one is shown in local time with
    // kDayFormat.
    const QString time = day.isValid() ? day.toLocalTime().toString(QString::fromUtf8(patientside::kDayFormat)) : QString();
    const std::pair<ui::Label*, QString> shown[] = {
        {cell->reminderLabel(), status}, {cell->doctor(), doctor}, {cell->hospital(), hospital}, {cell->time(), time}};
    for (const auto& [label, value] : shown) {
        label->setText(value);
        label->setAccessibleName(value);
    }
    // trimmed() removes the spaces left by an empty first or last part. Empty parts in the middle
    // still leave a double space.
    cell->setAccessibleName(QStringList{status, time, doctor, hospital}.join(QLatin1Char(' ')).trimmed());
    return cell;
}

int VARQPersonalCenterMySubscribeViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return kRowHeight;
}

// No header above the single section.
int VARQPersonalCenterMySubscribeViewController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

void VARQPersonalCenterMySubscribeViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Deselected without animation before the push.
    table.deselectRowAtIndexPath(indexPath, false);
    const backend::ObjectPtr order = dataArray_.value(indexPath.row);
    if (!order) return;
    const backend::Value number = order->objectForKey(QString::fromUtf8(keys::order::kOrderId));
    auto* detail = new VARQSubscribeDetailViewController;
    detail->setSubscribeType(VARQSubscribeDetailViewController::ByOrderId);
    // An order the back office has not numbered yet (one just booked) has no
    // number to look up: it opens as the record it is.
    if (number.isNumber() && number.toInteger() != 0) detail->setOrderId(number.toInteger());
    else detail->setOrderRecordId(order->objectId());
    // Without a navigation stack the detail screen is deleted, since nothing else holds it.
    if (auto* stack = navigationController()) stack->pushViewController(detail, true);
    else delete detail;
}

}  // namespace mirvale
