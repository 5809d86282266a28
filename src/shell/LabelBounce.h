#pragma once

#include <QSizeF>

class QLabel;

namespace mirvale {

// Measures a label's text in the system font of a size: within the label's
// width and unlimited height, or its height and unlimited width. The label
// itself is left as it is.
class LabelBounce {
public:
    static constexpr int kUnlimited = 9999;

    static QSizeF bounceWidthWithFontSize(const QLabel* label, int fontSize);
    static QSizeF bounceHeightFontSize(const QLabel* label, int fontSize);
};

}  // namespace mirvale
