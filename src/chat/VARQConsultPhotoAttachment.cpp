#include "chat/VARQConsultPhotoAttachment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include "chat/ConsultTexts.h"
#include "setup/AppSettings.h"
#include "shell/Logging.h"
#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/ViewController.h"

namespace mirvale {

void VARQConsultPhotoAttachment::cameraButtonClick(ui::ViewController* screen, Picked picked) {
    logging::logger()->info("{}", consulttexts::kCameraLog);
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setButtonLook(ui::AlertButtonLook{});
    QPointer<ui::ViewController> owner(screen);
    sheet->addAction(QString::fromUtf8(consulttexts::kTakePhoto), ui::AlertAction::Style::Default, [owner, picked] {
        if (owner) pick(owner, Source::Camera, picked);
    });
    sheet->addAction(QString::fromUtf8(consulttexts::kFromAlbum), ui::AlertAction::Style::Default, [owner, picked] {
        if (owner) pick(owner, Source::PhotoLibrary, picked);
    });
    sheet->addAction(QString::fromUtf8(consulttexts::kCancel), ui::AlertAction::Style::Cancel);
    sheet->show(true);
}

void VARQConsultPhotoAttachment::showNoCameraAlert() {
    auto* alert = new ui::AlertController(QString::fromUtf8(consulttexts::kNoCamera), QString());
    alert->addAction(QString::fromUtf8(consulttexts::kConfirm), ui::AlertAction::Style::Cancel);
    alert->show(true);
}

void VARQConsultPhotoAttachment::pick(ui::ViewController* screen, Source source, Picked picked) {
    using Picker = ui::ImagePickerController;
    if (source == Source::Camera && !Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) {
        showNoCameraAlert();
        return;
    }
    auto* picker = new Picker(source == Source::Camera ? Picker::SourceType::Camera : Picker::SourceType::PhotoLibrary);
    // The picker outlives a screen closed while it is open.
    QPointer<ui::ViewController> owner(screen);
    picker->setDidFinishPickingHandler([owner, picked](const ui::PickedImage& image) {
        if (owner && picked && !image.image.isNull()) picked(image.image);
    });
    // Camera access refused: said, and the picker opens all the same.
    const auto status = Picker::cameraAuthorizationStatus();
    if (status == Picker::AuthorizationStatus::Restricted || status == Picker::AuthorizationStatus::Denied)
        showNoCameraAlert();
    picker->presentOver(screen->view());
}

QString VARQConsultPhotoAttachment::photoPath(double milliseconds) {
    const QString documents = QDir(AppSettings::current().deviceDir).filePath(QStringLiteral("Documents"));
    return QDir(documents).filePath(
        QString::fromUtf8(consulttexts::kPhotoFileFormat).arg(QString::number(milliseconds, 'f', 0)));
}

QString VARQConsultPhotoAttachment::photoPathForNow() {
    return photoPath(double(QDateTime::currentMSecsSinceEpoch()));
}

bool VARQConsultPhotoAttachment::writePng(const QImage& image, const QString& path, bool atomically) {
    const QByteArray data = ui::Image::pngData(image);
    if (data.isEmpty()) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (atomically) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace mirvale
