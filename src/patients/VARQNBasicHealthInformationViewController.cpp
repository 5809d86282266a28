/*
 * Shows and edits the signed-in user's basic health information: name, sex, birthday, marriage
 * state and medical history. The values are copied from the app context's current user record into
 * optional fields when the controller is built. A table shows them: gray strip rows 0 and 5, a
 * one-label title at row 6, a text view at kHistoryRow, and key/value rows 1–4. The right bar
 * button moves between reading and editing. While editing, tapping a row opens the name editor, an
 * action sheet or the bottom date picker, and each choice is written both to its field and to the
 * visible row. Submitting sends the fields through UserInformationSave and reports the outcome
 * with saveFinished; a record holding none of the four value keys gets an empty view whose button
 * starts editing.
 */
#include "patients/VARQNBasicHealthInformationViewController.h"

#include <QLocale>

#include "backend/Object.h"
#include "patients/BottomPickerPanel.h"
#include "patients/FormKeyboardAvoidance.h"
#include "patients/PatientsTexts.h"
#include "patients/VARQBasicHealthInformationTableViewCell.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/AlertController.h"
#include "ui/Animation.h"
#include "ui/DatePicker.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Window.h"
#include "widgets/UserInformationSave.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

// The record is read once here; edits go into the optional fields, and saving fetches the record
// from the app context again.
VARQNBasicHealthInformationViewController::VARQNBasicHealthInformationViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    setHidesBottomBarWhenPushed(true);
}

VARQNBasicHealthInformationViewController::~VARQNBasicHealthInformationViewController() = default;

// The empty view is built hidden and the table raised above it, so the table is what shows unless
// the record is empty. Callbacks hold a QPointer so they do nothing once the controller is gone.
void VARQNBasicHealthInformationViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kHealthTitle));
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kHealthEdit), std::nullopt);
    takeValuesFromRecord();

    auto* empty = new VARQEmptyView(view());
    QPointer<VARQNBasicHealthInformationViewController> self(this);
    empty->setLabel1Text(QString::fromUtf8(patients::kHealthEmpty1), QString::fromUtf8(patients::kHealthEmpty2),
                         QString::fromUtf8(patients::kHealthEmptyButton), QString::fromUtf8(patients::kEmptyImage),
                         [self] {
                             if (self) self->beginEditingFromEmpty();
                         });
    empty->hide();
    emptyView_ = empty;
    tableView()->raise();

    // Nothing of the four value fields stored: the invitation to add them.
    if (!holdsAnyValueField(userInformation_)) {
        emptyView_->show();
        emptyView_->raise();
        tableView()->hide();
        navigationItem()->setRightBarButtonItem(nullptr);
    }
}

// Only the presence of a key counts, not its type, and a null record counts as empty. The medical
// record is not among the keys, so a record holding only a history still gets the empty view.
bool VARQNBasicHealthInformationViewController::holdsAnyValueField(const backend::ObjectPtr& record) {
    if (!record) return false;
    for (const char* key : {keys::patient::kName, keys::patient::kSex, keys::patient::kBirthday, keys::patient::kIsMarried})
        if (record->containsKey(QString::fromUtf8(key))) return true;
    return false;
}

// Only string values are kept. A missing or non-string value becomes nullopt, which shows as "not
// filled" and is left out when saving.
void VARQNBasicHealthInformationViewController::takeValuesFromRecord() {
    const auto text = [this](const char* key) -> std::optional<QString> {
        const backend::Value value = userInformation_ ? userInformation_->objectForKey(QString::fromUtf8(key)) : backend::Value();
        if (value.type() != backend::Value::Type::String) return std::nullopt;
        return value.toString();
    };
    name_ = text(keys::patient::kName);
    sex_ = text(keys::patient::kSex);
    isMarried_ = text(keys::patient::kIsMarried);
    medicalRecord_ = text(keys::patient::kMedicalRecord);
    birthday_ = userInformation_ ? userInformation_->objectForKey(QString::fromUtf8(keys::patient::kBirthday)).toDate()
                                 : QDateTime();
}

// Built on the first call (from viewDidLoad) and cached; later calls return the same table.
ui::TableView* VARQNBasicHealthInformationViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kFormGrey);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
    return table;
}

// Calling datePicker() here makes sure the picker and its bottom panel exist before the panel is
// laid out on each pass.
void VARQNBasicHealthInformationViewController::viewWillLayoutSubviews() {
    VARQBaseViewController::viewWillLayoutSubviews();
    datePicker();
    if (pickerPanel_) pickerPanel_->layout();
}

