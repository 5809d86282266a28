#pragma once

#include <QString>

namespace servicewatch {

// What the service takes as a name or other short text, the same in the
// records engine, the realtime engine and the operator's tool (which all see
// the service folder): one line, with none of the characters that can make a
// listing lie about what it shows.
class ServiceText {
public:
    // The direction marks, embeddings, overrides and isolates that reorder
    // what follows them.
    static constexpr bool isDirectionControl(char16_t c) {
        return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
               (c >= 0x2066 && c <= 0x2069);
    }
    // Controls (a tab or an escape can redraw a terminal's line) and line
    // breaks of any kind.
    static constexpr bool isControlOrBreak(char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    }
    // No control, line break or direction control, and no half of a
    // surrogate pair.
    static bool isShortText(const QString& text) {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = text[i].unicode();
            if (isControlOrBreak(c) || isDirectionControl(c)) return false;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
            if (QChar::isSurrogate(c)) return false;
        }
        return true;
    }
};

}  // namespace servicewatch
