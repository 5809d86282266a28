/*
 * Lists the signed-in user's family members from the backend and sends taps either to the add/edit
 * form or, in pick mode, back to the caller through the patient callback, then pops the list.
 * loadData runs when the view loads and on each appearance. Each run numbers itself so that only
 * the latest answer replaces dataArray_, switches between the empty view and the table, and
 * reloads. A swipe deletes a member in the background, one delete at a time, then finds its row
 * again by the member itself. dataLoaded and deleteFinished report each outcome.
 */
#include "patients/RMyFamilyListController.h"

#include "backend/Client.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "patients/RMyFamilyAddController.h"
#include "patients/RMyFamilyListCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

RMyFamilyListController::RMyFamilyListController(QObject* parent) : VARQBaseViewController(parent) {
    // Read once here. loadData gives up with dataLoaded(false) while it is null, even if a user
    // signs in later.
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    setHidesBottomBarWhenPushed(true);
}

RMyFamilyListController::~RMyFamilyListController() = default;

void RMyFamilyListController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    initNavigationBar();
    initTableView();
    initOtherView();
    // When viewWillAppear also runs on the first showing, its load overlaps this one, and the
    // generation check keeps only the later answer.
    loadData();
}

void RMyFamilyListController::viewWillAppear(bool animated) {
    VARQBaseViewController::viewWillAppear(animated);
    // A member added or changed in the form shows when the list is back.
    loadData();
}

void RMyFamilyListController::initNavigationBar() {
    setTitle(QString::fromUtf8(patients::kFamilyTitle));
    addLeftBarButtonItem();
    // Text only, no image. A tap arrives in navigationRightButtonAction and opens an empty form.
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kFamilyAdd), std::nullopt);
}

void RMyFamilyListController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kScreenGrey);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setDeleteConfirmationTitle(QString::fromUtf8(patients::kFamilyDeleteTitle));
    table->show();
    tableView_ = table;
}

void RMyFamilyListController::initOtherView() {
    auto* empty = new VARQEmptyView(view());
    // The button keeps only a guarded pointer, so a tap after the controller is gone does nothing.
    QPointer<RMyFamilyListController> self(this);
    empty->setLabel1Text(QString::fromUtf8(patients::kFamilyEmpty), std::nullopt,
                         QString::fromUtf8(patients::kFamilyEmptyButton),
                         QString::fromUtf8(patients::kFamilyEmptyImage), [self] {
                             if (self) self->enterAddPage();
                         });
    // Hidden until a load returns no rows. It is raised so that, once shown, it lies over the
    // table.
    empty->hide();
    empty->raise();
    emptyView_ = empty;
}

void RMyFamilyListController::navigationRightButtonAction(QObject*) { enterAddPage(); }

void RMyFamilyListController::enterAddPage() {
    // Opens the form with no record, so it is in add mode.
    if (auto* stack = navigationController()) stack->pushViewController(new RMyFamilyAddController, true);
}

void RMyFamilyListController::loadData() {
    if (!userInformation_) {
        emit dataLoaded(false);
        return;
    }
    const auto query = RecordQueries::familyOfUser(VARQAPPContext::sharedAppContext().currentUser());
    auto* client = backend::Client::defaultClient();
    // Without a signed-in user there is nobody whose family to ask for.
    if (!query || !client) {
        emit dataLoaded(false);
        return;
    }
    // Every load shows the HUD, but only the latest answer hides it. An older answer that comes
    // first leaves the HUD up until the latest one arrives.
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    // Example: loads 1 and 2 start; when load 1's answer arrives, loadGeneration_ is 2, so it is
    // dropped.
    const int generation = ++loadGeneration_;
    QPointer<RMyFamilyListController> self(this);
    AllRowsQuery::findAll(*query, [self, generation](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self || generation != self->loadGeneration_) return;
        HudHelper::getInstance().hideHudInView(self->view());
        // On error the rows and the visibility of the table and the empty view stay as they were.
        if (error.isError()) {
            emit self->dataLoaded(false);
            return;
        }
        self->dataArray_ = rows;
        const bool empty = rows.isEmpty();
        // Exactly one of the empty view and the table is visible after a successful load.
        self->emptyView_->setVisible(empty);
        self->tableView_->setVisible(!empty);
        self->tableView_->reloadData();
        emit self->dataLoaded(true);
    });
}

int RMyFamilyListController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

