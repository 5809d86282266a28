#include "ui/ImagePickerController.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>
#include <QTimer>

#include <spdlog/spdlog.h>

#include "ui/FileDialogPage.h"
#include "ui/Image.h"
#include "ui/LazyModule.h"

namespace ui {

namespace {
QString imageFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}
}  // namespace

ImagePickerController::ImagePickerController(SourceType source) : source_(source) {}

ImagePickerController::~ImagePickerController() {
    if (dialog_) dialog_->deleteLater();
    if (camera_) camera_->deleteLater();
}

QWidget* ImagePickerController::cameraView() const { return camera_; }
QFileDialog* ImagePickerController::fileDialog() const { return dialog_; }

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    if (source == SourceType::PhotoLibrary) return true;
    auto available = LazyModule::camera().entry<CameraAvailableFn>("mirvale_camera_available");
    return available && available();
}

ImagePickerController::AuthorizationStatus ImagePickerController::cameraAuthorizationStatus() {
    return isSourceTypeAvailable(SourceType::Camera) ? AuthorizationStatus::Authorized
                                                     : AuthorizationStatus::NotDetermined;
}

void ImagePickerController::presentOver(QWidget* parent) {
    QWidget* window = parent ? parent->window() : nullptr;
    if (source_ == SourceType::Camera) {
        if (!isSourceTypeAvailable(SourceType::Camera)) {
            spdlog::warn("image picker: no camera; reporting a cancellation");
            QTimer::singleShot(0, this, [this] { cancelled(); });
            return;
        }
        auto create = LazyModule::camera().entry<CreateCameraViewFn>("mirvale_create_camera_view");
        camera_ = create ? create(window) : nullptr;
        if (!camera_) {
            QTimer::singleShot(0, this, [this] { cancelled(); });
            return;
        }
        connect(camera_, SIGNAL(captured(QImage)), this, SLOT(cameraCaptured(QImage)));
        connect(camera_, SIGNAL(cancelled()), this, SLOT(cameraCancelled()));
        QMetaObject::invokeMethod(camera_, "start");
        return;
    }
    dialog_ = FileDialogPage::create(window, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setNameFilter(imageFilter());
    dialog_->setWindowModality(Qt::WindowModal);
    connect(dialog_, &QFileDialog::fileSelected, this, &ImagePickerController::picked);
    connect(dialog_, &QDialog::rejected, this, &ImagePickerController::cancelled);
    FileDialogPage::open(dialog_);
}

void ImagePickerController::cancel() {
    if (dialog_) dialog_->hide();
    if (camera_) camera_->hide();
    QTimer::singleShot(0, this, [this] { cancelled(); });
}

void ImagePickerController::picked(const QString& path) {
    if (!loadsPickedFile_) {
        finishWith({QImage(), path});
        return;
    }
    ImageOrientation orientation = ImageOrientation::Up;
    const QImage image = Image::load(path, &orientation);
    if (image.isNull()) {
        // A file that is not an image is not a pick: the user ends with nothing chosen.
        spdlog::warn("image picker: {} is not a readable image", path.toStdString());
        cancelled();
        return;
    }
    finishWith({image, path, orientation});
}

void ImagePickerController::cameraCaptured(const QImage& image) { finishWith({image, QString()}); }

void ImagePickerController::cameraCancelled() { cancelled(); }

void ImagePickerController::finishWith(const PickedImage& image) {
    if (reported_) return;
    reported_ = true;
    if (finish_) finish_(image);
    done();
}

void ImagePickerController::cancelled() {
    if (reported_) return;
    reported_ = true;
    if (cancel_) cancel_();
    done();
}

void ImagePickerController::done() {
    if (dialog_) dialog_->hide();
    if (camera_) camera_->hide();
    deleteLater();
}

}  // namespace ui
