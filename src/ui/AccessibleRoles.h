#pragma once

class QWidget;

namespace ui {

// Roles and actions for the toolkit's own painted widgets, so screen readers
// and automation read and press what a person sees.
class AccessibleRoles {
public:
    // Installs the toolkit's accessibility factory once.
    static void install();
    static void notifyStateChanged(QWidget* widget);
    // Gives a widget a role (a QAccessible::Role) in place of its class's.
    static void setRole(QWidget* widget, int role);
};

}  // namespace ui
