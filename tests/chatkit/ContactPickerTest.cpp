#include <gtest/gtest.h>

#include "ChatKitFixture.h"
#include "chatkit/ContactPickerController.h"
#include "ui/TableViewCell.h"

#include <QLabel>

namespace chatkittest {
namespace {

using chatkit::ContactPickerController;

QList<chatkit::ParticipantPtr> contacts(const QStringList& ids) {
    QList<chatkit::ParticipantPtr> list;
    for (const QString& id : ids) list.append(std::make_shared<TestParticipant>(id, QStringLiteral("Dr ") + id));
    return list;
}

TEST(ContactPicker, ListsTheGivenIdsLessTheExcludedOnesEachOnce) {
    struct Case {
        const char* name;
        QStringList contactIds, userIds, excluded, listed;
    } cases[] = {
        {"ids to list win over contacts", {"a", "b", "c"}, {"b", "c"}, {}, {"b", "c"}},
        {"own id excluded", {"me", "a", "b"}, {"me", "a", "b"}, {"me"}, {"a", "b"}},
        {"no ids: the contacts", {"a", "me"}, {}, {"me"}, {"a"}},
        {"duplicates and blanks once", {}, {"a", "", "a", "b"}, {}, {"a", "b"}},
        {"everyone excluded", {"a"}, {"a"}, {"a"}, {}},
        {"nothing at all", {}, {}, {"me"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactPickerController picker(contacts(c.contactIds), c.userIds, c.excluded, true);
        EXPECT_EQ(picker.listedIds(), c.listed);
    }
}

TEST(ContactPicker, MultipleSelectionAnswersTheChosenIdsInListOrderAndCancelAnswersNone) {
    ContactPickerController picker(contacts({"a", "b", "c"}), {"a", "b", "c", "me"}, {"me"}, true);
    picker.view()->resize(375, 600);
    QList<QStringList> answers;
    picker.setSelectionHandler([&](const QStringList& ids) { answers.append(ids); });
    picker.toggleSelectionAtIndex(2);
    picker.toggleSelectionAtIndex(0);
    picker.toggleSelectionAtIndex(1);
    picker.toggleSelectionAtIndex(1);  // unchosen again
    picker.toggleSelectionAtIndex(7);  // out of range: nothing
    EXPECT_TRUE(answers.isEmpty()) << "nothing is answered before the person confirms";
    auto* cell = picker.tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "Dr a");
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCell::Accessory::Checkmark);
    picker.confirm();
    picker.cancel();  // one answer per picker
    EXPECT_EQ(answers, QList<QStringList>{(QStringList{"a", "c"})});

    ContactPickerController cancelled(contacts({"a"}), {}, {}, true);
    cancelled.setSelectionHandler([&](const QStringList& ids) { answers.append(ids); });
    cancelled.toggleSelectionAtIndex(0);
    cancelled.cancel();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_TRUE(answers[1].isEmpty());
}

TEST(ContactPicker, SingleSelectionAnswersAtTheFirstChoice) {
    ContactPickerController picker(contacts({"a", "b"}), {}, {}, false);
    QList<QStringList> answers;
    picker.setSelectionHandler([&](const QStringList& ids) { answers.append(ids); });
    picker.toggleSelectionAtIndex(1);
    picker.toggleSelectionAtIndex(0);
    EXPECT_EQ(answers, QList<QStringList>{QStringList{"b"}});
}

}  // namespace
}  // namespace chatkittest
