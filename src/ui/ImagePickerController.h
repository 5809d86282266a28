#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "ui/PickedImage.h"

class QFileDialog;
class QImage;
class QWidget;

namespace ui {


// Picks one image: from the photo library (a file dialog showing images) or
// from the camera (a full-window capture view). Results and cancellation come
// through the handlers, on the GUI thread, after presentOver has returned.
// The picker deletes itself once it has reported.
class ImagePickerController : public QObject {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary, Camera };
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

    explicit ImagePickerController(SourceType source = SourceType::PhotoLibrary);
    ~ImagePickerController() override;

    // The camera's code, and the media libraries under it, come from a module
    // loaded by the first call that asks about a camera; without the module
    // the system has no camera.
    static bool isSourceTypeAvailable(SourceType source);
    // Linux grants the camera through device permissions: a present camera is
    // authorised. Without a camera nothing has been asked or refused, so the
    // status is not determined: callers alert on refusal, and an album pick
    // on such a machine must not.
    static AuthorizationStatus cameraAuthorizationStatus();

    SourceType sourceType() const { return source_; }
    void setDidFinishPickingHandler(std::function<void(const PickedImage&)> handler) { finish_ = std::move(handler); }
    void setDidCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }
    // Off: a pick from the photo library reports the file alone (a null
    // image), so the caller can decode a large photo off the GUI thread.
    bool loadsPickedFile() const { return loadsPickedFile_; }
    void setLoadsPickedFile(bool loads) { loadsPickedFile_ = loads; }

    // The photo library shows a file dialog, in the app's language, that
    // covers the window of `parent`; so does the camera.
    void presentOver(QWidget* parent);
    // Dismisses whatever is shown and reports a cancellation.
    void cancel();

    // What is on screen, for tests and automation.
    QFileDialog* fileDialog() const;
    QWidget* cameraView() const;

private Q_SLOTS:
    void cameraCaptured(const QImage& image);
    void cameraCancelled();

private:
    using CameraAvailableFn = bool (*)();
    using CreateCameraViewFn = QWidget* (*)(QWidget*);

    void picked(const QString& path);
    void finishWith(const PickedImage& image);
    void cancelled();
    void done();

    SourceType source_;
    std::function<void(const PickedImage&)> finish_;
    std::function<void()> cancel_;
    QPointer<QFileDialog> dialog_;
    QPointer<QWidget> camera_;
    bool reported_ = false;
    bool loadsPickedFile_ = true;
};

}  // namespace ui
