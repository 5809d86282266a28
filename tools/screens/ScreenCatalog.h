#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace screens {

// One screen the launcher can open: a name to ask for it by, a line saying
// what it shows, and a function that builds its root widget.
struct ScreenEntry {
    QString name;
    QString summary;
    std::function<QWidget*()> make;
};

const std::vector<ScreenEntry>& catalog();
const ScreenEntry* findScreen(const QString& name);

}  // namespace screens
