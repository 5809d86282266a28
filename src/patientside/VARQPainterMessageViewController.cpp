/*
 * Shows and edits the visit person's name, phone and identity-card number from the user record,
 * one row each. viewDidLoad picks the state. With none stored, an empty view offers to add them.
 * Otherwise the screen opens for viewing with an edit button, and the right button then switches
 * to editing and to submitting. While editing, each field's change handler writes into typed_, and
 * currentText prefers that over the stored value. savePainterInformation checks that all three are
 * filled, sends them through UserInformationSave, and reports each outcome with saveFinished.
 * isRequestRunning keeps a second press from starting a second save.
 */
#include "patientside/VARQPainterMessageViewController.h"

#include "backend/Object.h"
#include "patientside/PatientSideMetrics.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQPainterMessageTableViewCell.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Animation.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"
#include "widgets/UserInformationSave.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

VARQPainterMessageViewController::VARQPainterMessageViewController(QObject* parent) : VARQBaseViewController(parent) {
    // The record is read once here. Rows show its stored values until something is typed.
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    setHidesBottomBarWhenPushed(true);
}

VARQPainterMessageViewController::~VARQPainterMessageViewController() = default;

// Row order is name, phone, identity number, and every other row number maps to the identity
// number.
const char* VARQPainterMessageViewController::fieldKey(int row) {
    switch (row) {
        case 0: return keys::patient::kPatientName;
        case 1: return keys::patient::kPatientPhoneNumber;
        default: return keys::patient::kPatientIDNumber;
    }
}

void VARQPainterMessageViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // One title and placeholder pair per row, in the same order as fieldKey; the row count comes
    // from this list.
    titleAndPalceholderArr_ = {
        {QString::fromUtf8(patientside::kVisitNameTitle), QString::fromUtf8(patientside::kVisitNamePlaceholder)},
        {QString::fromUtf8(patientside::kVisitPhoneTitle), QString::fromUtf8(patientside::kVisitPhonePlaceholder)},
        {QString::fromUtf8(patientside::kVisitIdTitle), QString::fromUtf8(patientside::kVisitIdPlaceholder)}};
    initTableView();
    initNavigationBar();
    bool anyStored = false;
    // The view state depends on whether any of the three keys exists on the record, not on whether
    // its value is a non-empty string. With no record, nothing counts as stored.
    for (const char* key : {keys::patient::kPatientName, keys::patient::kPatientIDNumber, keys::patient::kPatientPhoneNumber})
        anyStored = anyStored || (userInformation_ && userInformation_->containsKey(QString::fromUtf8(key)));
    if (anyStored) {
        addRightBarButtonItemWithText(QString::fromUtf8(patientside::kEdit), std::nullopt);
        isEditing_ = false;
    } else {
        initEmptyView();
    }
}

void VARQPainterMessageViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kVisitTitle));
    addLeftBarButtonItem();
}

void VARQPainterMessageViewController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    // Scrolling is off because the three fixed rows are all the screen holds.
    table->setScrollEnabled(false);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

void VARQPainterMessageViewController::initEmptyView() {
    auto* empty = new VARQEmptyView(view());
    QPointer<VARQPainterMessageViewController> self(this);
    // An empty second text keeps its line, and the button where it is.
    empty->setLabel1Text(QString::fromUtf8(patientside::kVisitEmpty), QString(),
                         QString::fromUtf8(patientside::kVisitEmptyButton), QString::fromUtf8(patientside::kEmptyImage),
                         [self] {
                             // The view may already be gone when the button is pressed, so the
                             // call is skipped then.
                             if (self) self->startEditing();
                         });
    empty->show();
    empty->raise();
    emptyView_ = empty;
}

void VARQPainterMessageViewController::startEditing() {
    if (emptyView_) {
        QPointer<VARQEmptyView> empty = emptyView_;
        // The empty view fades out and is only hidden once the fade ends. emptyView_ still points
        // to it afterwards.
        ui::Animation::animateOpacity(empty, 0.0, ui::seconds(kDissolveSeconds), ui::AnimationCurve::EaseInOut,
                                      [empty](bool) {
                                          if (empty) empty->hide();
                                      });
    }
    addRightBarButtonItemWithText(QString::fromUtf8(patientside::kSubmit), std::nullopt);
    isEditing_ = true;
    // The reload is what enables the fields and focuses the name row, because
    // cellForRowAtIndexPath reads isEditing_.
    tableView_->reloadData();
}

void VARQPainterMessageViewController::navigationRightButtonAction(QObject*) {
    // While a save is in flight, the button does nothing.
    if (isRequestRunning()) return;
    if (!isEditing_) {
        isEditing_ = true;
        addRightBarButtonItemWithText(QString::fromUtf8(patientside::kSubmit), std::nullopt);
        tableView_->reloadData();
        return;
    }
    // Focus is taken off any field still being edited before the values are read and saved.
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    savePainterInformation();
}

