/*
 * Runs the doctor's profile screen as a three-section table: head image and name; department,
 * hospital and level; then four texts. The working values live in descriptionAry_, which loadData
 * fills from the context's record and from any department a caller handed in. Selecting a row goes
 * through handleJump to an editor, and the editor's answer is written back by replaceSelectedData
 * before that row reloads. The head image goes through headImage_ instead and is uploaded and
 * saved at once. clickSubmitButton copies the rows onto a fresh object with the record's class and
 * id, and the shared record takes those keys only after a successful save.
 */
#include "account/RPersonalInfomationController.h"

#include <QUrl>

#include "account/AccountTexts.h"
#include "account/FormTable.h"
#include "account/RCheckStatusController.h"
#include "account/RInfoSelectListController.h"
#include "account/RPersonalInfomationCell.h"
#include "account/SignOutWatch.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/VARQAPPContext.h"
#include "ui/AlertController.h"
#include "ui/ContainerView.h"
#include "ui/ImagePickerController.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

RPersonalInfomationController::RPersonalInfomationController(QObject* parent) : VARQBaseViewController(parent) {}

RPersonalInfomationController::~RPersonalInfomationController() = default;

void RPersonalInfomationController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    addLeftBarButtonItem();
    // doctorInfo_ must be set before loadData, which reads it.
    doctorInfo_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    setTitle(QString::fromUtf8(account::kPersonalInfoTitle));
    // The data is loaded before the table is first built and shown, so the row counts, which come
    // from titleAry_, are never read from empty lists.
    loadData();
    tableView()->setParent(view());
    tableView()->show();
}

QString RPersonalInfomationController::keyAtIndexPath(ui::IndexPath indexPath) {
    using namespace keys::doctor;
    // Maps section and row to a record key, and nullptr pads the shorter sections. For example,
    // (section 1, row 2) gives kLevel. Padded cells are never reached, because isValidIndexPath
    // rejects them first.
    static const char* const rows[3][4] = {{kHeadImage, kName, nullptr, nullptr},
                                           {kInDepartment, kInHospital, kLevel, nullptr},
                                           {kDescription, kSpecialize, kEducation, kAchievement}};
    // Out-of-range paths return an empty key before the fixed array is indexed.
    if (!isValidIndexPath(indexPath)) return {};
    const char* key = rows[indexPath.section][indexPath.row];
    return key ? QString::fromUtf8(key) : QString();
}

bool RPersonalInfomationController::isValidIndexPath(ui::IndexPath indexPath) {
    // The section sizes 2, 3 and 4 must match both titleAry_ in loadData and the rows table in
    // keyAtIndexPath, so a row added to one must be added to all three.
    static constexpr int rowsInSection[3] = {2, 3, 4};
    return indexPath.section >= 0 && indexPath.section < 3 && indexPath.row >= 0 &&
           indexPath.row < rowsInSection[indexPath.section];
}

void RPersonalInfomationController::loadData() {
    using namespace account;
    const auto text = [](const char* s) { return QString::fromUtf8(s); };
    // The titles are rebuilt on every call, and their shape sets the shape of descriptionAry_
    // below.
    titleAry_ = {{text(kHeadImageRow), text(kNameRow)},
                 {text(kDepartmentRow), text(kHospitalRow), text(kLevelRow)},
                 {text(kDescriptionRow), text(kSpecializeRow), text(kEducationRow), text(kAchievementRow)}};
    descriptionAry_.clear();
    // Every row starts as an empty string, so a valid row never yields an undefined value.
    for (const QStringList& titles : titleAry_) descriptionAry_.append(QList<backend::Value>(titles.size(), QString()));
    // A caller's department first, so that the record's own wins.
    if (department_) descriptionAry_[1][0] = department_;
    // With no record, only the caller's department is left, if there was one.
    if (!doctorInfo_) return;
    for (int section = 0; section < descriptionAry_.size(); ++section) {
        for (int row = 0; row < descriptionAry_[section].size(); ++row) {
            // For example, section 2 row 3 reads kAchievement. Undefined and null values keep
            // whatever the row already holds, so a caller's department stays when the record has
            // none.
            const backend::Value value = doctorInfo_->objectForKey(keyAtIndexPath(ui::IndexPath::forRow(row, section)));
            if (!value.isUndefined() && !value.isNull()) descriptionAry_[section][row] = value;
        }
    }
}

