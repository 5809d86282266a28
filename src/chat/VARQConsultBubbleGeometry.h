#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace mirvale {

// Where the consultation screens put a message's parts, as plain arithmetic
// on the screen width: the displayed size of a picture, a text's measured
// size, the frames of both bubble cells and the height of their rows.
class VARQConsultBubbleGeometry {
public:
    // Bound of a picture's longer side: ceil(W × 160 / 320).
    static double imageBound(double screenWidth);
    // A picture shrunk to the bound, keeping its shape; one without a size
    // (0 wide or high) takes the bound square, where its placeholder shows.
    static QSizeF displayedImageSize(double imageWidth, double imageHeight, double screenWidth);
    // A text in the 15-point font with a line spacing of 1, in `width`: the
    // widest line and the height, unrounded.
    static QSizeF contentLabelSize(const QString& text, double width);
    // The detail's bubbles wrap their text in W − 150.
    static double bubbleTextWidth(double screenWidth) { return screenWidth - 150; }
    static double top(bool showTime) { return showTime ? 25 : 10; }

    struct Frames {
        QRectF time;    // empty when the time is not shown
        QRectF avatar;  // the avatar, or the expert group's icon
        QRectF nickname;
        QRectF bubble;  // the bubble of a text, or the picture itself
        QRectF label;   // empty for a picture
        QRectF failure; // the mark of an own message that was not sent
    };
    // An own text (`textSize` from contentLabelSize) or picture (`imageSize`).
    static Frames ownText(QSizeF textSize, bool showTime, double screenWidth);
    static Frames ownImage(QSizeF imageSize, bool showTime, double screenWidth);
    static Frames answerText(QSizeF textSize, bool showTime, double screenWidth);
    static Frames answerImage(QSizeF imageSize, bool showTime, double screenWidth);

    // Row heights: `textHeight` and `imageHeight` as measured or displayed.
    static double ownTextRowHeight(double textHeight, bool showTime) { return textHeight + (showTime ? 61 : 46); }
    static double ownImageRowHeight(double imageHeight, bool showTime) { return imageHeight + (showTime ? 45 : 30); }
    static double answerTextRowHeight(double textHeight, bool showTime) { return textHeight + (showTime ? 77 : 62); }
    static double answerImageRowHeight(double imageHeight, bool showTime) { return imageHeight + (showTime ? 61 : 46); }
};

}  // namespace mirvale
