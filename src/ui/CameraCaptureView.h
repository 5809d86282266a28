#pragma once

#include <QImage>
#include <QWidget>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;
class QPushButton;

namespace ui {

// A full-window camera preview with a shutter and a cancel button. It lives
// in the camera module, which the image picker loads the first time a camera
// is asked for, and speaks to the picker through its slots and signals only.
class CameraCaptureView : public QWidget {
    Q_OBJECT
public:
    explicit CameraCaptureView(QWidget* window);
    ~CameraCaptureView() override;

    // Whether the system has a camera at all.
    static bool available();

    Q_INVOKABLE void start();
    Q_INVOKABLE void capture();

    QPushButton* shutterButton() const { return shutter_; }
    QPushButton* cancelButton() const { return cancelButton_; }

Q_SIGNALS:
    void captured(const QImage& image);
    void cancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCamera* camera_ = nullptr;
    QImageCapture* imageCapture_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QVideoWidget* preview_ = nullptr;
    QPushButton* shutter_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace ui
