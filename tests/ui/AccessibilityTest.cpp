#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ui/Button.h"
#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/SegmentedControl.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace {

struct OneWheel : ui::PickerViewDataSource, ui::PickerViewDelegate {
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView&, int) override { return 3; }
    QString titleForRow(ui::PickerView&, int row, int component) override {
        return QStringLiteral("%1%2").arg(QChar('A' + component)).arg(row);
    }
};

// Each control, as a screen would set it up, and what a screen reader hears.
TEST(Accessibility, ControlsAndCellsNameWhatTheyShow) {
    OneWheel wheel;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {"label", [] { return std::make_unique<ui::Label>("保存"); }, QAccessible::StaticText, "保存"},
        {"button",
         [] {
             auto b = std::make_unique<ui::Button>(ui::Button::Type::System);
             b->setTitle("提交");
             return b;
         },
         QAccessible::Button, "提交"},
        {"text field",
         [] {
             auto f = std::make_unique<ui::TextField>();
             f->setPlaceholder("请输入手机号");
             return f;
         },
         QAccessible::EditableText, "请输入手机号"},
        {"segmented control",
         [] {
             auto s = std::make_unique<ui::SegmentedControl>(QStringList{"男", "女"});
             s->setSelectedSegmentIndex(1);
             return s;
         },
         QAccessible::PageTabList, "女"},
        {"picker",
         [&wheel] {
             auto p = std::make_unique<ui::PickerView>();
             p->setDataSource(&wheel);
             p->setDelegate(&wheel);
             p->selectRow(2, 1, false);
             return p;
         },
         QAccessible::List, "A0 B2"},
        {"subtitle cell",
         [] {
             auto c = std::make_unique<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle);
             c->textLabel()->setText("张三");
             c->detailTextLabel()->setText("内科");
             return c;
         },
         QAccessible::ListItem, "张三, 内科"},
        {"custom cell",
         [] {
             auto c = std::make_unique<ui::TableViewCell>();
             new QLabel("自定义", c->contentView());
             return c;
         },
         QAccessible::ListItem, "自定义"},
        {"collection cell",
         [] {
             auto c = std::make_unique<ui::CollectionViewCell>();
             new QLabel("12", c->contentView());
             return c;
         },
         QAccessible::ListItem, "12"},
        {"image view",
         [] {
             auto v = std::make_unique<ui::ImageView>();
             v->setToolTip("头像");
             return v;
         },
         QAccessible::Graphic, "头像"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> widget = c.make();
        widget->show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget.get());
        ASSERT_NE(iface, nullptr) << c.what;
        EXPECT_EQ(iface->role(), c.role) << c.what;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.what;
    }
}

// Every segment can be found by its title, not only the selected one, and
// pressed as a tap would.
TEST(Accessibility, SegmentsAreTabsOfTheirOwn) {
    ui::SegmentedControl control({"通知", "咨询"});
    control.resize(300, 29);
    control.setSelectedSegmentIndex(0);
    control.show();
    int changes = 0;
    control.setValueChangedHandler([&](ui::SegmentedControl&) { ++changes; });
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 2);
    const QRect whole(control.mapToGlobal(QPoint(0, 0)), control.size());
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* segment = list->child(i);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->role(), QAccessible::PageTab);
        EXPECT_EQ(segment->text(QAccessible::Name), control.titleForSegment(i));
        EXPECT_EQ(segment->parent(), list);
        EXPECT_EQ(list->indexOfChild(segment), i);
        EXPECT_EQ(list->child(i), segment) << "asked again, the same segment";
        EXPECT_EQ(segment->state().selected, i == 0);
        EXPECT_TRUE(whole.contains(segment->rect())) << i;
        EXPECT_EQ(list->childAt(segment->rect().center().x(), segment->rect().center().y()), segment);
    }
    EXPECT_FALSE(list->child(0)->rect().intersects(list->child(1)->rect()));

    QAccessibleInterface* consult = list->child(1);
    ASSERT_NE(consult->actionInterface(), nullptr);
    consult->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(consult->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(list->text(QAccessible::Name), "咨询");
    consult->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(changes, 1) << "the selected segment again: no change";

    // Fewer segments: the ones gone are no longer children.
    control.setItems({"通知"});
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(1), nullptr);
    EXPECT_FALSE(consult->isValid());
}

}  // namespace
