#pragma once

#include <QString>

namespace mirvale {

// Whether a text holds another.
class StringContainsString {
public:
    // False for an empty `other`. Texts that differ only in how an accented
    // letter is composed (one character or a letter and a mark) count as equal.
    static bool myContainsString(const QString& text, const QString& other);
};

}  // namespace mirvale
