#include "shell/LabelBounce.h"

#include <QFontMetricsF>
#include <QLabel>

namespace mirvale {

QSizeF LabelBounce::bounceWidthWithFontSize(const QLabel* label, int fontSize) {
    QFont font = label->font();
    font.setPixelSize(fontSize);
    const QRectF box(0, 0, label->width(), kUnlimited);
    return QFontMetricsF(font).boundingRect(box, Qt::TextWordWrap, label->text()).size();
}

QSizeF LabelBounce::bounceHeightFontSize(const QLabel* label, int fontSize) {
    QFont font = label->font();
    font.setPixelSize(fontSize);
    const QRectF box(0, 0, kUnlimited, label->height());
    return QFontMetricsF(font).boundingRect(box, Qt::TextWordWrap, label->text()).size();
}

}  // namespace mirvale