// Built once. The current time of day is kept in pickerTime_ and joined to every chosen date, so a
// picker made at 14:30 turns a chosen day into that day at 14:30.
ui::DatePicker* VARQNBasicHealthInformationViewController::datePicker() {
    if (datePicker_) return datePicker_;
    auto* picker = new ui::DatePicker;
    picker->setLocale(QLocale(QStringLiteral("zh_Hans_CN")));
    // No limits and no preset: it stands on the moment it was made.
    const QDateTime now = QDateTime::currentDateTime();
    pickerTime_ = now.time();
    picker->setDate(now.date());
    picker->setAccessibleName(QString::fromUtf8(patients::kHealthBirthday));
    QPointer<VARQNBasicHealthInformationViewController> self(this);
    picker->setDateChangedHandler([self](ui::DatePicker&) {
        if (self) self->dataPickerChanged();
    });
    datePicker_ = picker;
    pickerPanel_ = new BottomPickerPanel(view(), picker, this);
    return picker;
}

// Forces the picker and panel into being so a background can be returned.
QWidget* VARQNBasicHealthInformationViewController::datePickerBgView() {
    datePicker();
    return pickerPanel_ ? pickerPanel_->background() : nullptr;
}

bool VARQNBasicHealthInformationViewController::isDatePickerOpen() const { return pickerPanel_ && pickerPanel_->isOpen(); }

// Gives an empty string when no history is held, so saving always writes the history key.
QString VARQNBasicHealthInformationViewController::medicalRecordText() const { return medicalRecord_.value_or(QString()); }

// The Submit button is set directly instead of through setEditing because the table was hidden and
// its cells are stale. isEditing_ is set before reloadData so the rebuilt cells come out in
// editing layout.
void VARQNBasicHealthInformationViewController::beginEditingFromEmpty() {
    if (emptyView_) emptyView_->hide();
    tableView()->show();
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kHealthSubmit), std::nullopt);
    isEditing_ = true;
    tableView()->reloadData();
}

// Only visible cells are changed here. Cells scrolled in later get the mode from isEditing_ in
// cellForRowAtIndexPath.
void VARQNBasicHealthInformationViewController::setEditing(bool editing, bool animated) {
    isEditing_ = editing;
    addRightBarButtonItemWithText(QString::fromUtf8(editing ? patients::kHealthSubmit : patients::kHealthEdit),
                                  std::nullopt);
    for (ui::TableViewCell* visible : tableView()->visibleCells()) {
        auto* cell = qobject_cast<HealthCell*>(visible);
        if (!cell) continue;
        if (cell->subStyle() == HealthCell::TwoLabels) {
            const QRect to = cell->valueFrame(editing);
            // Key/value rows slide the value label to the frame for the new mode and show the hint
            // button only while editing; the history text view becomes read-only outside editing.
            if (animated) ui::Animation::animateFrame(cell->valueLabel(), to, ui::seconds(kModeSeconds));
            else cell->valueLabel()->setGeometry(to);
            cell->hintButton()->setVisible(editing);
        } else if (cell->subStyle() == HealthCell::TextViewStyle) {
            cell->textView()->setReadOnly(!editing);
        }
    }
}

// Taps are ignored while a save runs. The first tap enters editing. The second clears focus,
// leaves editing and saves; a failed save puts the screen back into editing.
void VARQNBasicHealthInformationViewController::navigationRightButtonAction(QObject*) {
    if (isRequestRunning()) return;
    if (!isEditing_) {
        setEditing(true, true);
        return;
    }
    endEditing();
    setEditing(false, true);
    saveBasicHealthInformation();
}

