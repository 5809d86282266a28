/*
 * Runs the add-or-edit form for a family member. In edit mode the constructor copies the record's
 * string fields into the four values; add mode starts them empty. viewDidLoad builds the
 * navigation bar and the table, with a submit button in the footer, then loadData fills the
 * titles, placeholders and relationship choices. Typing reaches textFieldDidChangeEditing through
 * each field's change handler, keyed by the field's "tag" property. The relationship row instead
 * opens a bottom picker, whose choice reloads the table. Submitting validates the values, writes
 * them into the record (creating one if none exists) and saves it in the background, leaving the
 * screen on success.
 */
#include "patients/RMyFamilyAddController.h"

#include "backend/Client.h"
#include "backend/Object.h"
#include "patients/BottomPickerPanel.h"
#include "patients/FormKeyboardAvoidance.h"
#include "patients/PatientsTexts.h"
#include "patients/RMyFamilyAddCell.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/StringRegular.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/KeyboardService.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

RMyFamilyAddController::RMyFamilyAddController(QObject* parent) : VARQBaseViewController(parent) {
    // One value per row, in the order name, phone, ID number, relationship, the same order
    // textFieldDidChangeEditing uses.
    valueAry_ = {QString(), QString(), QString(), QString()};
    stateString_ = QString::fromUtf8(patients::kFamilyAdd);
}

RMyFamilyAddController::RMyFamilyAddController(const backend::ObjectPtr& familyInfo, QObject* parent)
    : VARQBaseViewController(parent), myFamilyInfo_(familyInfo) {
    // A missing familyInfo, or any value that is not a string, becomes an empty QString, so such a
    // field shows blank.
    const auto text = [&familyInfo](const char* key) {
        const backend::Value value = familyInfo ? familyInfo->objectForKey(QString::fromUtf8(key)) : backend::Value();
        return value.type() == backend::Value::Type::String ? value.toString() : QString();
    };
    patientName_ = text(keys::member::kPatientName);
    patientPhoneNumber_ = text(keys::member::kPatientPhoneNumber);
    patientIDNumber_ = text(keys::member::kPatientIDNumber);
    patientRelationship_ = text(keys::member::kPatientRelationship);
    valueAry_ = {patientName_, patientPhoneNumber_, patientIDNumber_, patientRelationship_};
    // A null familyInfo passed here still gives add mode.
    stateString_ = QString::fromUtf8(familyInfo ? patients::kFamilyUpdate : patients::kFamilyAdd);
}

RMyFamilyAddController::~RMyFamilyAddController() = default;

void RMyFamilyAddController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    initNavigationBar();
    initTableView();
    loadData();
}

void RMyFamilyAddController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // Builds the picker and its panel on the first layout pass, then lays the panel out again on
    // every pass.
    relationPicker();
    if (pickerPanel_) pickerPanel_->layout();
}

void RMyFamilyAddController::initNavigationBar() {
    setTitle(QString::fromUtf8(patients::kFamilyTitle));
    addLeftBarButtonItem();
    // The right bar button shows the mode text, and its action submits just as the footer button
    // does.
    addRightBarButtonItemWithText(stateString_, std::nullopt);
}

void RMyFamilyAddController::initTableView() {
    const QSize screen = ui::Screen::logicalSize();
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kScreenGrey);
    auto footer = std::make_unique<QWidget>();
    footer->resize(screen.width(), kFooterHeight);
    auto* button = new ui::Button(ui::Button::Type::Custom, footer.get());
    // Ten-point margins on each side: a screen 375 wide gives a button 355 wide.
    button->setGeometry(10, 70, screen.width() - 20, 45);
    button->setTitle(stateString_);
    button->setTitleColor(Qt::white);
    button->setFontSize(15);
    button->setBackgroundColor(palette::kBrandBlue);
    button->setAccessibleName(stateString_);
    connect(button, &QAbstractButton::clicked, this, [this] { clickSubmitButton(); });
    // The table takes ownership of the footer, button included.
    table->setTableFooterView(std::move(footer));
    table->show();
    tableView_ = table;
}

void RMyFamilyAddController::loadData() {
    titleAry_ = {QString::fromUtf8(patients::kFamilyNameTitle), QString::fromUtf8(patients::kFamilyPhoneTitle),
                 QString::fromUtf8(patients::kFamilyIdTitle), QString::fromUtf8(patients::kFamilyRelationTitle)};
    placeholderAry_ = {QString::fromUtf8(patients::kFamilyNamePlaceholder),
                       QString::fromUtf8(patients::kFamilyPhonePlaceholder),
                       QString::fromUtf8(patients::kFamilyIdPlaceholder), QString()};
    // The first choice is empty, so picking the picker's top row clears the relationship and
    // submitting then reports it missing.
    relationAry_ = {QString(),
                    QString::fromUtf8(patients::kRelationSelf),
                    QString::fromUtf8(patients::kRelationHusband),
                    QString::fromUtf8(patients::kRelationWife),
                    QString::fromUtf8(patients::kRelationFather),
                    QString::fromUtf8(patients::kRelationMother),
                    QString::fromUtf8(patients::kRelationSon),
                    QString::fromUtf8(patients::kRelationDaughter)};
    // textFieldDidChangeEditing and didSelectRow index valueAry_ directly at up to 3, so it must
    // hold four entries.
    if (valueAry_.size() != 4) valueAry_ = {QString(), QString(), QString(), QString()};
    if (tableView_) tableView_->reloadData();
}

