#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <mutex>

#include "ui/SegmentedControl.h"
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

// One segment of a segmented control: a tab with its title, selected or
// not, that a press selects.
class SegmentInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentInterface(SegmentedControl* control, int index) : control_(control), index_(index) {}

    bool isValid() const override { return control_ && index_ < control_->numberOfSegments(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return control_ ? control_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && control_ ? control_->titleForSegment(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = control_->segmentRect(index_);
        return {control_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = control_->selectedSegmentIndex() == index_;
        s.invisible = !control_->isVisible();
        s.disabled = !control_->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid() && control_->isEnabled()) control_->tapSegment(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SegmentedControl> control_;
    int index_;
};

// A segmented control: named after its selected segment, with every segment
// as a child, so each can be found by its title, not only the one selected.
class SegmentedControlInterface : public NamedWidget {
public:
    explicit SegmentedControlInterface(SegmentedControl* control)
        : NamedWidget(control, QAccessible::PageTabList, [control] { return control->selectedTitle(); }) {}
    ~SegmentedControlInterface() override {
        for (QAccessible::Id id : std::as_const(segments_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return control()->numberOfSegments(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (const QAccessible::Id id = segments_.value(index)) return QAccessible::accessibleInterface(id);
        auto* segment = new SegmentInterface(control(), index);
        segments_.insert(index, QAccessible::registerAccessibleInterface(segment));
        return segment;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = segments_.cbegin(); it != segments_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return child(control()->segmentAt(control()->mapFromGlobal(QPoint(x, y))));
    }

private:
    SegmentedControl* control() const { return static_cast<SegmentedControl*>(widget()); }

    mutable QHash<int, QAccessible::Id> segments_;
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
        return new SegmentedControlInterface(static_cast<SegmentedControl*>(widget));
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
