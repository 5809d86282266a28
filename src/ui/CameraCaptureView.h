#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;
class QPushButton;

namespace ui {

// A full-window camera preview with a shutter and a cancel button.
class CameraCaptureView : public QWidget {
    Q_OBJECT
public:
    explicit CameraCaptureView(QWidget* window);
    ~CameraCaptureView() override;

    void start();
    void capture();
    void setCapturedHandler(std::function<void(const QImage&)> handler) { captured_ = std::move(handler); }
    void setCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }

    QPushButton* shutterButton() const { return shutter_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCamera* camera_ = nullptr;
    QImageCapture* imageCapture_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QVideoWidget* preview_ = nullptr;
    QPushButton* shutter_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::function<void(const QImage&)> captured_;
    std::function<void()> cancel_;
};

}  // namespace ui
