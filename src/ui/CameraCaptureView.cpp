#include "ui/CameraCaptureView.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaDevices>
#include <QMediaCaptureSession>
#include <QPushButton>
#include <QVideoWidget>

#include <spdlog/spdlog.h>

namespace ui {

CameraCaptureView::CameraCaptureView(QWidget* window) : QWidget(window) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    preview_ = new QVideoWidget(this);
    camera_ = new QCamera(this);
    imageCapture_ = new QImageCapture(this);
    session_ = new QMediaCaptureSession(this);
    session_->setCamera(camera_);
    session_->setImageCapture(imageCapture_);
    session_->setVideoOutput(preview_);

    shutter_ = new QPushButton(this);
    shutter_->setAccessibleName(QStringLiteral("Take photo"));
    shutter_->setFixedSize(66, 66);
    shutter_->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; border: 4px solid rgb(180,180,180); border-radius: 33px; }"));
    cancelButton_ = new QPushButton(QStringLiteral("✕"), this);
    cancelButton_->setAccessibleName(QStringLiteral("Cancel"));
    cancelButton_->setFixedSize(44, 44);
    cancelButton_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; font-size: 22px; border: none; }"));

    connect(shutter_, &QPushButton::clicked, this, &CameraCaptureView::capture);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        camera_->stop();
        Q_EMIT cancelled();
    });
    connect(imageCapture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
        camera_->stop();
        Q_EMIT captured(image);
    });
    connect(imageCapture_, &QImageCapture::errorOccurred, this,
            [](int, QImageCapture::Error, const QString& message) {
                spdlog::warn("camera: capture failed: {}", message.toStdString());
            });
    if (window) setGeometry(window->rect());
}

CameraCaptureView::~CameraCaptureView() = default;

bool CameraCaptureView::available() { return !QMediaDevices::videoInputs().isEmpty(); }

void CameraCaptureView::resizeEvent(QResizeEvent*) {
    preview_->setGeometry(0, 0, width(), height() - 110);
    shutter_->move((width() - shutter_->width()) / 2, height() - 88);
    cancelButton_->move(16, height() - 77);
}

void CameraCaptureView::start() {
    show();
    raise();
    camera_->start();
}

void CameraCaptureView::capture() {
    if (imageCapture_->isReadyForCapture()) imageCapture_->capture();
}

}  // namespace ui

// The module's entry points.
extern "C" Q_DECL_EXPORT bool mirvale_camera_available() { return ui::CameraCaptureView::available(); }

extern "C" Q_DECL_EXPORT QWidget* mirvale_create_camera_view(QWidget* window) {
    return new ui::CameraCaptureView(window);
}
