/*
 * Both public helpers first refuse a text with an unpaired surrogate, using hasUtf8Form. md5 then
 * hashes the UTF-8 bytes. stringByDecodingURLFormat turns "+" into blanks, resolves percent
 * escapes byte by byte, and decodes the result as strict UTF-8.
 */
#include "shell/StringMD5Ext.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace mirvale {
bool StringMD5Ext::hasUtf8Form(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            // A high surrogate must be followed by a low one, and the pair is skipped as one
            // character; a low surrogate on its own fails.
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

int StringMD5Ext::hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<QString> StringMD5Ext::md5(const QString& text) {
    if (!hasUtf8Form(text)) return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::optional<QString> StringMD5Ext::stringByDecodingURLFormat(const QString& text) {
    if (!hasUtf8Form(text)) return std::nullopt;
    QString plusless = text;
    // Done before the escapes are read, so "%2B" still yields a literal "+".
    plusless.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray in = plusless.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // An escape needs two more bytes: in "a%2" the % sits at 1, and 1 + 2 ≥ 3 fails.
        if (i + 2 >= in.size()) return std::nullopt;
        const int high = hexValue(in[i + 1]), low = hexValue(in[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "%41": 4 × 16 + 1 = 65, the byte of "A".
        out.append(char(high * 16 + low));
        i += 2;
    }
    // Checking the error flag makes bytes that are not UTF-8, such as a lone "%FF", fail rather
    // than become replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(out);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

}  // namespace mirvale
