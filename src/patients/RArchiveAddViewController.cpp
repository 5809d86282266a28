/*
 * Collects a new record for a family member — title, department, photos and remark — and saves it
 * as a backend object. Fixed rows each open an editor whose callback writes one field and reloads
 * only that row. The photos row opens an action sheet leading to the camera or the album picker.
 * Each photo is encoded off the GUI thread and uploaded, then holdPhoto appends it to three
 * index-aligned lists (full images, thumbnails, stored files) that the grid row paints and
 * clickDeleteImage trims together. Album picks upload one after another while storing_ blocks
 * further picks. The footer's save button runs clickAddButton, which validates the fields, needs
 * member_ and userInfo_ set beforehand, builds the record and pops the form once saved.
 */
#include "patients/RArchiveAddViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

#include "account/SignOutWatch.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "records/RecordKeys.h"
#include "shell/BackgroundWork.h"
#include "shell/HudHelper.h"
#include "shell/ImageAdditional.h"
#include "shell/Palette.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQAPPContext.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MultiImagePickerController.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace mirvale {

RArchiveAddViewController::RArchiveAddViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

RArchiveAddViewController::~RArchiveAddViewController() {
    // A picker still on show would report to a form that is gone.
    if (photoAlbumPicker_) photoAlbumPicker_->deleteLater();
    if (cameraPicker_) cameraPicker_->deleteLater();
    // A store cut short by the form going away leaves no spinner over the window.
    if (storing_) HudHelper::getInstance().hideHudInWindow();
}

void RArchiveAddViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // The table is created parentless by tableView() and only here moved under the view, so it
    // cannot show before the view exists.
    tableView()->setParent(view());
    tableView()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(patients::kNewRecordTitle));
    // Starting empty keeps the three photo lists the same length, which removal and painting rely
    // on.
    imageArray_.clear();
    imageFileArray_.clear();
    thumbnails_.clear();
}

void RArchiveAddViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // The table always fills the whole view, also after rotation or a size change.
    tableView()->setGeometry(view()->rect());
}

QString RArchiveAddViewController::departmentName(const backend::ObjectPtr& department) {
    // A form with no department yet shows and saves an empty name.
    return department ? department->objectForKey(QString::fromUtf8(keys::department::kName)).toString() : QString();
}

QString RArchiveAddViewController::cellIdentifier(ui::IndexPath indexPath) {
    // Section and row are simply joined, so section 0 row 3 becomes "03"; each field row thus has
    // its own reuse pool.
    return QStringLiteral("%1%2").arg(indexPath.section).arg(indexPath.row);
}

QRect RArchiveAddViewController::photoFrame(int index, int screenWidth) {
    // The room left over by five photos, shared by the four gaps between them.
    const int spacing = static_cast<int>((screenWidth - 2 * kInset - kPhotosPerLine * kPhotoSize) * 0.25);
    const int column = index % kPhotosPerLine;
    const int line = index / kPhotosPerLine;
    return QRect(kInset + (spacing + kPhotoSize) * column, kPhotoTop + kRowHeight * line, kPhotoSize, kPhotoSize);
}

int RArchiveAddViewController::photoGridHeight(int count) {
    if (count <= 0) return 0;
    // One to five photos need one grid line, six to ten need two, and none hides the grid row.
    return count <= kPhotosPerLine ? kRowHeight : 2 * kRowHeight;
}

// ---------------------------------------------------------------------------
// Photos

void RArchiveAddViewController::clickDeleteImage(int tag) {
    // Remove buttons carry kRemoveButtonTag plus the photo's index, so subtracting gives the index
    // back; anything out of range is ignored.
    const int index = tag - kRemoveButtonTag;
    if (index < 0 || index >= imageArray_.size()) return;
    // The stored file stays in the service; only the form lets go of it.
    imageArray_.removeAt(index);
    // All three lists lose the same index, so image, thumbnail and file stay paired.
    thumbnails_.removeAt(index);
    imageFileArray_.removeAt(index);
    tableView()->reloadData();
}

