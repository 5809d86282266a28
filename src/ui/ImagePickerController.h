#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "ui/PickedImage.h"

class QFileDialog;
class QWidget;

namespace ui {

class CameraCaptureView;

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

    static bool isSourceTypeAvailable(SourceType source);
    // Linux grants the camera through device permissions: a present camera is
    // authorised, no camera is restricted.
    static AuthorizationStatus cameraAuthorizationStatus();

    SourceType sourceType() const { return source_; }
    void setDidFinishPickingHandler(std::function<void(const PickedImage&)> handler) { finish_ = std::move(handler); }
    void setDidCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }
    // Off: a pick from the photo library reports the file alone (a null
    // image), so the caller can decode a large photo off the GUI thread.
    bool loadsPickedFile() const { return loadsPickedFile_; }
    void setLoadsPickedFile(bool loads) { loadsPickedFile_ = loads; }

    // The photo library shows a modal file dialog on the window of `parent`;
    // the camera covers that window.
    void presentOver(QWidget* parent);
    // Dismisses whatever is shown and reports a cancellation.
    void cancel();

    // What is on screen, for tests and automation.
    QFileDialog* fileDialog() const;
    CameraCaptureView* cameraView() const;

private:
    void picked(const QString& path);
    void finishWith(const PickedImage& image);
    void cancelled();
    void done();

    SourceType source_;
    std::function<void(const PickedImage&)> finish_;
    std::function<void()> cancel_;
    QPointer<QFileDialog> dialog_;
    QPointer<CameraCaptureView> camera_;
    bool reported_ = false;
    bool loadsPickedFile_ = true;
};

}  // namespace ui
