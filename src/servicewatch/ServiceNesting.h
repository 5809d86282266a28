#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace servicewatch {

// How deep the service lets a client nest a value, the same in the records
// engine and the realtime engine. What is stored must read back: Qt's JSON
// reader refuses a document nested about 1,024 levels deep, so a deeper value
// would be stored and then lost.
//
// Levels: one array or object is one level. The value of a record's field, of
// a conversation's attribute or of a message's attribute is itself at level 1,
// and an array or object at level n holds its elements at level n + 1. So a
// text or a number is no level deep, [] and {"a": 1} are one, [[1]] and
// {"a": [1]} two; a value may go kMaximumLevels deep.
class ServiceNesting {
public:
    static constexpr int kMaximumLevels = 32;

    // Whether `value` goes more than `levels` levels deep. It looks no deeper
    // than `levels` + 1, however deep the value goes.
    static bool deeperThan(const QJsonValue& value, int levels) {
        if (!value.isArray() && !value.isObject()) return false;
        if (levels <= 0) return true;
        if (value.isArray()) {
            for (const QJsonValue& element : value.toArray())
                if (deeperThan(element, levels - 1)) return true;
            return false;
        }
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (deeperThan(it.value(), levels - 1)) return true;
        return false;
    }
};

}  // namespace servicewatch