void RArchiveAddViewController::cameraButtonAction() {
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setButtonLook(ui::AlertButtonLook{});
    QPointer<RArchiveAddViewController> self(this);
    QPointer<ui::AlertController> shown(sheet);
    // Each button gets its own closure carrying its index; the sheet is held weakly, so a closed
    // sheet arrives as null and is ignored.
    const auto action = [self, shown](int index) {
        return [self, shown, index] {
            if (self) self->actionSheetClickedButtonAtIndex(shown, index);
        };
    };
    // The indices are reset for every sheet, so they always match the order the actions are added
    // below.
    cameraButtonIndex_ = 0;
    photoAlbumButtonIndex_ = 1;
    cancelButtonIndex_ = 2;
    sheet->addAction(QString::fromUtf8(patients::kTakePhoto), ui::AlertAction::Style::Default, action(cameraButtonIndex_));
    sheet->addAction(QString::fromUtf8(patients::kPickFromAlbum), ui::AlertAction::Style::Default,
                     action(photoAlbumButtonIndex_));
    sheet->addAction(QString::fromUtf8(patients::kCancel), ui::AlertAction::Style::Cancel, action(cancelButtonIndex_));
    // Remembering the latest sheet lets actionSheetClickedButtonAtIndex ignore taps from any older
    // sheet.
    cameraActionSheet_ = sheet;
    sheet->show(true);
}

void RArchiveAddViewController::actionSheetClickedButtonAtIndex(ui::AlertController* sheet, int index) {
    // Only this form's last sheet counts, and its cancel button does nothing.
    if (!sheet || sheet != cameraActionSheet_ || index == cancelButtonIndex_) return;
    if (index == cameraButtonIndex_) showCamera();
    else if (index == photoAlbumButtonIndex_) showPhotoAlbum();
}

void RArchiveAddViewController::showNoCameraAlert() {
    auto* alert = new ui::AlertController(QString::fromUtf8(patients::kNoCamera), QString());
    alert->addAction(QString::fromUtf8(patients::kConfirm), ui::AlertAction::Style::Default);
    alert->show(true);
}

void RArchiveAddViewController::showCamera() {
    using Picker = ui::ImagePickerController;
    // No camera, or access restricted or denied, shows the same alert; an undecided permission
    // still goes on to the picker.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) return showNoCameraAlert();
    const auto status = Picker::cameraAuthorizationStatus();
    if (status == Picker::AuthorizationStatus::Restricted || status == Picker::AuthorizationStatus::Denied)
        return showNoCameraAlert();
    // Ten photos fill the grid: the camera would only take an eleventh.
    if (imageArray_.size() >= kMaxPhotos) return;
    auto* picker = new Picker(Picker::SourceType::Camera);
    QPointer<RArchiveAddViewController> self(this);
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& image) {
        if (self) self->didFinishPickingCameraImage(image);
    });
    picker->setDidCancelHandler([self] {
        if (self) self->imagePickerControllerDidCancel();
    });
    // Kept so the destructor can dispose of a picker still open when the form goes.
    cameraPicker_ = picker;
    picker->presentOver(view());
}

void RArchiveAddViewController::showPhotoAlbum() {
    // With ten photos held the picker opens with nothing left to choose.
    auto* picker = new ui::MultiImagePickerController(std::max(0, kMaxPhotos - static_cast<int>(imageArray_.size())));
    QPointer<RArchiveAddViewController> self(this);
    picker->setDidFinishPickingHandler([self](const std::vector<ui::PickedImage>& images) {
        if (self) self->didFinishPickingImages(images);
    });
    picker->setDidCancelHandler([self] {
        if (self) self->imagePickerControllerDidCancel();
    });
    photoAlbumPicker_ = picker;
    picker->presentOver(view());
}

// Cancelling keeps every photo already held and stores nothing.
void RArchiveAddViewController::imagePickerControllerDidCancel() {}