backend::Value RPersonalInfomationController::valueAtIndexPath(ui::IndexPath indexPath) const {
    // The size check also covers the time before loadData has run, when the list is still empty;
    // in that case the result is "".
    if (!isValidIndexPath(indexPath) || indexPath.section >= descriptionAry_.size()) return QString();
    // A row past the end of its list also gives "".
    return descriptionAry_[indexPath.section].value(indexPath.row, QString());
}

void RPersonalInfomationController::replaceSelectedData(const backend::Value& value, ui::IndexPath indexPath) {
    if (!isValidIndexPath(indexPath) || indexPath.section >= descriptionAry_.size()) return;
    // Null and undefined become "", so readers of the row always see a string. For example, a
    // cleared department choice is stored as "".
    descriptionAry_[indexPath.section][indexPath.row] =
        value.isUndefined() || value.isNull() ? backend::Value(QString()) : value;
}

QString RPersonalInfomationController::getDescriptionAtIndexPath(ui::IndexPath indexPath) const {
    const backend::Value value = valueAtIndexPath(indexPath);
    // The department and hospital rows hold record objects, and both display the record's
    // keys::department::kName value. The level row, row 2, holds plain text.
    if (indexPath.section == 1 && indexPath.row < 2) {
        if (const backend::ObjectPtr record = value.toObject()) {
            const backend::Value name = record->objectForKey(QString::fromUtf8(keys::department::kName));
            return name.isUndefined() || name.isNull() ? QString() : name.toString();
        }
    }
    // Values that are not strings, such as the head row's file, display as empty text.
    return value.type() == backend::Value::Type::String ? value.toString() : QString();
}

// --- editors -----------------------------------------------------------------

void RPersonalInfomationController::handleJump(ui::IndexPath indexPath) {
    // Section 2 opens the multi-line editor, section 1 the selection list, (0,1) the name editor
    // and (0,0) the head-image sheet. Any other path does nothing.
    if (indexPath.section == 2) editMutableLinesAction(indexPath);
    else if (indexPath.section == 1) editInfoSelectAction(indexPath);
    else if (indexPath.section == 0 && indexPath.row == 1) editSingeLineAction(indexPath);
    else if (indexPath.section == 0 && indexPath.row == 0) editHeadImageAction();
}

template <class Editor>
void RPersonalInfomationController::pushTextEditor(Editor* editor, ui::IndexPath indexPath) {
    // The editor can outlive this screen, so the callback checks the QPointer and does nothing
    // once the screen is gone.
    QPointer<RPersonalInfomationController> self(this);
    editor->setContentBlock([self, indexPath](const QString& text) {
        if (!self) return;
        self->replaceSelectedData(text, indexPath);
        // Only the edited row reloads.
        self->tableView()->reloadRowsAtIndexPaths({indexPath});
    });
    // Without a navigation controller the editor can never be shown, so it is deleted here.
    if (auto* nav = navigationController()) nav->pushViewController(editor, true);
    else delete editor;
}

void RPersonalInfomationController::editSingeLineAction(ui::IndexPath indexPath) {
    auto* input = new RInputTextController;
    input->setTitle(QString::fromUtf8(account::kNameRow));
    input->setContent(getDescriptionAtIndexPath(indexPath));
    pushTextEditor(input, indexPath);
}

void RPersonalInfomationController::editMutableLinesAction(ui::IndexPath indexPath) {
    auto* input = new RPatientDescribeController;
    // value() gives an empty title for a row that does not exist.
    input->setTitle(titleAry_.value(indexPath.section).value(indexPath.row));
    input->setContent(getDescriptionAtIndexPath(indexPath));
    // Row 0, the description, is limited to 50 characters and shows a hint. The other three texts
    // are limited to 500.
    if (indexPath.row == 0) {
        input->setTotalCount(kDescriptionMaximum);
        input->setPlaceHolder(QString::fromUtf8(account::kDescriptionHint));
    } else {
        input->setTotalCount(kTextMaximum);
    }
    pushTextEditor(input, indexPath);
}

void RPersonalInfomationController::editInfoSelectAction(ui::IndexPath indexPath) {
    auto* list = new RInfoSelectListController;
    // The list type is the row plus one: "1" for department, "2" for hospital, "3" for level. The
    // current display text is preselected.
    list->setType(QString::number(indexPath.row + 1));
    list->setSelectString(getDescriptionAtIndexPath(indexPath));
    QPointer<RPersonalInfomationController> self(this);
    list->setContentBlock([self, indexPath](const RInfoSelectListController::Choice& choice) {
        if (!self) return;
        // The choice is either an object pointer or a string. A null object is passed on as an
        // empty Value, which replaceSelectedData stores as "". A string choice is stored as text.
        if (const auto* record = std::get_if<backend::ObjectPtr>(&choice))
            self->replaceSelectedData(*record ? backend::Value(*record) : backend::Value(), indexPath);
        else
            self->replaceSelectedData(std::get<QString>(choice), indexPath);
        self->tableView()->reloadRowsAtIndexPaths({indexPath});
    });
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
    else delete list;
}