ui::TableViewCell* RMyFamilyListController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<RMyFamilyListCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RMyFamilyListCell::kReuseIdentifier)));
    if (!cell) cell = new RMyFamilyListCell;
    // QList::value gives a null pointer for a row out of range, and the text lambda then yields
    // empty strings rather than failing.
    const backend::ObjectPtr member = dataArray_.value(indexPath.row);
    const auto text = [&member](const char* key) {
        const backend::Value value = member ? member->objectForKey(QString::fromUtf8(key)) : backend::Value();
        // A missing or non-string value shows as empty text.
        return value.type() == backend::Value::Type::String ? value.toString() : QString();
    };
    const QString name = QString::fromUtf8(patients::kFamilyNameFormat)
                             .arg(text(keys::member::kPatientName), text(keys::member::kPatientRelationship));
    cell->nameLabel()->setText(name);
    cell->nameLabel()->setAccessibleName(name);
    const QString phone = text(keys::member::kPatientPhoneNumber);
    cell->phoneNumberLabel()->setText(phone);
    cell->phoneNumberLabel()->setAccessibleName(phone);
    const QString idNumber = text(keys::member::kPatientIDNumber);
    cell->identifyCardLabel()->setText(idNumber);
    cell->identifyCardLabel()->setAccessibleName(idNumber);
    // Set before the tick image, so the layout already uses the tick column.
    cell->setPickMode(selectState_);
    QString accessible = name + QLatin1Char(' ') + phone + QLatin1Char(' ') + idNumber;
    if (selectState_) {
        const backend::ObjectPtr chosen = patientModel_ ? patientModel_->object() : nullptr;
        // The ids must match and not be empty, so two records that both have empty ids never count
        // as the chosen one.
        const bool picked = chosen && member && !chosen->objectId().isEmpty() && chosen->objectId() == member->objectId();
        const char* image = picked ? patients::kFamilyPicked : patients::kFamilyNotPicked;
        cell->selectImageView()->setImage(ui::Image::named(QString::fromUtf8(image)));
        cell->selectImageView()->setAccessibleName(picked ? QStringLiteral("已选择") : QStringLiteral("未选择"));
        cell->selectImageView()->setObjectName(QString::fromUtf8(image));
        if (picked) accessible += QStringLiteral(" 已选择");
    }
    cell->setAccessibleName(accessible);
    return cell;
}

// Every row can be swiped to delete.
bool RMyFamilyListController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) { return true; }

ui::TableViewCellEditingStyle RMyFamilyListController::editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return ui::TableViewCellEditingStyle::Delete;
}

QString RMyFamilyListController::titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return QString::fromUtf8(patients::kFamilyDeleteTitle);
}

void RMyFamilyListController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, ui::IndexPath indexPath) {
    // One delete at a time: a second press would delete whatever row then sits there.
    if (deleting_) return;
    const backend::ObjectPtr member = dataArray_.value(indexPath.row);
    // A row that is already gone starts nothing, and deleting_ stays false.
    if (!member) return;
    deleting_ = true;
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RMyFamilyListController> self(this);
    // The member is captured so its row can be found again after any reload that ran while the
    // delete was pending.
    member->deleteInBackground([self, member](bool succeeded, const backend::Error& error) {
        if (!self) return;
        // Cleared before the result is checked, so a failed delete can be tried again.
        self->deleting_ = false;
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            // On failure the message is the error's localized description, and the row stays.
            hud.showHudOnView(self->view(), error.localizedDescription, patients::kMessageSeconds);
            emit self->deleteFinished(false);
            return;
        }
        hud.showHudOnView(self->view(), QString::fromUtf8(patients::kFamilyDeleted), patients::kMessageSeconds);
        // The row may have moved while the delete ran (a reload): find it again.
        const int row = int(self->dataArray_.indexOf(member));
        // A negative result means a reload has already dropped the member, so no row is removed.
        if (row >= 0) {
            self->dataArray_.removeAt(row);
            self->tableView_->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)});
        }
        emit self->deleteFinished(true);
    });
}

int RMyFamilyListController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

int RMyFamilyListController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

void RMyFamilyListController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Deselected at once, so the row does not stay highlighted when the list is shown again.
    table.deselectRowAtIndexPath(indexPath, false);
    const backend::ObjectPtr member = dataArray_.value(indexPath.row);
    if (!member) return;
    ui::NavigationController* stack = navigationController();
    if (selectState_) {
        // Only the first tap hands back a member; later taps before the pop are ignored.
        if (picked_) return;
        picked_ = true;
        // With no callback set, the list just closes.
        if (patient_) patient_(RSubscribePatientModel::withMember(member));
        if (stack) stack->popViewController(true);
        return;
    }
    // Any other tap opens the member in the form in edit mode.
    if (stack) stack->pushViewController(new RMyFamilyAddController(member), true);
}

}  // namespace mirvale
