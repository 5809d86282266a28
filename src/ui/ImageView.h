#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace ui {

// Shows one image scaled by a content mode, optionally with rounded corners.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QImage& image, QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);

    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode);

    qreal cornerRadius() const { return radius_; }
    void setCornerRadius(qreal radius);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);

    // Shows the placeholder now and the loaded image once it comes (through
    // the shared ImageLoader). A later call, or setImage, wins over an earlier
    // load still running. The completion gets the image (null on failure) and
    // an error description.
    using Completion = std::function<void(const QImage& image, const QString& error, const QUrl& url)>;
    void setImageWithURL(const QUrl& url, const QImage& placeholder = QImage(), Completion completion = {});
    QUrl imageURL() const { return url_; }

    QSize sizeHint() const override;
    // Where the image is drawn inside the view for the current mode.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    ContentMode mode_ = ContentMode::ScaleToFill;
    qreal radius_ = 0;
    QColor background_ = Qt::transparent;
    QUrl url_;
    quint64 loadToken_ = 0;
};

}  // namespace ui