// --- submit ------------------------------------------------------------------

void RPersonalInfomationController::clickSubmitButton() {
    // A second tap while a save is running is ignored.
    if (isRequestRunning()) return;
    const backend::ObjectPtr record = doctorInfo_;
    // A record without an objectId cannot be addressed by the service.
    if (!record || record->objectId().isEmpty()) {
        // Nobody's record: nothing can be saved, and saying so is all there is to do.
        HudHelper::getInstance().showHudOnWindow(QString::fromUtf8(account::kProfileSaveFailed), kMessageSeconds);
        emit submitFinished(false);
        return;
    }
    // The edits go out on a record of their own and reach the shared record
    // only once saved: a failed save leaves it as it was, and nothing else
    // waiting on it is sent along.
    const backend::ObjectPtr change =
        backend::Object::objectWithoutDataWithClassName(record->className(), record->objectId());
    // This helper takes the section first, the reverse of forRow's argument order.
    const auto text = [this](int section, int row) { return getDescriptionAtIndexPath(ui::IndexPath::forRow(row, section)); };
    using namespace keys::doctor;
    change->setObject(text(0, 1), QString::fromUtf8(kName));
    // Department and hospital are sent only when their row holds an object. A row holding ""
    // leaves the key unset, so the record keeps its current value.
    for (int row : {0, 1}) {
        if (const backend::ObjectPtr chosen = valueAtIndexPath(ui::IndexPath::forRow(row, 1)).toObject())
            change->setObject(chosen, keyAtIndexPath(ui::IndexPath::forRow(row, 1)));
    }
    // The level is always sent as text, even when it is empty.
    change->setObject(text(1, 2), QString::fromUtf8(kLevel));
    // All four texts are sent, including empty ones.
    for (int row = 0; row < 4; ++row) change->setObject(text(2, row), keyAtIndexPath(ui::IndexPath::forRow(row, 2)));

    // This is paired with endRequest in finishSubmit.
    beginRequest();
    QPointer<RPersonalInfomationController> self(this);
    // The watch is created before the save starts, and its cutShort() is read in the callback to
    // decide whether a failure message is shown.
    const SignOutWatch signOut;
    // record and change are captured by value, so the callback can apply the result without this
    // screen.
    change->saveInBackground([self, record, change, signOut](bool succeeded, const backend::Error&) {
        // The record and the local store follow the service even when the
        // screen has gone meanwhile.
        auto& context = VARQAPPContext::sharedAppContext();
        if (succeeded) {
            // Copies only the keys set on change, so an unset department or hospital never
            // overwrites the record.
            for (const QString& key : change->allKeys()) record->setObject(change->objectForKey(key), key);
            // The sync runs only while this record is still the context's current user.
            if (context.currentUserInformation() == record) context.syncUserInformationToDB();
        }
        // A failure the service's sign-out caused goes unsaid: the sign-in screen says why.
        ui::ProgressHud* message =
            succeeded || !signOut.cutShort()
                ? HudHelper::getInstance().showHudOnWindow(
                      QString::fromUtf8(succeeded ? account::kProfileSaved : account::kProfileSaveFailed), kMessageSeconds)
                : nullptr;
        // The saved profile leads on to another screen (after registration,
        // the approval status, whose texts it would cover in the middle).
        if (succeeded && message) message->setOffset(QPoint(0, HudHelper::kStateMessageOffset));
        // The screen's part runs only while the screen still exists.
        if (self) self->finishSubmit(succeeded, change);
    });
}

// endRequest comes first so that a retry after a failure is accepted. On success, completion mode
// pushes a status screen that cannot go back, and editing mode pops.
void RPersonalInfomationController::finishSubmit(bool succeeded, const backend::ObjectPtr&) {
    endRequest();
    if (succeeded) {
        if (auto* nav = navigationController()) {
            if (showTableHeader_) {
                auto* status = new RCheckStatusController;
                status->setCanNotGoBack(true);
                nav->pushViewController(status, true);
            } else {
                nav->popViewController(true);
            }
        }
    }
    // Emitted for both outcomes, after any navigation.
    emit submitFinished(succeeded);
}

