/*
 * Turns a picked photo into a stored head image for a backend record. prepare decodes, shapes and
 * PNG-encodes the image through BackgroundWork. saveRecord stores the PNG as a file, then saves
 * only the head-image key on a fresh object with the record's class and id; only after that
 * succeeds does it set the file on the shared record. Sheet, showSourceSheet and presentPicker
 * drive the source choice. Flow ties these to one screen, guards each callback with a QPointer to
 * that screen, and brackets the upload in the screen's beginRequest and endRequest with hud
 * messages.
 */
#include "widgets/HeadImageUpload.h"

#include <cmath>

#include "account/AccountTexts.h"
#include "account/SignOutWatch.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "records/RecordKeys.h"
#include "shell/BackgroundWork.h"
#include "shell/HudHelper.h"
#include "shell/ImageAdditional.h"
#include "shell/Logging.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Image.h"

namespace mirvale {

HeadImageUpload::Prepared HeadImageUpload::prepare(const ui::PickedImage& picked, Shape shape) {
    QImage source = picked.image;
    ui::ImageOrientation orientation = ui::ImageOrientation::Up;
    // A picker that delivered only a path is decoded here, and the decoder reports the
    // orientation. An image handed over in memory keeps the Up orientation, so fixOrientation has
    // nothing to turn.
    if (source.isNull() && !picked.path.isEmpty()) source = ui::Image::load(picked.path, &orientation);
    // An empty Prepared has an empty png, which upload treats as a failed pick.
    if (source.isNull()) return {};
    // AsTaken leaves the decoded bitmap unchanged.
    QImage shaped = source;
    if (shape == Shape::UprightFitted)
        shaped = fittedToWidth(ImageAdditional::fixOrientation(source, orientation));
    else if (shape == Shape::Upright)
        shaped = ImageAdditional::fixOrientation(source, orientation);
    return {shaped, ui::Image::pngData(shaped)};
}

QSize HeadImageUpload::fittedSize(QSize points) {
    // isEmpty is true when either side is zero or negative, which also avoids dividing by a zero
    // width.
    if (points.isEmpty()) return {};
    // The height keeps the proportions at kWidth points wide. For example, 1242 by 2208 gives 200
    // × 2208 / 1242 = 355.56, rounded to 356. A 5000 by 2 strip rounds to 0, which the max lifts
    // to 1.
    const int height = int(std::lround(double(kWidth) * points.height() / points.width()));
    return {kWidth, std::max(1, height)};
}

QImage HeadImageUpload::fittedToWidth(const QImage& upright) {
    if (upright.isNull()) return {};
    // Pixels are turned into points using the device pixel ratio, treating a zero ratio as 1. For
    // example, 2400 by 1600 pixels at ratio 2 is 1200 by 800 points, which gives a target of 200
    // by 133.
    const qreal scale = upright.devicePixelRatio() > 0 ? upright.devicePixelRatio() : 1.0;
    const QSize target = fittedSize(QSize(int(upright.width() / scale), int(upright.height() / scale)));
    if (target.isEmpty()) return {};
    QImage source = upright;
    // A photo many times the target's size is first shrunk with area
    // averaging: drawn straight down it would come out grainy.
    if (source.width() > 2 * target.width())
        source = source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return ImageAdditional::scaleToSize(source, target);
}

void HeadImageUpload::upload(const ui::PickedImage& picked, Shape shape, const backend::ObjectPtr& record,
                             std::function<void(const Result&)> done) {
    // picked and shape are captured by value, so the background step does not refer to the
    // caller's objects.
    BackgroundWork::run([picked, shape] { return prepare(picked, shape); },
                        [record, done](const Prepared& prepared) {
                            // An empty PNG means nothing could be decoded; done receives a
                            // default, unsuccessful Result and the service is never contacted.
                            if (prepared.png.isEmpty()) {
                                done({});
                                return;
                            }
                            saveRecord(record, prepared, done);
                        });
}

void HeadImageUpload::saveRecord(const backend::ObjectPtr& record, const Prepared& prepared,
                                 const std::function<void(const Result&)>& done) {
    const backend::FilePtr file =
        backend::File::fileWithName(QString::fromUtf8(account::kHeadImageFileName), prepared.png);
    const QImage image = prepared.image;
    // The file is captured to keep it alive until it can be set on both records. The error is
    // ignored, and any failure is reported only as an empty Result.
    file->saveInBackground([record, file, image, done](bool saved, const backend::Error&) {
        // A record with no objectId cannot be addressed, so the file stays stored but unused.
        if (!saved || !record || record->objectId().isEmpty()) {
            done({});
            return;
        }
        // Only the head image goes out, on a record of its own: the shared
        // record keeps its old value until the service has the new one, and
        // edits waiting on the same record are not sent along.
        const backend::ObjectPtr change =
            backend::Object::objectWithoutDataWithClassName(record->className(), record->objectId());
        const QString key = QString::fromUtf8(keys::doctor::kHeadImage);
        change->setObject(file, key);
        change->saveInBackground([record, file, image, key, done](bool succeeded, const backend::Error&) {
            if (!succeeded) {
                done({});
                return;
            }
            // The shared record takes the file only now, after the service has accepted the
            // change.
            record->setObject(file, key);
            done({true, image, file});
        });
    });
}

std::optional<ui::ImagePickerController::SourceType> HeadImageUpload::Sheet::sourceFor(ui::AlertController* pressed,
                                                                                     int index) const {
    using Source = ui::ImagePickerController::SourceType;
    // A press on a different sheet, or on one already destroyed (which arrives as null through the
    // guard), asks for no source.
    if (!pressed || pressed != sheet) return std::nullopt;
    if (index == cameraButtonIndex) return Source::Camera;
    if (index == photoAlbumButtonIndex) return Source::PhotoLibrary;
    return std::nullopt;
}

HeadImageUpload::Sheet HeadImageUpload::showSourceSheet(
    std::function<void(ui::AlertController* sheet, int index)> clicked) {
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    QPointer<ui::AlertController> guard(sheet);
    Sheet shown;
    shown.sheet = sheet;
    const auto button = [&](const char* title, ui::AlertAction::Style style) {
        // Each button's index is the action count before it is added, so on a fresh sheet the
        // camera, album and cancel buttons get 0, 1 and 2. Each action captures its own index and
        // a guard, so a press after the sheet is gone passes null.
        const int index = int(sheet->actions().size());
        sheet->addAction(QString::fromUtf8(title), style, [guard, clicked, index] {
            if (clicked) clicked(guard, index);
        });
        return index;
    };
    shown.cameraButtonIndex = button(account::kTakePhoto, ui::AlertAction::Style::Default);
    shown.photoAlbumButtonIndex = button(account::kPhotoAlbum, ui::AlertAction::Style::Default);
    shown.cancelButtonIndex = button(account::kCancel, ui::AlertAction::Style::Cancel);
    sheet->setButtonLook(ui::AlertButtonLook{});
    sheet->show(true);
    return shown;
}

void HeadImageUpload::showCameraAlert() {
    auto* alert = new ui::AlertController(QString::fromUtf8(account::kCameraUnavailable), QString());
    alert->addAction(QString::fromUtf8(account::kConfirm), ui::AlertAction::Style::Cancel);
    alert->show(true);
}

ui::ImagePickerController* HeadImageUpload::presentPicker(ui::ImagePickerController::SourceType source,
                                                          QWidget* over,
                                                          std::function<void(const ui::PickedImage&)> picked,
                                                          std::function<void()> cancelled) {
    using Picker = ui::ImagePickerController;
    // Only the camera is checked for availability; when it is missing, the alert shows and the
    // caller gets null.
    if (source == Picker::SourceType::Camera && !Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) {
        showCameraAlert();
        return nullptr;
    }
    auto* picker = new Picker(source);
    // The photo is decoded with the rest of the upload, off the GUI thread.
    picker->setLoadsPickedFile(false);
    picker->setDidFinishPickingHandler(std::move(picked));
    picker->setDidCancelHandler(std::move(cancelled));
    const auto status = Picker::cameraAuthorizationStatus();
    if (status == Picker::AuthorizationStatus::Restricted || status == Picker::AuthorizationStatus::Denied)
        showCameraAlert();
    picker->presentOver(over);
    return picker;
}

HeadImageUpload::Flow::Flow(VARQBaseViewController* screen) : screen_(screen) {}

void HeadImageUpload::Flow::showSheet(std::function<void(ui::AlertController* sheet, int index)> pressed) {
    // No sheet opens while the screen's request runs, so a new photo cannot be chosen during an
    // upload.
    if (!screen_ || screen_->isRequestRunning()) return;
    logging::logger()->info("{}", account::kCameraLog);
    QPointer<VARQBaseViewController> screen(screen_);
    // sheet_ is replaced on each call, so presses from an earlier sheet fail sourceFor's identity
    // check.
    sheet_ = showSourceSheet([screen, pressed](ui::AlertController* sheet, int index) {
        if (screen && pressed) pressed(sheet, index);
    });
}

void HeadImageUpload::Flow::openPicker(
    ui::AlertController* sheet, int index,
    std::function<void(ui::ImagePickerController*, const ui::PickedImage&)> picked,
    std::function<void(ui::ImagePickerController*)> cancelled) {
    const auto source = sheet_.sourceFor(sheet, index);
    if (!source || !screen_) return;
    // The flow lives inside the screen, so the screen's guard keeps it too.
    QPointer<VARQBaseViewController> screen(screen_);
    // The handlers pass picker_ as it is when they run; it is null if pickerCancelled or upload
    // has already cleared it.
    picker_ = presentPicker(
        *source, screen_->view(),
        [this, screen, picked](const ui::PickedImage& image) {
            if (screen && picked) picked(picker_, image);
        },
        [this, screen, cancelled] {
            if (screen && cancelled) cancelled(picker_);
        });
}

void HeadImageUpload::Flow::pickerCancelled(ui::ImagePickerController* picker) {
    // Only the current picker is forgotten; a call about an older picker leaves picker_ alone.
    if (picker == picker_) picker_.clear();
}

void HeadImageUpload::Flow::upload(const ui::PickedImage& picked, Shape shape, const backend::ObjectPtr& record,
                                   std::function<void(const Result&)> saved,
                                   std::function<void(const Result&)> finished) {
    // The picker is forgotten even when the upload is then refused.
    picker_.clear();
    if (!screen_ || screen_->isRequestRunning()) return;
    auto& hud = HudHelper::getInstance();
    // A missing or unsaved record fails before any request begins, so endRequest is never needed
    // for it.
    if (!record || record->objectId().isEmpty()) {
        hud.showHudOnWindow(QString::fromUtf8(account::kHeadImageUploadFailed), kMessageSeconds);
        if (finished) finished({});
        return;
    }
    screen_->beginRequest();
    hud.showHudOnWindow(QString::fromUtf8(account::kHeadImageUploading), QImage(), true, 0);
    QPointer<VARQBaseViewController> screen(screen_);
    // Created before the upload starts and copied into the completion, where cutShort is asked
    // once the outcome is known.
    const SignOutWatch signOut;
    HeadImageUpload::upload(picked, shape, record, [screen, saved, finished, signOut](const Result& result) {
        if (saved) saved(result);
        // A failure the service's sign-out caused goes unsaid: the sign-in screen says why.
        if (result.succeeded || !signOut.cutShort())
            HudHelper::getInstance().showHudOnWindow(
                QString::fromUtf8(result.succeeded ? account::kHeadImageUploaded : account::kHeadImageUploadFailed),
                kMessageSeconds);
        // With the screen gone, the outcome hud has still shown, but endRequest and finished are
        // skipped.
        if (!screen) return;
        screen->endRequest();
        if (finished) finished(result);
    });
}

}  // namespace mirvale
