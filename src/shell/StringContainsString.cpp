/*
 * Substring test on NFC-normalised copies of both texts; an empty `other` gives false.
 */
#include "shell/StringContainsString.h"

namespace mirvale {

bool StringContainsString::myContainsString(const QString& text, const QString& other) {
    if (other.isEmpty()) return false;
    return text.normalized(QString::NormalizationForm_C).contains(other.normalized(QString::NormalizationForm_C));
}

}  // namespace mirvale