void RPersonalInfomationController::clickSkipButton() {
    // Skipping returns to the root screen without saving.
    if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

// --- head image ----------------------------------------------------------------

void RPersonalInfomationController::editHeadImageAction() {
    // The sheet's chosen button index is passed on to actionSheet.
    headImage_.showSheet([this](ui::AlertController* sheet, int index) { actionSheet(sheet, index); });
}

void RPersonalInfomationController::actionSheet(ui::AlertController* sheet, int buttonIndex) {
    // openPicker acts on the button index, and its two callbacks route a picked image and a cancel
    // back to this screen.
    headImage_.openPicker(
        sheet, buttonIndex,
        [this](ui::ImagePickerController* picker, const ui::PickedImage& picked) {
            imagePickerController(picker, picked);
        },
        [this](ui::ImagePickerController* picker) { imagePickerControllerDidCancel(picker); });
}

void RPersonalInfomationController::imagePickerControllerDidCancel(ui::ImagePickerController* picker) {
    headImage_.pickerCancelled(picker);
}

void RPersonalInfomationController::imagePickerController(ui::ImagePickerController*, const ui::PickedImage& info) {
    const backend::ObjectPtr record = doctorInfo_;
    // The first callback captures only the record, so the store sync does not depend on the
    // screen. The second callback updates the screen.
    headImage_.upload(
        info, HeadImageUpload::Shape::UprightFitted, record,
        [record](const HeadImageUpload::Result& result) {
            // The local store follows the service even when the screen has
            // gone meanwhile.
            auto& context = VARQAPPContext::sharedAppContext();
            // The sync runs only on success and only while the record is still the current user.
            if (result.succeeded && context.currentUserInformation() == record) context.syncUserInformationToDB();
        },
        [this](const HeadImageUpload::Result& result) { finishHeadImage(result); });
}

void RPersonalInfomationController::finishHeadImage(const HeadImageUpload::Result& result) {
    if (result.succeeded) {
        // Stores the uploaded file at (0,0) so that later cell builds load its URL. The visible
        // cell is given the image directly.
        replaceSelectedData(result.file, {0, 0});
        if (tableView_) {
            // The cast yields null when no cell of this type is returned, and then nothing is set.
            if (auto* cell = qobject_cast<RPersonalInfomationCell*>(tableView_->cellForRowAtIndexPath({0, 0})))
                cell->portraitImageView()->setImage(result.image);
        }
    }
    emit headImageFinished(result.succeeded);
}

// --- views -----------------------------------------------------------------------

ui::TableView* RPersonalInfomationController::tableView() {
    // Built once and reused. The QPointer goes null if the table is destroyed, and the next call
    // then builds a new one.
    if (tableView_) return tableView_;
    auto* table = FormTable::make(this, Qt::white);
    // The header is added only if showTableHeader_ was set before the first call; setting it later
    // does not add one.
    if (showTableHeader_) table->setTableHeaderView(std::unique_ptr<QWidget>(tableHeaderView()));
    tableView_ = table;
    return table;
}

QWidget* RPersonalInfomationController::tableHeaderView() {
    if (tableHeaderView_) return tableHeaderView_;
    const int width = ui::Screen::logicalSize().width();
    auto* header = new ui::ContainerView;
    header->setBackgroundColor(palette::kFormGrey);
    header->setBackgroundRole(QPalette::Window);
    header->resize(width, kHeaderHeight);
    struct Line {
        const char* text;
        int size;
        QColor color;
    };
    const Line lines[] = {{account::kCompletionHeadline, 16, palette::kTextSlate},
                          {account::kCompletionSentence, 13, kSentenceColor},
                          {account::kCompletionHint, 13, palette::kLineGrey}};
    // Three 20-high lines are stacked from 25, giving tops 25, 45 and 65. The last line ends at
    // 85, inside the 105-high header.
    int top = kHeaderLineTop;
    for (const Line& line : lines) {
        auto* label = new ui::Label(QString::fromUtf8(line.text), header);
        label->setFontSize(line.size);
        label->setTextColor(line.color);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, top, width, kHeaderLineHeight);
        top += kHeaderLineHeight;
    }
    tableHeaderView_ = header;
    return header;
}

QWidget* RPersonalInfomationController::sectionFooterView() {
    if (sectionFooterView_) return sectionFooterView_;
    // The submit button moves into this footer. If the table deletes the footer, the button is
    // deleted with it, so both QPointers go null and get rebuilt.
    auto* footer = FormTable::footer(Qt::white, kSubmitFooterViewHeight);
    submitButton()->setParent(footer);
    sectionFooterView_ = footer;
    return footer;
}

