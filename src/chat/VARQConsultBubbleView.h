#pragma once

#include <QImage>
#include <QMargins>

#include "ui/ImageView.h"

namespace mirvale {

// A message bubble: a stretchable image whose corners (the cap insets) keep
// their size while the middle stretches; or, without one, a plain picture.
class VARQConsultBubbleView : public ui::ImageView {
    Q_OBJECT
public:
    explicit VARQConsultBubbleView(QWidget* parent = nullptr);
    ~VARQConsultBubbleView() override;

    void setStretchableImage(const QImage& image, const QMargins& capInsets);
    // Back to a plain picture.
    void clearStretchableImage();
    bool isStretchable() const { return !bubble_.isNull(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage bubble_;
    QMargins capInsets_;
};

}  // namespace mirvale