RArchiveAddViewController::Encoded RArchiveAddViewController::encode(const ui::PickedImage& picked,
                                                                     int thumbnailPixels) {
    Encoded encoded;
    // The photo is turned upright first, so the PNG, the thumbnail and the held image all share
    // one orientation.
    encoded.upright = ImageAdditional::fixOrientation(picked.image, picked.orientation);
    encoded.png = ui::Image::pngData(encoded.upright);
    // The grid paints a small copy, not the full photo, on every repaint.
    encoded.thumbnail = encoded.upright.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
    return encoded;
}

void RArchiveAddViewController::storeImage(const ui::PickedImage& picked, Stored done) {
    // Thumbnails are sized in device pixels so they stay sharp; without a view a ratio of 2.0 is
    // assumed.
    const int thumbnailPixels = static_cast<int>(kPhotoSize * (view() ? view()->devicePixelRatioF() : 2.0));
    // Redrawing and encoding a full-size photo takes long: never on the GUI
    // thread. What follows runs on it, and not at all once the form is gone;
    // whether the form is still there is asked on the GUI thread, where it is
    // destroyed.
    QPointer<RArchiveAddViewController> self(this);
    BackgroundWork::run([picked, thumbnailPixels] { return encode(picked, thumbnailPixels); },
                        [self, done = std::move(done)](const Encoded& encoded) {
                            if (!self) return;
                            // A photo that could not be encoded is reported as failed without any
                            // upload.
                            if (encoded.png.isEmpty()) return done(false, encoded, nullptr);
                            const backend::FilePtr file = backend::File::fileWithName(
                                QString::fromUtf8(patients::kPhotoFileName), encoded.png);
                            // The stored file reaches done together with the encoded images, so
                            // the caller holds both only once the upload has answered.
                            file->saveInBackground([done, encoded, file](bool succeeded, const backend::Error&) {
                                done(succeeded, encoded, file);
                            });
                        });
}

void RArchiveAddViewController::holdPhoto(const Encoded& encoded, const backend::FilePtr& file) {
    // Never an eleventh, whatever source it came from.
    if (imageArray_.size() >= kMaxPhotos) return;
    imageArray_.append(encoded.upright);
    thumbnails_.append(encoded.thumbnail);
    imageFileArray_.append(file);
}

void RArchiveAddViewController::didFinishPickingImages(const std::vector<ui::PickedImage>& images) {
    // A second album result while photos are still uploading is dropped entirely.
    if (storing_ || images.empty()) return;
    pendingImages_ = QList<ui::PickedImage>(images.begin(), images.end());
    // The picker offers only the room left; whatever comes beyond it is not stored.
    const qsizetype room = std::max<qsizetype>(0, kMaxPhotos - imageArray_.size());
    // With eight photos held and four picked, room is 2 and only the first two are kept.
    if (pendingImages_.size() > room) pendingImages_.resize(room);
    if (pendingImages_.isEmpty()) return;
    // pendingCount_ fixes the total shown in the counter while pendingImages_ shrinks.
    pendingCount_ = static_cast<int>(pendingImages_.size());
    storing_ = true;
    storeNextPickedImage();
}