ui::Button* RPersonalInfomationController::submitButton() {
    if (submitButton_) return submitButton_;
    const int width = ui::Screen::logicalSize().width();
    // The button is inset 15 on each side: on a 375-wide screen it sits at x 15 and is 345 wide.
    auto* button = account::makeFilledButton(QString::fromUtf8(account::kSubmitButton), QRect(15, 35, width - 30, 40));
    // this is the connection's context, so the connection ends with this screen.
    connect(button, &QAbstractButton::clicked, this, [this] { clickSubmitButton(); });
    submitButton_ = button;
    return button;
}

ui::Button* RPersonalInfomationController::skipButton() {
    if (skipButton_) return skipButton_;
    const int width = ui::Screen::logicalSize().width();
    // Centred and 120 wide: on a 375-wide screen, x is (375 − 120) / 2 = 127.
    auto* button = account::makeLinkButton(QString::fromUtf8(account::kSkipButton),
                                           QRect((width - 120) / 2, 125, 120, 30), palette::kBrandBlue);
    button->setBackgroundColor(Qt::white);
    connect(button, &QAbstractButton::clicked, this, [this] { clickSkipButton(); });
    skipButton_ = button;
    return button;
}

// --- table -------------------------------------------------------------------------

int RPersonalInfomationController::numberOfSectionsInTableView(ui::TableView&) { return int(titleAry_.size()); }

int RPersonalInfomationController::numberOfRowsInSection(ui::TableView&, int section) {
    return int(titleAry_.value(section).size());
}

int RPersonalInfomationController::heightForFooterInSection(ui::TableView&, int section) {
    // The last section's footer is 165 high to hold the submit button; the others are 10-high
    // gaps.
    return section == 2 ? kSubmitFooterHeight : kSectionGap;
}

std::unique_ptr<QWidget> RPersonalInfomationController::viewForFooterInSection(ui::TableView&, int section) {
    // The table owns the footer it is given; a later call builds a new one.
    if (section == 2) return std::unique_ptr<QWidget>(sectionFooterView());
    // A new gap view is made for every call, since the table takes ownership of it.
    auto gap = std::make_unique<ui::ContainerView>();
    gap->setBackgroundColor(palette::kFormGrey);
    gap->setBackgroundRole(QPalette::Window);
    gap->resize(ui::Screen::logicalSize().width(), kSectionGap);
    return gap;
}

int RPersonalInfomationController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // The head-image row is 65 high, and every other row is 45.
    return indexPath.section == 0 && indexPath.row == 0 ? kHeadRowHeight : kRowHeight;
}

ui::TableViewCell* RPersonalInfomationController::cellForRowAtIndexPath(ui::TableView& table,
                                                                        ui::IndexPath indexPath) {
    auto* cell = qobject_cast<RPersonalInfomationCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RPersonalInfomationCell::kReuseIdentifier)));
    // A reused cell keeps the previous row's state, so the image and label visibility and contents
    // are all reset below for every row.
    if (!cell) cell = new RPersonalInfomationCell;
    const QString title = titleAry_.value(indexPath.section).value(indexPath.row);
    cell->tipLabel()->setText(title);
    const bool headRow = indexPath.section == 0 && indexPath.row == 0;
    cell->portraitImageView()->setVisible(headRow);
    cell->contentLabel()->setVisible(!headRow);
    if (headRow) {
        cell->portraitImageView()->setAccessibleName(title);
        // A file with a URL is loaded from that URL. Otherwise the image is cleared, so a reused
        // cell does not show an earlier picture.
        if (const backend::FilePtr file = valueAtIndexPath(indexPath).toFile(); file && !file->url().isEmpty())
            cell->portraitImageView()->setImageWithURL(QUrl(file->url()));
        else
            cell->portraitImageView()->setImage(QImage());
        // Cleared so a reused cell's hidden label keeps no old text.
        cell->contentLabel()->clear();
        cell->setAccessibleName(title);
    } else {
        const QString text = getDescriptionAtIndexPath(indexPath);
        // One line in the row; the whole text for screen readers.
        cell->contentLabel()->setText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        cell->contentLabel()->setAccessibleName(text);
        // For example, title T and text X are read as "T X", and an empty text is read as just T.
        cell->setAccessibleName(text.isEmpty() ? title : title + QLatin1Char(' ') + text);
    }
    return cell;
}

void RPersonalInfomationController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // The row is deselected before the editor opens.
    table.deselectRowAtIndexPath(indexPath, true);
    handleJump(indexPath);
}

}  // namespace mirvale
