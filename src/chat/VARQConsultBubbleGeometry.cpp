#include "chat/VARQConsultBubbleGeometry.h"

#include <QFont>
#include <QTextLayout>

#include <cmath>

namespace mirvale {

double VARQConsultBubbleGeometry::imageBound(double screenWidth) { return std::ceil(screenWidth * 160.0 / 320.0); }

QSizeF VARQConsultBubbleGeometry::displayedImageSize(double imageWidth, double imageHeight, double screenWidth) {
    const double m = imageBound(screenWidth);
    if (!(imageWidth > 0) || !(imageHeight > 0)) return {m, m};
    if (imageHeight > imageWidth) {
        const double h = std::min(imageHeight, m);
        return {h * imageWidth / imageHeight, h};
    }
    const double w = std::min(imageWidth, m);
    return {w, w * imageHeight / imageWidth};
}

QSizeF VARQConsultBubbleGeometry::contentLabelSize(const QString& text, double width) {
    if (text.isEmpty()) return {0, 0};
    QFont font;
    font.setPixelSize(15);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0, widest = 0;
    bool first = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (!first) y += 1;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        first = false;
    }
    layout.endLayout();
    return {widest, y};
}

VARQConsultBubbleGeometry::Frames VARQConsultBubbleGeometry::ownText(QSizeF textSize, bool showTime,
                                                                     double screenWidth) {
    const double W = screenWidth, t = top(showTime), tw = textSize.width(), th = textSize.height();
    Frames f;
    if (showTime) f.time = {14, 5, W - 28, 15};
    f.avatar = {W - 36 - 14, t, 36, 36};
    f.bubble = {W - 85 - tw, t, tw + 25, th + 16};
    f.label = {W - 75 - tw, t + 8, tw, th};
    f.failure = {f.bubble.left() - 26, t + (th + 16 - 20) / 2, 20, 20};
    return f;
}

VARQConsultBubbleGeometry::Frames VARQConsultBubbleGeometry::ownImage(QSizeF imageSize, bool showTime,
                                                                      double screenWidth) {
    const double W = screenWidth, t = top(showTime);
    Frames f;
    if (showTime) f.time = {14, 5, W - 28, 15};
    f.avatar = {W - 36 - 14, t, 36, 36};
    f.bubble = {W - 60 - imageSize.width(), t, imageSize.width(), imageSize.height()};
    f.failure = {f.bubble.left() - 26, t + (imageSize.height() - 20) / 2, 20, 20};
    return f;
}

VARQConsultBubbleGeometry::Frames VARQConsultBubbleGeometry::answerText(QSizeF textSize, bool showTime,
                                                                        double screenWidth) {
    const double W = screenWidth, t = top(showTime), tw = textSize.width(), th = textSize.height();
    Frames f;
    if (showTime) f.time = {14, 5, W - 28, 15};
    f.avatar = {14, t, 36, 36};
    f.nickname = {65, t, W - 65 - 14, 11};
    f.bubble = {60, t + 11 + 5, tw + 25, th + 16};
    f.label = {75, t + 11 + 13, tw, th};
    return f;
}

VARQConsultBubbleGeometry::Frames VARQConsultBubbleGeometry::answerImage(QSizeF imageSize, bool showTime,
                                                                         double screenWidth) {
    Frames f = answerText({0, 0}, showTime, screenWidth);
    f.bubble = {65, top(showTime) + 11 + 5, imageSize.width(), imageSize.height()};
    f.label = {};
    return f;
}

}  // namespace mirvale
