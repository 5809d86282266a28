#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>

namespace ui {

// Shows a still image of a screen, drawn scaled about its centre: what a drag
// back shows of the screen below.
class SnapshotView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QSizeF scale READ scale WRITE setScale)
public:
    explicit SnapshotView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return image_; }
    QSizeF scale() const { return scale_; }
    void setScale(QSizeF scale);
    void setScale(double uniform) { setScale(QSizeF(uniform, uniform)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QSizeF scale_{1.0, 1.0};
};

}  // namespace ui