void RArchiveAddViewController::storeNextPickedImage() {
    // done counts the photos already taken from the queue: with three picked, successive calls see
    // 0, 1, 2 and finally 3 when the queue is empty.
    const int done = pendingCount_ - static_cast<int>(pendingImages_.size());
    // An empty queue ends the run, whether every photo was taken or a sign-out cleared the rest.
    if (pendingImages_.isEmpty()) {
        storing_ = false;
        // The grid is repainted once for the whole batch, not per photo.
        tableView()->reloadData();
        emit photosStored();
        return;
    }
    const ui::PickedImage next = pendingImages_.takeFirst();
    // The overlay covers the window, and so every control, while the photo is stored.
    HudHelper::getInstance().showHudOnWindow(
        QString::fromUtf8(patients::kUploadingCounter).arg(done + 1).arg(pendingCount_), QImage(), true, 0);
    emit photoStoreStarted(done + 1, pendingCount_);
    QPointer<RArchiveAddViewController> self(this);
    const int index = done + 1;
    // Created before the upload so the result can tell whether a sign-out happened while it was
    // out.
    const SignOutWatch signOut;
    storeImage(next, [self, index, signOut](bool succeeded, const Encoded& encoded, const backend::FilePtr& file) {
        if (!self) return;
        auto& hud = HudHelper::getInstance();
        if (succeeded) {
            hud.hideHudInWindow();
            self->holdPhoto(encoded, file);
        } else if (signOut.cutShort()) {
            // The service signed the doctor out: the photos left would fail
            // alike, each with its overlay over the sign-in screen.
            self->pendingImages_.clear();
        } else {
            // Only this photo is dropped; the next one's overlay replaces the message.
            hud.showHudOnWindow(QString::fromUtf8(patients::kUploadFailed), kMessageSeconds);
        }
        emit self->photoStoreEnded(index, succeeded);
        // Moves to the next photo whatever the outcome, so one failure does not stop the batch.
        self->storeNextPickedImage();
    });
}

void RArchiveAddViewController::didFinishPickingCameraImage(const ui::PickedImage& image) {
    // Ignored while an album batch is uploading or when ten photos are already held.
    if (storing_ || imageArray_.size() >= kMaxPhotos) return;
    storing_ = true;
    HudHelper::getInstance().showHudOnWindow(QString::fromUtf8(patients::kUploading), QImage(), true, 0);
    emit photoStoreStarted(1, 1);
    QPointer<RArchiveAddViewController> self(this);
    const SignOutWatch signOut;
    storeImage(image, [self, signOut](bool succeeded, const Encoded& encoded, const backend::FilePtr& file) {
        if (!self) return;
        // Cleared before anything else so a new pick is possible again whatever the result.
        self->storing_ = false;
        auto& hud = HudHelper::getInstance();
        if (succeeded) {
            hud.hideHudInWindow();
            self->holdPhoto(encoded, file);
            self->tableView()->reloadData();
        } else if (!signOut.cutShort()) {
            hud.showHudOnWindow(QString::fromUtf8(patients::kUploadFailed), kMessageSeconds);
        }
        emit self->photoStoreEnded(1, succeeded);
        // photosStored fires for a single camera photo too, so listeners see one end signal per
        // run.
        emit self->photosStored();
    });
}

// ---------------------------------------------------------------------------
// Fields and saving

void RArchiveAddViewController::openTitleEditor() {
    auto* editor = new RInputTextController;
    editor->setTitle(QString::fromUtf8(patients::kTitleRow));
    // The editor opens with the current title, so an edit starts from what was typed before.
    editor->setContent(titleString_);
    editor->setTotalCount(kTitleMaxLength);
    QPointer<RArchiveAddViewController> self(this);
    editor->setContentBlock([self](const QString& text) {
        if (!self) return;
        self->titleString_ = text;
        // Only the title row is reloaded; the photos and other fields stay as they are.
        self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath::forRow(TitleRow, 0)});
    });
    // Without a navigation stack the editor cannot be shown and is deleted rather than left
    // behind.
    if (auto* stack = navigationController()) stack->pushViewController(editor, true);
    else delete editor;
}

void RArchiveAddViewController::openDepartmentEditor() {
    QPointer<RArchiveAddViewController> self(this);
    openDepartmentList(navigationController(), departmentName(department_), [self](const backend::ObjectPtr& department) {
        // A null choice leaves the department chosen before in place.
        if (!self || !department) return;
        self->department_ = department;
        self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath::forRow(DepartmentRow, 0)});
    });
}

