/*
 * Checks a client's write against the declared limits: checkField takes one key's new JSON value,
 * checkRecord the whole record as it would be stored, and checkFile an upload's byte count. Each
 * returns an empty Error when the value passes. Otherwise it returns a ValueTooLong,
 * InvalidCharacters or FileTooLarge error whose cause names the key and the limit. For a
 * non-string value, checkField bounds its nesting depth before the recursive checkTexts walk, so
 * that walk's depth is bounded too.
 */
#include "backend/WriteBounds.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "servicewatch/ServiceText.h"

namespace backend {

Error WriteBounds::tooLong(const QString& what, qint64 maximum, const char* unit) {
    Error e = Error::make(Error::ValueTooLong);
    // With what = "'title'", maximum 100 and unit "characters", the cause reads "'title' is longer
    // than 100 characters".
    e.cause = QStringLiteral("%1 is longer than %2 %3").arg(what).arg(maximum).arg(QString::fromLatin1(unit));
    return e;
}

bool WriteBounds::isShortText(const QString& text) { return servicewatch::ServiceText::isShortText(text); }

Error WriteBounds::checkTexts(const QString& key, const QJsonValue& value) {
    // Every string, array element and object key at any depth is held to the long-text bound, and
    // the first failure found, depth first, is returned.
    if (value.isString() && value.toString().size() > kMaximumTextLength)
        return tooLong(QStringLiteral("a text of '%1'").arg(key), kMaximumTextLength, "characters");
    if (value.isArray())
        for (const QJsonValue& element : value.toArray())
            if (Error e = checkTexts(key, element)) return e;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().size() > kMaximumTextLength)
                return tooLong(QStringLiteral("a key within '%1'").arg(key), kMaximumTextLength, "characters");
            if (Error e = checkTexts(key, it.value())) return e;
        }
    }
    return {};
}

Error WriteBounds::checkField(const QString& key, const QJsonValue& value, const FieldBound& bound) {
    // Arrays, objects, numbers and other non-strings get only the nesting and long-text checks; a
    // key's own maximum and short-text rule apply only when the value itself is a string.
    if (!value.isString()) {
        if (servicewatch::ServiceNesting::deeperThan(value, kMaximumNesting)) {
            Error e = Error::make(Error::ValueTooLong);
            e.cause = QStringLiteral("'%1' is nested deeper than %2 levels").arg(key).arg(kMaximumNesting);
            return e;
        }
        return checkTexts(key, value);
    }
    const QString text = value.toString();
    // An explicit maximumLength wins, then 100 for a short text, then 10000. For example,
    // {maximumLength 40, shortText true} caps the text at 40 and still checks its characters.
    const int maximum = bound.maximumLength > 0 ? bound.maximumLength
                        : bound.shortText       ? kMaximumShortTextLength
                                                : kMaximumTextLength;
    if (text.size() > maximum) return tooLong(QStringLiteral("'%1'").arg(key), maximum, "characters");
    if (bound.shortText && !isShortText(text)) {
        Error e = Error::make(Error::InvalidCharacters);
        e.cause = QStringLiteral("'%1' holds a control or direction character").arg(key);
        return e;
    }
    return {};
}

qint64 WriteBounds::storedSize(const QJsonObject& data) {
    // Counts bytes of the compact UTF-8 JSON encoding, so non-ASCII text takes more bytes than it
    // has characters.
    return QJsonDocument(data).toJson(QJsonDocument::Compact).size();
}

Error WriteBounds::checkRecord(const QJsonObject& data, const QJsonObject* before) {
    const qint64 size = storedSize(data);
    // An oversized record still passes when it is no larger than its stored form, so a 300 KiB
    // record trimmed to 290 KiB is accepted. A new record, with no before, must fit within 256
    // KiB.
    if (size <= kMaximumRecordBytes || (before && size <= storedSize(*before))) return {};
    return tooLong(QStringLiteral("the record"), kMaximumRecordBytes, "bytes");
}

Error WriteBounds::checkFile(qint64 bytes) {
    if (bytes <= kMaximumFileBytes) return {};
    Error e = Error::make(Error::FileTooLarge);
    e.cause = QStringLiteral("the file is larger than %1 bytes").arg(kMaximumFileBytes);
    return e;
}

}  // namespace backend