// Without a current record, no request is made: a message is shown, editing is restored and
// saveFinished(false) is emitted.
void VARQNBasicHealthInformationViewController::saveBasicHealthInformation() {
    auto& hud = HudHelper::getInstance();
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    if (!record) {
        // Nobody's record to write into: say so and let the values stay.
        hud.showHudOnView(view(), QString::fromUtf8(patients::kSaveFailed), patients::kMessageSeconds);
        setEditing(true, false);
        emit saveFinished(false);
        return;
    }
    UserInformationSave::Changes changes;
    const auto write = [&](const char* key, const backend::Value& value) {
        changes.append({QString::fromUtf8(key), value});
    };
    // A field with no value (never stored, never chosen) is left out.
    if (name_) write(keys::patient::kName, *name_);
    if (sex_) write(keys::patient::kSex, *sex_);
    if (birthday_.isValid()) write(keys::patient::kBirthday, birthday_);
    if (isMarried_) write(keys::patient::kIsMarried, *isMarried_);
    // The history is written even when empty, unlike the four value fields.
    write(keys::patient::kMedicalRecord, medicalRecordText());

    // beginRequest blocks the right button and row taps until endRequest runs in the callback. If
    // the controller is gone by then, the callback returns at once.
    beginRequest();
    showHUD();
    QPointer<VARQNBasicHealthInformationViewController> self(this);
    UserInformationSave::save(record, changes, [self](bool succeeded, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            hud.showHudOnView(self->view(), error.localizedDescription, patients::kMessageSeconds);
            // The values stay on the screen, ready to be sent again.
            self->setEditing(true, false);
            emit self->saveFinished(false);
            return;
        }
        hud.showHudOnView(self->view(), QString::fromUtf8(patients::kSaved), patients::kMessageSeconds);
        emit self->saveFinished(true);
    });
}

// Updates row 3 at once, using the same day format as valueText.
void VARQNBasicHealthInformationViewController::dataPickerChanged() {
    if (!datePicker_) return;
    birthday_ = QDateTime(datePicker_->date(), pickerTime_);
    setRowValue(3, birthday_.toString(QString::fromUtf8(patients::kDayFormat)));
}

void VARQNBasicHealthInformationViewController::cancelDataPicker() {
    if (pickerPanel_) pickerPanel_->close();
}

void VARQNBasicHealthInformationViewController::selectDate() {
    datePicker();
    if (pickerPanel_) pickerPanel_->open();
}

// Gender and marriage share one sheet builder; the flag picks the choices, the field and the row.
void VARQNBasicHealthInformationViewController::selectGender() { showSheet(true); }

void VARQNBasicHealthInformationViewController::selectMarriage() { showSheet(false); }

// Each action stores the shown label text itself as the value: sex into row 2, marriage state into
// row 4. The sheet is kept in genderSheet_ or marriageSheet_ by kind.
void VARQNBasicHealthInformationViewController::showSheet(bool gender) {
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setButtonLook(ui::AlertButtonLook{});
    const QList<const char*> choices = gender ? QList<const char*>{patients::kMale, patients::kFemale, patients::kSecret}
                                              : QList<const char*>{patients::kMarried, patients::kUnmarried, patients::kSecret};
    QPointer<VARQNBasicHealthInformationViewController> self(this);
    for (const char* choice : choices) {
        const QString text = QString::fromUtf8(choice);
        sheet->addAction(text, ui::AlertAction::Style::Default, [self, gender, text] {
            if (!self) return;
            if (gender) {
                self->sex_ = text;
                self->setRowValue(2, text);
            } else {
                self->isMarried_ = text;
                self->setRowValue(4, text);
            }
        });
    }
    if (gender) genderSheet_ = sheet;
    else marriageSheet_ = sheet;
    sheet->show(true);
}

// Changes nothing when the row is not on screen. The field already holds the value, and valueText
// shows it when the cell is next built. The cell's accessible name joins the key and the value
// with a space.
void VARQNBasicHealthInformationViewController::setRowValue(int row, const QString& text) {
    if (auto* cell = qobject_cast<HealthCell*>(tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)))) {
        cell->valueLabel()->setText(text);
        cell->valueLabel()->setAccessibleName(text);
        cell->setAccessibleName(cell->keyLabel()->text() + QLatin1Char(' ') + text);
    }
}

// Called by the name editor pushed from row 1; the new name goes to name_ and row 1.
void VARQNBasicHealthInformationViewController::didFinishEditWhitNickname(const QString& nickname) {
    name_ = nickname;
    setRowValue(1, nickname);
}

// Clearing the focused widget ends any text entry, so the keyboard goes away before pickers,
// sheets or saving.
void VARQNBasicHealthInformationViewController::endEditing() {
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
}

// Covers only the key/value rows 1–4; any other row gives an empty string.
QString VARQNBasicHealthInformationViewController::valueText(int row) const {
    const QString notFilled = QString::fromUtf8(patients::kNotFilled);
    switch (row) {
        case 1: return name_.value_or(notFilled);
        case 2: return sex_.value_or(notFilled);
        case 3: return birthday_.isValid() ? birthday_.toString(QString::fromUtf8(patients::kDayFormat)) : notFilled;
        case 4: return isMarried_.value_or(notFilled);
        default: return {};
    }
}