QString VARQPainterMessageViewController::firstFailedCheck(const QString& name, const QString& phone,
                                                           const QString& idNumber) {
    if (name.isEmpty()) return QString::fromUtf8(patientside::kMissingVisitName);
    if (phone.isEmpty()) return QString::fromUtf8(patientside::kMissingVisitPhone);
    if (idNumber.isEmpty()) return QString::fromUtf8(patientside::kMissingVisitId);
    return {};
}

QString VARQPainterMessageViewController::currentText(int row) const {
    // A typed value wins even when it is empty, so a cleared field counts as empty and fails the
    // check.
    if (typed_[row]) return *typed_[row];
    const backend::Value value = userInformation_ ? userInformation_->objectForKey(QString::fromUtf8(fieldKey(row)))
                                                  : backend::Value();
    // A stored value that is not a string reads as empty.
    return value.type() == backend::Value::Type::String ? value.toString() : QString();
}

void VARQPainterMessageViewController::savePainterInformation() {
    auto& hud = HudHelper::getInstance();
    // The values are read before the checks, from typed text or, when a row was never touched,
    // from the record.
    const QString name = currentText(0), phone = currentText(1), idNumber = currentText(2);
    // A failed check keeps the screen editing, with what was typed.
    if (const QString failed = firstFailedCheck(name, phone, idNumber); !failed.isEmpty()) {
        hud.showHudOnView(view(), failed, patientside::kCheckSeconds);
        emit saveFinished(false);
        return;
    }
    // The record is fetched from the app context again here, not taken from userInformation_.
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    if (!record) {
        hud.showHudOnView(view(), QString::fromUtf8(patientside::kSaveFailed), patientside::kMessageSeconds);
        emit saveFinished(false);
        return;
    }
    // The screen leaves editing before the request starts. A refused save puts it back.
    isEditing_ = false;
    addRightBarButtonItemWithText(QString::fromUtf8(patientside::kEdit), std::nullopt);
    UserInformationSave::Changes changes;
    const QString values[kRowCount] = {name, phone, idNumber};
    // For example, typed name, stored phone and typed ID send three changes in row order, each
    // keyed by fieldKey.
    for (int row = 0; row < kRowCount; ++row) changes.append({QString::fromUtf8(fieldKey(row)), values[row]});
    // beginRequest makes isRequestRunning true, which blocks the right button until endRequest.
    beginRequest();
    showHUD();
    QPointer<VARQPainterMessageViewController> self(this);
    // A refused save leaves the record as the service still has it.
    UserInformationSave::save(record, changes, [self](bool succeeded, const backend::Error& error) {
        // If the screen is gone, the reply is dropped and no signal is sent.
        if (!self) return;
        self->endRequest();
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            hud.showHudOnView(self->view(), error.localizedDescription, patientside::kMessageSeconds);
            // Back to editing: the typed values stay in their fields.
            self->isEditing_ = true;
            self->addRightBarButtonItemWithText(QString::fromUtf8(patientside::kSubmit), std::nullopt);
            emit self->saveFinished(false);
            return;
        }
        // Dropping the typed values makes each row read from userInformation_ again after the
        // reload.
        for (auto& typed : self->typed_) typed.reset();
        self->tableView_->reloadData();
        hud.showHudOnView(self->view(), QString::fromUtf8(patientside::kSaved), patientside::kMessageSeconds);
        emit self->saveFinished(true);
    });
}

int VARQPainterMessageViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Always three, from titleAndPalceholderArr_.
    return int(titleAndPalceholderArr_.size());
}

ui::TableViewCell* VARQPainterMessageViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQPainterMessageTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQPainterMessageTableViewCell::kReuseIdentifier)));
    if (!cell) cell = new VARQPainterMessageTableViewCell;
    const int row = indexPath.row;
    const auto& [title, placeholder] = titleAndPalceholderArr_.at(row);
    cell->title()->setText(title);
    cell->title()->setAccessibleName(title);
    ui::TextField* field = cell->textfield();
    // The previous handler is cleared before the text is set, so the handler of the cell's
    // previous row cannot record this text.
    field->setDidChangeHandler({});
    field->setPlaceholder(placeholder);
    const QString text = currentText(row);
    field->setText(text);
    if (!text.isEmpty() && row > 0)
        field->setKeyboardType(row == 1 ? ui::TextField::KeyboardType::NumberPad : ui::TextField::KeyboardType::PhonePad);
    field->setAccessibleName(title);
    // Fields can be typed into only while editing.
    field->setEnabled(isEditing_);
    cell->setAccessibleName(text.isEmpty() ? title : title + QLatin1Char(' ') + text);
    QPointer<VARQPainterMessageViewController> self(this);
    // The handler captures the row index and a guarded pointer, so typing after the screen is gone
    // writes nothing.
    field->setDidChangeHandler([self, row](ui::TextField& changed) {
        if (self) self->typed_[row] = changed.text();
    });
    // On every reload while editing, focus goes to the name field.
    if (isEditing_ && row == 0) field->becomeFirstResponder();
    return cell;
}

int VARQPainterMessageViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return PatientSideMetrics::scaled(50);
}

void VARQPainterMessageViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // A tap only flashes the selection; editing happens in the fields.
    table.deselectRowAtIndexPath(indexPath, true);
}

}  // namespace mirvale
