#pragma once

#include <QString>

#include <optional>

namespace mirvale {

// Text digests and the decoding of link commands.
class StringMD5Ext {
public:
    // MD5 of the UTF-8 bytes as 32 lower-case hex digits; nothing for a text
    // without a UTF-8 form (an unpaired surrogate).
    static std::optional<QString> md5(const QString& text);

    // "+" becomes a blank first, then every percent escape becomes the
    // character it encodes. Nothing when an escape is malformed or the bytes
    // are not UTF-8.
    static std::optional<QString> stringByDecodingURLFormat(const QString& text);

private:
    static bool hasUtf8Form(const QString& text);
    static int hexValue(char c);
};

}  // namespace mirvale
