#include "ui/ImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "ui/Accessibility.h"
#include "ui/ImageLoader.h"

namespace ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) { Accessibility::install(); }

ImageView::ImageView(const QImage& image, QWidget* parent) : ImageView(parent) {
    setImage(image);
    if (!image.isNull()) resize(image.deviceIndependentSize().toSize());
}

void ImageView::setImage(const QImage& image) {
    ++loadToken_;  // a direct image replaces any load still on its way
    image_ = image;
    update();
}

void ImageView::setContentMode(ContentMode mode) {
    mode_ = mode;
    update();
}

void ImageView::setCornerRadius(qreal radius) {
    radius_ = radius;
    update();
}

void ImageView::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void ImageView::setImageWithURL(const QUrl& url, const QImage& placeholder, Completion completion) {
    setImage(placeholder);
    url_ = url;
    const quint64 token = loadToken_;
    QPointer<ImageView> self(this);
    ImageLoader::shared().loadImage(
        url, [self, token, url, completion = std::move(completion)](const QImage& image, const QString& error) {
            if (self && self->loadToken_ == token && !image.isNull()) {
                self->image_ = image;
                self->update();
            }
            if (completion) completion(image, error, url);
        });
}

QSize ImageView::sizeHint() const {
    return image_.isNull() ? QSize(0, 0) : image_.deviceIndependentSize().toSize();
}

QRectF ImageView::imageRect() const {
    const QRectF bounds = rect();
    if (image_.isNull()) return bounds;
    const QSizeF img = image_.deviceIndependentSize();
    QSizeF target = img;
    switch (mode_) {
        case ContentMode::ScaleToFill: return bounds;
        case ContentMode::ScaleAspectFit: target = img.scaled(bounds.size(), Qt::KeepAspectRatio); break;
        case ContentMode::ScaleAspectFill:
            target = img.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
            break;
        case ContentMode::Center: break;
    }
    return {bounds.center().x() - target.width() / 2, bounds.center().y() - target.height() / 2,
            target.width(), target.height()};
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
    } else {
        p.setClipRect(rect());
    }
    if (background_.alpha() > 0) p.fillRect(rect(), background_);
    if (!image_.isNull()) p.drawImage(imageRect(), image_);
}

}  // namespace ui