ui::PickerView* RMyFamilyAddController::relationPicker() {
    // Created once; later calls return the same picker, and its panel is kept.
    if (relationPicker_) return relationPicker_;
    auto* picker = new ui::PickerView;
    picker->setDataSource(this);
    picker->setDelegate(this);
    picker->setAccessibleName(QString::fromUtf8(patients::kFamilyRelationTitle));
    relationPicker_ = picker;
    pickerPanel_ = new BottomPickerPanel(view(), picker, this);
    return picker;
}

// Ensures the panel exists first, so the background is there to return.
QWidget* RMyFamilyAddController::datePickerBgView() {
    relationPicker();
    return pickerPanel_ ? pickerPanel_->background() : nullptr;
}

bool RMyFamilyAddController::isPickerOpen() const { return pickerPanel_ && pickerPanel_->isOpen(); }

void RMyFamilyAddController::navigationRightButtonAction(QObject*) { clickSubmitButton(); }

// Example: with the name filled, phone "123" and the ID number empty, the missing-ID message wins;
// with the ID filled, the invalid-phone message comes before any check of the ID format.
QString RMyFamilyAddController::firstFailedCheck(const QString& name, const QString& idNumber, const QString& phone,
                                                 const QString& relationship) {
    // Emptiness first, not in row order; then the formats, the number before the card.
    if (name.isEmpty()) return QString::fromUtf8(patients::kMissingPatientName);
    if (idNumber.isEmpty()) return QString::fromUtf8(patients::kMissingIdNumber);
    if (phone.isEmpty()) return QString::fromUtf8(patients::kMissingPhone);
    if (relationship.isEmpty()) return QString::fromUtf8(patients::kMissingRelation);
    if (!StringRegular::validateMobile(phone)) return QString::fromUtf8(patients::kInvalidPhone);
    if (!StringRegular::validateIdentityCard(idNumber)) return QString::fromUtf8(patients::kInvalidIdNumber);
    return {};
}

void RMyFamilyAddController::clickSubmitButton() {
    // A second press while a save is running is ignored.
    if (isRequestRunning()) return;
    auto& hud = HudHelper::getInstance();
    // Checks the member strings; edits and the picker update them together with valueAry_.
    const QString failed = firstFailedCheck(patientName_, patientIDNumber_, patientPhoneNumber_, patientRelationship_);
    if (!failed.isEmpty()) {
        hud.showHudOnView(view(), failed, patients::kMessageSeconds);
        return;
    }
    if (!myFamilyInfo_) myFamilyInfo_ = backend::Object::objectWithClassName(QString::fromUtf8(keys::member::kClass));
    myFamilyInfo_->setObject(patientName_, QString::fromUtf8(keys::member::kPatientName));
    // Set on every save, so an edited record is stored against the user currently signed in.
    myFamilyInfo_->setObject(VARQAPPContext::sharedAppContext().currentUser(), QString::fromUtf8(keys::member::kUserObject));
    myFamilyInfo_->setObject(patientIDNumber_, QString::fromUtf8(keys::member::kPatientIDNumber));
    myFamilyInfo_->setObject(patientRelationship_, QString::fromUtf8(keys::member::kPatientRelationship));
    myFamilyInfo_->setObject(patientPhoneNumber_, QString::fromUtf8(keys::member::kPatientPhoneNumber));
    beginRequest();
    showHUD();
    // The callback may run after the screen is gone; the QPointer is then null and the callback
    // returns at once.
    QPointer<RMyFamilyAddController> self(this);
    // A failed save keeps the record: in add mode the next press saves the
    // same new record instead of making a second one.
    myFamilyInfo_->saveInBackground([self](bool succeeded, const backend::Error& error) {
        if (!self) return;
        // Ends the request before either outcome, so after a failure the next press is accepted
        // again.
        self->endRequest();
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            hud.showHudOnView(self->view(), error.localizedDescription, patients::kMessageSeconds);
            emit self->saveFinished(false);
            return;
        }
        hud.showHudOnView(self->view(), QString::fromUtf8(patients::kSaved), patients::kMessageSeconds);
        emit self->saveFinished(true);
        // Leaves the screen only on success; a failure keeps the form open with the error shown.
        if (auto* stack = self->navigationController()) stack->popViewController(true);
    });
}

