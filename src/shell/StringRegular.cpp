/*
 * Each validator hands a fixed pattern to matches. matches wraps both QStrings' UTF-16 data in ICU
 * strings and asks RegexMatcher::matches whether the whole text fits. Because the entire input
 * must match, the ^ and $ anchors add nothing. The unanchored email pattern still has to cover the
 * text from start to end.
 */
#include "shell/StringRegular.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "shell/Logging.h"

namespace mirvale {

bool StringRegular::matches(const QString& text, const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()),
                                        int32_t(pattern.size()));
    const icu::UnicodeString icuText(reinterpret_cast<const UChar*>(text.utf16()),
                                     int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(
        new icu::RegexMatcher(icuPattern, icuText, 0, status));
    // A pattern ICU cannot compile yields false, as does an error during matching.
    if (U_FAILURE(status)) return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

// Digits are spelled [0-9]: ICU's \d also takes fullwidth, Arabic-Indic and
// other scripts' digits, which no number of ours may hold.
bool StringRegular::validateMobile(const QString& text) {
    // "13812345678" passes; "15412345678" fails at the 4.
    return matches(text, QStringLiteral("^1(3[0-9]|5[0-35-9]|8[0-9])[0-9]{8}$"));
}

bool StringRegular::validateIdentityCard(const QString& text) {
    if (text.isEmpty()) return false;
    return matches(text, QStringLiteral("^([0-9]{14}|[0-9]{17})([0-9]|[xX])$"));
}

bool StringRegular::validateEmail(const QString& text) {
    return matches(text, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
}

bool StringRegular::validateCarNo(const QString& text) {
    static const QString pattern =
        QStringLiteral("^[一-龥]{1}[a-zA-Z]{1}[a-zA-Z_0-9]{4}[a-zA-Z_0-9_一-龥]$");
    // Writes the pattern to the debug log on every call.
    logging::logger()->debug("carTest is {}", pattern.toStdString());
    return matches(text, pattern);
}

bool StringRegular::validateCarType(const QString& text) {
    return matches(text, QStringLiteral("^[一-鿿]+$"));
}

bool StringRegular::validateUserName(const QString& text) {
    // {6,20}+ is possessive: the text must be 6 to 20 ASCII letters or digits and nothing else.
    return matches(text, QStringLiteral("^[A-Za-z0-9]{6,20}+$"));
}

bool StringRegular::validatePassword(const QString& text) {
    return matches(text, QStringLiteral("^[a-zA-Z0-9]{6,20}+$"));
}

bool StringRegular::validateNickname(const QString& text) {
    return matches(text, QStringLiteral("^[一-龥]{4,8}$"));
}

}  // namespace mirvale
