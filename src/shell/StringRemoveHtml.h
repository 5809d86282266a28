#pragma once

#include <QString>

class QRegularExpression;

namespace mirvale {

// Mark-up tags taken out of a text: every stretch from a "<" to the next ">"
// with at least one character between. A lone bracket and character
// entities stay as they are.
class StringRemoveHtml {
public:
    // Removes the first tag and searches the shorter text again from its
    // start, until no tag is left.
    static QString stringByStrippingHTML(const QString& text);
    // Finds every tag of the text in one pass and deletes them from the last
    // to the first.
    static QString stringByRemovingTags(const QString& text);

private:
    static const QRegularExpression& tagExpression();
};

}  // namespace mirvale
