#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include <functional>
#include <mutex>

#include "ui/TableViewCell.h"

namespace ui {

namespace {

// A widget whose name comes from a function, asked each time.
class NamedWidget : public QAccessibleWidget {
public:
    NamedWidget(QWidget* widget, QAccessible::Role role, std::function<QString()> name)
        : QAccessibleWidget(widget, role), name_(std::move(name)) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString explicitName = widget()->accessibleName();
            return explicitName.isEmpty() ? name_() : explicitName;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* cell = qobject_cast<TableViewCell*>(widget())) {
            s.selectable = true;
            s.selected = cell->isSelected();
            s.checkable = cell->accessoryType() == TableViewCell::Accessory::Checkmark;
            s.checked = s.checkable;
        }
        return s;
    }

private:
    std::function<QString()> name_;
};

QAccessibleInterface* viewInterfaceFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (className == QLatin1String("ui::TableViewCell") || className == QLatin1String("ui::CollectionViewCell")) {
        return new NamedWidget(widget, QAccessible::ListItem, [widget] {
            if (auto* cell = qobject_cast<TableViewCell*>(widget)) return cell->accessibleText();
            // Collection cells: the texts of their labels, in order.
            QStringList texts;
            for (QLabel* label : widget->findChildren<QLabel*>())
                if (label->isVisibleTo(widget) && !label->text().isEmpty()) texts << label->text();
            return texts.join(QStringLiteral(", "));
        });
    }
    if (className == QLatin1String("ui::TableView") || className == QLatin1String("ui::CollectionView"))
        return new NamedWidget(widget, QAccessible::List, [] { return QString(); });
    if (className == QLatin1String("ui::ImageView"))
        return new NamedWidget(widget, QAccessible::Graphic, [widget] { return widget->toolTip(); });
    if (className == QLatin1String("ui::SegmentedControl"))
        return new NamedWidget(widget, QAccessible::PageTabList,
                               [widget] { return widget->property("selectedTitle").toString(); });
    if (className == QLatin1String("ui::PickerView"))
        return new NamedWidget(widget, QAccessible::List,
                               [widget] { return widget->property("selectedTitles").toString(); });
    if (className == QLatin1String("ui::PhotoBrowser"))
        return new NamedWidget(widget, QAccessible::Dialog,
                               [widget] { return widget->property("pageText").toString(); });
    return nullptr;
}

}  // namespace

void Accessibility::install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(viewInterfaceFactory); });
}

}  // namespace ui
