#include "ui/AccessibleRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "ui/TabBar.h"

namespace ui {
namespace {

// A widget with a fixed role; "press" runs `press` when given.
class RoleInterface : public QAccessibleWidget {
public:
    RoleInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
        if (role == QAccessible::PageTab) addControllingSignal(QStringLiteral("clicked()"));
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* tab = qobject_cast<TabBarButton*>(widget())) {
            s.selectable = true;
            s.selected = tab->isSelected();
        }
        return s;
    }
    QStringList actionNames() const override {
        if (qobject_cast<TabBarButton*>(widget())) return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (auto* tab = qobject_cast<TabBarButton*>(widget()); tab && name == pressAction()) {
            tab->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* roleInterfaceFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = widget->property("ui.accessibleRole");
    if (role.isValid()) return new RoleInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (className == QLatin1String("ui::TabBarButton")) return new RoleInterface(widget, QAccessible::PageTab);
    if (className == QLatin1String("ui::TabBar")) return new RoleInterface(widget, QAccessible::PageTabList);
    if (className == QLatin1String("ui::NavigationBar")) return new RoleInterface(widget, QAccessible::ToolBar);
    return nullptr;
}

}  // namespace

void AccessibleRoles::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(roleInterfaceFactory);
}

void AccessibleRoles::setRole(QWidget* widget, int role) {
    install();
    widget->setProperty("ui.accessibleRole", role);
}

void AccessibleRoles::notifyStateChanged(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace ui
