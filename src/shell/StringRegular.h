#pragma once

#include <QString>

namespace mirvale {

// Input validators. Each test matches the whole text against a fixed ICU
// pattern; nothing is trimmed.
class StringRegular {
public:
    // 11 digits: 1, then 3/5/8, then any digit (but not 4 after 15), then eight digits.
    static bool validateMobile(const QString& text);
    // 15 or 18 characters, all digits except that the last may be x or X.
    static bool validateIdentityCard(const QString& text);
    static bool validateEmail(const QString& text);
    static bool validateCarNo(const QString& text);
    static bool validateCarType(const QString& text);
    static bool validateUserName(const QString& text);
    static bool validatePassword(const QString& text);
    static bool validateNickname(const QString& text);

    // Whole-text match of `pattern` (ICU syntax) against `text`; false for a
    // pattern ICU refuses.
    static bool matches(const QString& text, const QString& pattern);
};

}  // namespace mirvale