void RMyFamilyAddController::endEditing() {
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
}

void RMyFamilyAddController::selectDate() {
    relationPicker();
    if (pickerPanel_) pickerPanel_->open();
}

void RMyFamilyAddController::cancelDataPicker() {
    if (pickerPanel_) pickerPanel_->close();
}

void RMyFamilyAddController::textFieldDidChangeEditing(ui::TextField& field) {
    // cellForRowAtIndexPath sets the tag to kTagBase plus the row, so this recovers rows 0 to 3;
    // any other tag is ignored.
    const int index = field.property("tag").toInt() - kTagBase;
    const QString text = field.text();
    switch (index) {
        case 0: patientName_ = text; break;
        case 1: patientPhoneNumber_ = text; break;
        case 2: patientIDNumber_ = text; break;
        case 3: patientRelationship_ = text; break;
        default: return;
    }
    // Stored here as well, so a reloaded or recycled row shows the typed text.
    valueAry_[index] = text;
}

int RMyFamilyAddController::numberOfRowsInSection(ui::TableView&, int) { return int(titleAry_.size()); }

ui::TableViewCell* RMyFamilyAddController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<RMyFamilyAddCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RMyFamilyAddCell::kReuseIdentifier)));
    if (!cell) cell = new RMyFamilyAddCell;
    const int row = indexPath.row;
    const QString title = titleAry_.value(row);
    cell->titleLabel()->setText(title);
    cell->titleLabel()->setAccessibleName(title);
    ui::TextField* field = cell->inputTextField();
    // Detached while the field is refilled and attached again last, so refilling it reaches no
    // handler bound to an earlier row.
    field->setDidChangeHandler({});
    field->setPlaceholder(placeholderAry_.value(row));
    field->setAccessibleName(title);
    field->setText(valueAry_.value(row));
    field->setProperty("tag", kTagBase + row);
    const bool relation = row == kRelationRow;
    // The identity card's last character may be an X, so its field takes
    // letters as well as digits.
    field->setKeyboardType(row == 1 ? ui::TextField::KeyboardType::NumberPad : ui::TextField::KeyboardType::Default);
    // The relationship comes from the picker only: its field takes no touches.
    field->setAttribute(Qt::WA_TransparentForMouseEvents, relation);
    // Without focus the field cannot be edited directly; didSelectRowAtIndexPath opens the picker
    // for this row instead.
    field->setFocusPolicy(relation ? Qt::NoFocus : Qt::StrongFocus);
    cell->arrowImageView()->setVisible(relation);
    // Reads as the title alone, or the title, a space and the current value.
    cell->setAccessibleName(field->text().isEmpty() ? title : title + QLatin1Char(' ') + field->text());
    QPointer<RMyFamilyAddController> self(this);
    // Captures a QPointer, so a cell that outlives the controller calls nothing.
    field->setDidChangeHandler([self](ui::TextField& changed) {
        if (self) self->textFieldDidChangeEditing(changed);
    });
    return cell;
}

int RMyFamilyAddController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

int RMyFamilyAddController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

void RMyFamilyAddController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    // Only the relationship row opens the picker; the other rows are edited through their fields.
    if (indexPath.row != kRelationRow) return;
    // Editing ends before the picker opens, so any field in progress loses focus first.
    endEditing();
    selectDate();
}

// Any scroll ends editing.
void RMyFamilyAddController::scrollViewDidScroll(ui::TableView&) { endEditing(); }

int RMyFamilyAddController::numberOfComponentsInPickerView(ui::PickerView&) { return 1; }

int RMyFamilyAddController::numberOfRowsInComponent(ui::PickerView&, int) { return int(relationAry_.size()); }

QString RMyFamilyAddController::titleForRow(ui::PickerView&, int row, int) { return relationAry_.value(row); }

void RMyFamilyAddController::didSelectRow(ui::PickerView&, int row, int) {
    // value() gives an empty QString for a row outside the list, as row 0 already does.
    patientRelationship_ = relationAry_.value(row);
    valueAry_[kRelationRow] = patientRelationship_;
    // Reloads so the relationship field, filled from valueAry_, shows the choice.
    if (tableView_) tableView_->reloadData();
}

void RMyFamilyAddController::keyboardWillShow(const ui::Notification& notification) {
    FormKeyboardAvoidance::keyboardWillShow(tableView_, ui::IndexPath::forRow(kRelationRow, 0), view(), notification);
}

void RMyFamilyAddController::keyboardWillHide(const ui::Notification& notification) {
    FormKeyboardAvoidance::keyboardWillHide(tableView_, notification);
}

}  // namespace mirvale