void RArchiveAddViewController::openRemarkEditor() {
    auto* editor = new RPatientDescribeController;
    editor->setTitle(QString::fromUtf8(patients::kRemarkTitle));
    editor->setContent(content_);
    editor->setTotalCount(kRemarkMaxLength);
    QPointer<RArchiveAddViewController> self(this);
    editor->setContentBlock([self](const QString& text) {
        if (!self) return;
        self->content_ = text;
        self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath::forRow(RemarkRow, 0)});
    });
    if (auto* stack = navigationController()) stack->pushViewController(editor, true);
    else delete editor;
}

QString RArchiveAddViewController::firstFailedCheck() const {
    // Checks run in this order and only the first failure is shown: empty title, too long title,
    // no department, empty remark; photos are optional.
    if (titleString_.isEmpty()) return QString::fromUtf8(patients::kEnterTitle);
    if (titleString_.size() > kTitleMaxLength) return QString::fromUtf8(patients::kTitleTooLong);
    if (!department_) return QString::fromUtf8(patients::kChooseDepartment);
    if (content_.isEmpty()) return QString::fromUtf8(patients::kEnterRemark);
    return {};
}

void RArchiveAddViewController::clickAddButton() {
    // One record per press: a press while the save is out, or after it has
    // succeeded and the form is closing, writes nothing more.
    if (isRequestRunning()) return;
    auto& hud = HudHelper::getInstance();
    if (const QString failure = firstFailedCheck(); !failure.isEmpty()) {
        hud.showHudOnView(view(), failure, kMessageSeconds);
        return;
    }
    const backend::ObjectPtr doctor = VARQAPPContext::sharedAppContext().currentUserInformation();
    // A record must belong to a member: one without would show in no archive.
    if (!member_ || !userInfo_ || !doctor) {
        hud.showHudOnView(view(), QString::fromUtf8(patients::kSaveFailed), kMessageSeconds);
        return;
    }
    using namespace keys::document;
    const auto record = backend::Object::objectWithClassName(QString::fromUtf8(kClass));
    // The record's kType field receives the title the doctor typed.
    record->setObject(titleString_, QString::fromUtf8(kType));
    record->setObject(member_, QString::fromUtf8(kPatient));
    record->setObject(departmentName(department_), QString::fromUtf8(kDepartment));
    // The files field is written only when at least one photo was uploaded, so a record without
    // photos has no empty list.
    if (!imageFileArray_.isEmpty()) {
        backend::ValueList files;
        for (const backend::FilePtr& file : imageFileArray_) files.append(file);
        record->setObject(files, QString::fromUtf8(kFiles));
    }
    record->setObject(content_, QString::fromUtf8(kDescriptionRemark));
    record->setObject(userInfo_, QString::fromUtf8(kOwner));
    record->setObject(doctor, QString::fromUtf8(kDoctor));

    beginRequest();
    // A blocking overlay with no text covers the view until the save answers.
    hud.showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RArchiveAddViewController> self(this);
    record->saveInBackground([self](bool succeeded, const backend::Error&) {
        // Gone back meanwhile: the record is saved all the same, and nobody is told.
        if (!self) return;
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            // Only a failed save releases the request, so the doctor can correct and press again.
            self->endRequest();
            hud.showHudOnView(self->view(), QString::fromUtf8(patients::kSaveFailed), kMessageSeconds);
            emit self->saveEnded(false);
            return;
        }
        // finishBlock_ runs before the form closes, telling its owner a record was added.
        if (self->finishBlock_) self->finishBlock_(true);
        hud.showHudOnView(
            self->view(), QString::fromUtf8(patients::kSaved), QImage(), false,
            [self] {
                // The form pops only once the saved message has shown for its time, and only if it
                // still has a navigation stack.
                if (self && self->navigationController()) self->navigationController()->popViewController(true);
            },
            kMessageSeconds);
        emit self->saveEnded(true);
    });
}

// ---------------------------------------------------------------------------
// The table

int RArchiveAddViewController::numberOfRowsInSection(ui::TableView&, int) { return RowCount; }

int RArchiveAddViewController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

int RArchiveAddViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    switch (indexPath.row) {
    case TitleRow:
    case DepartmentRow: return kFieldRowHeight;
    // The grid row grows with the photo count: zero height with no photos.
    case PhotoGridRow: return photoGridHeight(static_cast<int>(imageArray_.size()));
    // Every row not named above uses kRowHeight.
    default: return kRowHeight;
    }
}

ui::TableViewCell* RArchiveAddViewController::photoGridCell(ui::TableView& table) {
    const QString identifier = cellIdentifier(ui::IndexPath::forRow(PhotoGridRow, 0));
    ui::TableViewCell* cell = table.dequeueReusableCell(identifier);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Value1, identifier);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    // A reused cell still holds the photos of its last use (beside the cell's own image view).
    qDeleteAll(cell->contentView()->findChildren<ui::ImageView*>(QString::fromUtf8(kPhotoViewName),
                                                                 Qt::FindDirectChildrenOnly));
    // Photo frames are computed from the screen's logical width, not the cell's, matching
    // photoFrame's spacing.
    const int width = ui::Screen::logicalSize().width();
    const QImage removeImage = ui::Image::named(QString::fromUtf8(patients::kRemovePhotoImage));
    for (int i = 0; i < thumbnails_.size(); ++i) {
        auto* photo = new ui::ImageView(thumbnails_.at(i), cell->contentView());
        photo->setObjectName(QString::fromUtf8(kPhotoViewName));
        photo->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
        photo->setGeometry(photoFrame(i, width));
        photo->setAccessibleName(QString::fromUtf8(patients::kPhotoNumber).arg(i + 1));
        auto* remove = new ui::Button(ui::Button::Type::Custom, photo);
        remove->setImage(removeImage);
        remove->setGeometry(kPhotoSize - kRemoveButtonSize, 0, kRemoveButtonSize, kRemoveButtonSize);
        remove->setAccessibleName(QString::fromUtf8(patients::kRemovePhoto).arg(i + 1));
        // The tag carries the index, which clickDeleteImage turns back into the position in the
        // three lists.
        const int tag = kRemoveButtonTag + i;
        remove->setProperty("tag", tag);
        // The connection is tied to the controller's lifetime and is deleted with the button when
        // the grid is rebuilt.
        connect(remove, &ui::Button::clicked, this, [this, tag] { clickDeleteImage(tag); });
        photo->show();
    }
    return cell;
}

ui::TableViewCell* RArchiveAddViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (indexPath.row == PhotoGridRow) return photoGridCell(table);
    const QString identifier = cellIdentifier(indexPath);
    ui::TableViewCell* cell = table.dequeueReusableCell(identifier);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Value1, identifier);
    // Every field row shows a disclosure arrow, including those whose selection style is none.
    cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    QFont font;
    font.setPixelSize(kFontSize);
    cell->textLabel()->setFont(font);
    cell->detailTextLabel()->setFont(font);
    QString title, detail;
    switch (indexPath.row) {
    case TitleRow:
        title = QString::fromUtf8(patients::kTitleRow);
        detail = titleString_;
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        break;
    case DepartmentRow:
        title = QString::fromUtf8(patients::kDepartmentRow);
        detail = departmentName(department_);
        break;
    case PhotosRow: title = QString::fromUtf8(patients::kPhotosRow); break;
    default: {
        title = QString::fromUtf8(patients::kRemarkTitle);
        detail = content_;
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        // A reused remark cell already has its separator; the name check keeps it to one line.
        if (!cell->findChild<QWidget*>(QStringLiteral("separator"), Qt::FindDirectChildrenOnly)) {
            auto* line = new QWidget(cell);
            line->setObjectName(QStringLiteral("separator"));
            // The separator sits on the row's last pixel, starting at the inset and running to the
            // screen edge.
            line->setGeometry(kInset, kRowHeight - 1, ui::Screen::logicalSize().width() - kInset, 1);
            line->setStyleSheet(QStringLiteral("background: %1").arg(palette::kLineGrey.name()));
            line->show();
        }
        break;
    }
    }
    cell->textLabel()->setText(title);
    cell->textLabel()->setAccessibleName(title);
    // A long remark shows as much of its first line as fits, ending in "…".
    QLabel* detailLabel = cell->detailTextLabel();
    // Only the first line of the detail is kept for display, and the full text stays in a property
    // so it can be elided again later.
    detailLabel->setProperty(kFullTextProperty, detail.section(QLatin1Char('\n'), 0, 0));
    // Removing before installing leaves one registration from this controller on a reused label.
    detailLabel->removeEventFilter(this);
    detailLabel->installEventFilter(this);
    elideDetail(detailLabel);
    // The accessible name keeps the whole detail, not the shortened text shown.
    detailLabel->setAccessibleName(detail);
    cell->setAccessibleName(detail.isEmpty() ? title : title + QLatin1Char(' ') + detail);
    return cell;
}