// Rows 0 and 5 (strips) and 6 (the title) never highlight.
bool VARQNBasicHealthInformationViewController::shouldHighlightRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    return indexPath.row != 0 && indexPath.row != 5 && indexPath.row != 6;
}

// The row is always deselected, but only acts while editing with no save running. For row 1 the
// editor is deleted when there is no navigation controller to push it onto.
void VARQNBasicHealthInformationViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (!isEditing_ || isRequestRunning()) return;
    endEditing();
    switch (indexPath.row) {
        case 1: {
            auto* editor = new VARQBasicHealthInfoNameViewController;
            editor->setValue(valueText(1));
            editor->setDelegate(this);
            if (auto* stack = navigationController()) stack->pushViewController(editor, true);
            else delete editor;
            break;
        }
        case 2: selectGender(); break;
        case 3: selectDate(); break;
        case 4: selectMarriage(); break;
        default: break;
    }
}

// Strips are 20 high, the history text view 110, and every other row 45.
int VARQNBasicHealthInformationViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    switch (indexPath.row) {
        case 0:
        case 5: return 20;
        case kHistoryRow: return 110;
        default: return 45;
    }
}

int VARQNBasicHealthInformationViewController::numberOfRowsInSection(ui::TableView&, int) { return kRowCount; }

// Cells are reused per style, so every property a row depends on is set again each time.
ui::TableViewCell* VARQNBasicHealthInformationViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   ui::IndexPath indexPath) {
    const int row = indexPath.row;
    const int style = row == 0 || row == 5 ? HealthCell::GrayStrip
                      : row == 6           ? HealthCell::OneLabel
                      : row == kHistoryRow ? HealthCell::TextViewStyle
                                           : HealthCell::TwoLabels;
    auto* cell = qobject_cast<HealthCell*>(table.dequeueReusableCell(HealthCell::reuseIdentifierFor(style)));
    if (!cell) cell = new HealthCell(style);
    // Indexed by row and read only for key/value rows 1–4 and title row 6; strip and text-view
    // rows return before reaching it.
    static const char* const titles[] = {nullptr, patients::kHealthName, patients::kHealthSex, patients::kHealthBirthday,
                                         patients::kHealthMarried, nullptr, patients::kHealthHistory, nullptr};
    if (style == HealthCell::GrayStrip) {
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setAccessibleName(QString());
        return cell;
    }
    if (style == HealthCell::TextViewStyle) {
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        PlaceholderTextView* text = cell->textView();
        // The change handler is cleared before setText, so loading the stored text does not run a
        // handler left from an earlier use of the cell. The new handler copies each edit into
        // medicalRecord_.
        text->setDidChangeHandler({});
        text->setPlaceholder(QString::fromUtf8(patients::kHistoryPlaceholder));
        text->setText(medicalRecordText());
        text->setReadOnly(!isEditing_);
        text->setAccessibleName(QString::fromUtf8(patients::kHealthHistory));
        QPointer<VARQNBasicHealthInformationViewController> self(this);
        text->setDidChangeHandler([self](ui::TextView& changed) {
            if (self) self->medicalRecord_ = changed.text();
        });
        cell->setAccessibleName(QString::fromUtf8(patients::kHealthHistory));
        return cell;
    }
    const QString title = QString::fromUtf8(titles[row]);
    cell->keyLabel()->setText(title);
    cell->keyLabel()->setAccessibleName(title);
    if (style == HealthCell::TwoLabels) {
        const QString value = valueText(row);
        cell->valueLabel()->setText(value);
        cell->valueLabel()->setAccessibleName(value);
        cell->valueLabel()->setGeometry(cell->valueFrame(isEditing_));
        cell->hintButton()->setVisible(isEditing_);
        cell->setAccessibleName(title + QLatin1Char(' ') + value);
    } else {
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setAccessibleName(title);
    }
    return cell;
}

// Any scroll ends text entry and dismisses the keyboard.
void VARQNBasicHealthInformationViewController::scrollViewDidScroll(ui::TableView&) { endEditing(); }

// The keyboard handling keeps the history row visible while its text view is being edited.
void VARQNBasicHealthInformationViewController::keyboardWillShow(const ui::Notification& notification) {
    FormKeyboardAvoidance::keyboardWillShow(tableView_, ui::IndexPath::forRow(kHistoryRow, 0), view(), notification);
}

void VARQNBasicHealthInformationViewController::keyboardWillHide(const ui::Notification& notification) {
    FormKeyboardAvoidance::keyboardWillHide(tableView_, notification);
}

}  // namespace mirvale
