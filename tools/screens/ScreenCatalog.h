#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {
class ViewController;
}

namespace screens {

// One screen the launcher can open: a name to ask for it by, a line saying
// what it shows, and a function that builds its root widget, or one that
// builds its root screen (which the window then owns and shows appearing).
struct ScreenEntry {
    QString name;
    QString summary;
    std::function<QWidget*()> make;
    std::function<ui::ViewController*()> makeController = {};
};

const std::vector<ScreenEntry>& catalog();
const ScreenEntry* findScreen(const QString& name);

}  // namespace screens
