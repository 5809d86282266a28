#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace testsupport {

// What a value nested too deep is made of: arrays, objects, or both in turn.
enum class Nesting { Arrays, Objects, Mixed };

// `levels` arrays or objects one inside the other around `text`. Each level
// holds a plain value before the deeper one, so a check that looked only at
// the first element would miss it.
inline QJsonValue nestedJson(Nesting kind, int levels, const QString& text) {
    QJsonValue value = text;
    for (int level = 0; level < levels; ++level) {
        const bool array = kind == Nesting::Arrays || (kind == Nesting::Mixed && level % 2 == 0);
        if (array) value = QJsonArray{1, value};
        else value = QJsonObject{{"a", 1}, {"b", value}};
    }
    return value;
}

}  // namespace testsupport
