#include "ui/Tint.h"

#include <QApplication>
#include <QWidget>

namespace ui {

namespace {
QColor& currentTint() {
    static QColor tint = Tint::kToolkitDefault;
    return tint;
}
}  // namespace

QColor Tint::defaultColor() { return currentTint(); }

void Tint::setDefaultColor(const QColor& color) {
    const QColor next = color.isValid() ? color : kToolkitDefault;
    if (next == currentTint()) return;
    currentTint() = next;
    // Controls already on screen draw again in the new colour.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

}  // namespace ui