void RArchiveAddViewController::elideDetail(QLabel* label) {
    const QString full = label->property(kFullTextProperty).toString();
    // Before layout the label has no width, so the full text is shown; the resize that follows
    // runs the eliding through eventFilter.
    label->setText(label->width() > 0 ? label->fontMetrics().elidedText(full, Qt::ElideRight, label->width()) : full);
}

bool RArchiveAddViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        auto* label = qobject_cast<QLabel*>(watched);
        // Only labels marked with the full-text property are elided again; other widgets pass
        // through untouched.
        if (label && label->property(kFullTextProperty).isValid()) elideDetail(label);
    }
    // The event is always passed on, so the base controller still sees resizes it watches.
    return VARQBaseViewController::eventFilter(watched, event);
}

void RArchiveAddViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.row) {
    // The photo grid row is not listed and so does nothing when tapped.
    case TitleRow: openTitleEditor(); break;
    case DepartmentRow: openDepartmentEditor(); break;
    case PhotosRow: cameraButtonAction(); break;
    case RemarkRow: openRemarkEditor(); break;
    default: break;
    }
}

ui::TableView* RArchiveAddViewController::tableView() {
    if (!tableView_) {
        tableView_ = new ui::TableView(ui::TableView::Style::Plain);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->setAccessibleName(QString::fromUtf8(patients::kNewRecordTitle));
        tableView_->setSectionHeaderHeight(0);
        // The table takes ownership of the footer through the unique_ptr, and the footer brings
        // the save button with it.
        tableView_->setTableFooterView(std::unique_ptr<QWidget>(sectionFooterView()));
    }
    return tableView_;
}

QWidget* RArchiveAddViewController::sectionFooterView() {
    if (!sectionFooterView_) {
        const int width = ui::Screen::logicalSize().width();
        auto* footer = new QWidget;
        footer->setAutoFillBackground(true);
        QPalette colours = footer->palette();
        colours.setColor(QPalette::Window, Qt::white);
        footer->setPalette(colours);
        footer->resize(width, kFooterHeight);
        enterButton()->setParent(footer);
        // The button spans the screen width less the insets on both sides.
        enterButton()->setGeometry(kInset, kButtonTop, width - 2 * kInset, kButtonHeight);
        sectionFooterView_ = footer;
    }
    return sectionFooterView_;
}

ui::Button* RArchiveAddViewController::enterButton() {
    if (!enterButton_) {
        enterButton_ = new ui::Button(ui::Button::Type::Custom);
        const QString title = QString::fromUtf8(patients::kSave);
        enterButton_->setTitle(title);
        enterButton_->setTitleColor(Qt::white);
        enterButton_->setBackgroundColor(palette::kBrandBlue);
        enterButton_->setCornerRadius(3);
        enterButton_->setFontSize(kButtonFont);
        enterButton_->setAccessibleName(title);
        // Each press runs clickAddButton, whose running-request check stops a second record while
        // a save is out.
        connect(enterButton_, &ui::Button::clicked, this, &RArchiveAddViewController::clickAddButton);
    }
    return enterButton_;
}

}  // namespace mirvale
