#pragma once

// How much the service takes from a client in one write. The service's own
// side (the operator's tool) is not bound. A client's write is refused:
//
//   a text of a record (at any depth)     longer than kMaximumTextLength
//   a field's value                       nested deeper than kMaximumNesting
//                                         (levels: servicewatch::ServiceNesting)
//   a name or other short text            longer than kMaximumShortTextLength,
//                                         or holding a control character, a
//                                         line or paragraph separator, a
//                                         direction control or half a
//                                         surrogate pair
//   a record, as stored                   larger than kMaximumRecordBytes
//   a file                                larger than kMaximumFileBytes
//
// Which keys are names or short texts, and any shorter bound of a key, come
// with a class's rules (ClassRules::fieldBounds). A value the write leaves as
// it is stored passes whatever its length: a bound never keeps a client from
// saving a record it did not lengthen. Lengths count UTF-16 code units, as
// the app's own input limits do.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "backend/Error.h"
#include "servicewatch/ServiceNesting.h"

namespace backend {

// A key's bound in clients' writes.
struct FieldBound {
    int maximumLength = 0;   // 0: kMaximumShortTextLength for a short text, else kMaximumTextLength
    bool shortText = false;  // a name or other one-line text that lists show
};

class WriteBounds {
public:
    static constexpr int kMaximumTextLength = 10000;
    static constexpr int kMaximumShortTextLength = 100;
    static constexpr qint64 kMaximumRecordBytes = 256 * 1024;
    static constexpr qint64 kMaximumFileBytes = 20 * 1024 * 1024;
    static constexpr int kMaximumNesting = servicewatch::ServiceNesting::kMaximumLevels;

    // One key's new value: its texts, and for a short text its characters.
    static Error checkField(const QString& key, const QJsonValue& value, const FieldBound& bound);
    // A record as it would be stored; `before`: its stored fields, none when new.
    static Error checkRecord(const QJsonObject& data, const QJsonObject* before = nullptr);
    static Error checkFile(qint64 bytes);
    static qint64 storedSize(const QJsonObject& data);

    // Whether a name or short text may hold `text`.
    static bool isShortText(const QString& text);

private:
    // Reached only with a value within kMaximumNesting, so its recursion is bound too.
    static Error checkTexts(const QString& key, const QJsonValue& value);
    static Error tooLong(const QString& what, qint64 maximum, const char* unit);
};

}  // namespace backend
