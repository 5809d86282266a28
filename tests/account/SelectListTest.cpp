/*
 * Drives RInfoSelectListController inside a navigation stack on the fixture's window and checks
 * what it shows and what it hands back. SetUp places a root screen under a navigation controller.
 * Each test then pushes a list and advances the fixture's clock. It reads the ticked rows through
 * tickedRows and, for catalogues, compares the rows with names fetched straight from the backend
 * by catalogueNames. A pick reaches the test through the content block, which appends to picked,
 * and the stack is then expected back at root.
 */
#include <QSignalSpy>

#include "AccountFixture.h"
#include "account/RInfoSelectListController.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

using mirvale::RInfoSelectListController;

namespace accounttest {

// Each test gets a fresh root and stack from SetUp. The content blocks the tests install append
// every Choice to picked in arrival order, so a test can count picks and read the first one.
class SelectListTest : public AccountFixture {
protected:
    mirvale::VARQBaseViewController* root = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
    std::vector<RInfoSelectListController::Choice> picked;

    // The stack is made the window's root here, before any list is pushed, so every pushed list
    // lays out on the fixture's window and its cells can be read.
    void SetUp() override {
        AccountFixture::SetUp();
        root = new mirvale::VARQBaseViewController;
        stack = new mirvale::VARQNavigationController(root);
        window->setRootViewController(stack);
    }

    // Pushes a list of `type` ticking `current`, and waits for its rows.
    RInfoSelectListController* open(const QString& type, const QString& current = {}) {
        auto* list = new RInfoSelectListController;
        list->setType(type);
        list->setSelectString(current);
        list->setContentBlock([this](const RInfoSelectListController::Choice& c) { picked.push_back(c); });
        // The spy is connected before the push so a dataLoaded emitted during the push or the
        // following second is not missed.
        QSignalSpy loaded(list, &RInfoSelectListController::dataLoaded);
        stack->pushViewController(list, true);
        time.advanceSeconds(1);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !loaded.isEmpty(); }));
        // The first argument of the first emission must be true. A false load fails the test here,
        // but the list is still returned so later checks report too.
        EXPECT_TRUE(loaded.first().first().toBool());
        return list;
    }
    // A row counts as ticked when its tag300 image view is visible within its cell; its tag200
    // label text is collected. Rows with no cell are skipped, so only rows in view are checked.
    static QStringList tickedRows(RInfoSelectListController* list) {
        QStringList ticked;
        for (int row = 0; row < list->rowCount(); ++row) {
            auto* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
            if (!cell) continue;  // out of view
            if (cell->contentView()->findChild<ui::ImageView*>(QStringLiteral("tag300"))->isVisibleTo(cell))
                ticked << cell->contentView()->findChild<ui::Label*>(QStringLiteral("tag200"))->text();
        }
        return ticked;
    }
    // Reads every object of className from the backend and returns their name values in the order
    // the query yields them. The error argument is ignored; the caller's isEmpty check catches a
    // query that returned nothing.
    QStringList catalogueNames(const char* className) {
        QStringList names;
        bool done = false;
        backend::Query(QString::fromUtf8(className))
            .findObjectsInBackground([&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
                for (const auto& row : rows) names << row->objectForKey(QStringLiteral("name")).toString();
                done = true;
            });
        // The callback arrives asynchronously, so this waits on the flag rather than on the
        // fixture's clock.
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return names;
    }
};

// Type "3" is a fixed list. Its rows, title and tick must all be present right after the push, and
// a pick hands back the title as a QString alternative of Choice.
TEST_F(SelectListTest, TitlesShowAtOnceInTheirOrderAndAPickHandsTheText) {
    auto* list = new RInfoSelectListController;
    list->setType(QStringLiteral("3"));
    list->setSelectString(QStringLiteral("主任医师"));
    list->setContentBlock([this](const RInfoSelectListController::Choice& c) { picked.push_back(c); });
    stack->pushViewController(list, true);
    time.advanceSeconds(1);
    // No query: the rows are there before any answer could come.
    EXPECT_EQ(list->titles(), (QStringList{"主治医师", "副主任医师", "主任医师", "住院医师"}));
    EXPECT_EQ(list->title(), QStringLiteral("选择科室"));
    EXPECT_EQ(tickedRows(list), QStringList{"主任医师"});

    // Row 1 in the order checked above is the second title, so the single Choice must hold that
    // text. The list is expected to pop itself, leaving root on top.
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    time.advanceSeconds(1);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(std::get<QString>(picked[0]), QStringLiteral("副主任医师"));
    EXPECT_EQ(stack->topViewController(), root);
}

TEST_F(SelectListTest, CataloguesListTheirNamesTickTheCurrentAndHandTheRecordItself) {
    struct Case {
        const char* type;
        const char* className;
        const char* current;
    };
    // Type "1" is expected to list GeneralDepartment and type "2" Hospital. Each current names a
    // record the seeded service holds in that class.
    for (const Case c : {Case{"1", "GeneralDepartment", "儿科"}, Case{"2", "Hospital", "市中医医院"}}) {
        SCOPED_TRACE(c.type);
        picked.clear();
        const QStringList names = catalogueNames(c.className);
        // An empty catalogue would let the shown-rows comparison pass on an empty list, so the
        // case stops here.
        ASSERT_FALSE(names.isEmpty());
        auto* list = open(QString::fromUtf8(c.type), QString::fromUtf8(c.current));
        EXPECT_EQ(list->title(), QStringLiteral("选择科室"));
        QStringList shown;
        for (int row = 0; row < list->rowCount(); ++row) shown << list->rowText(row);
        EXPECT_EQ(shown, names);
        EXPECT_EQ(tickedRows(list), QStringList{QString::fromUtf8(c.current)});

        // The row for current is looked up in the backend's order, which the shown-rows check has
        // just matched to the list's order.
        const int row = static_cast<int>(names.indexOf(QString::fromUtf8(c.current)));
        // The model is taken before the pick so the handed-back record can be compared by pointer
        // with the object the row was built from.
        const auto model = std::dynamic_pointer_cast<mirvale::RBackendObjectModel>(list->models().at(row));
        list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(row, 0));
        time.advanceSeconds(1);
        ASSERT_EQ(picked.size(), 1u);
        const backend::ObjectPtr record = std::get<backend::ObjectPtr>(picked[0]);
        ASSERT_TRUE(record);
        EXPECT_EQ(record, model->object());  // the record itself, not a copy
        EXPECT_EQ(record->className(), QString::fromUtf8(c.className));
        EXPECT_FALSE(record->objectId().isEmpty());
        EXPECT_EQ(record->objectForKey(QStringLiteral("name")).toString(), QString::fromUtf8(c.current));
        EXPECT_EQ(stack->topViewController(), root);
    }
}

// A current that matches no name ticks no row. The second list is pushed without animation,
// loaded, popped and deleted. Its content block must never fire once the pending answer has been
// delivered.
TEST_F(SelectListTest, NoMatchTicksNothingAndAnAnswerAfterLeavingChangesNothing) {
    auto* list = open(QStringLiteral("1"), QStringLiteral("不存在的科室"));
    EXPECT_TRUE(tickedRows(list).isEmpty());

    auto* leaving = new RInfoSelectListController;
    leaving->setType(QStringLiteral("2"));
    leaving->setContentBlock([this](const RInfoSelectListController::Choice& c) { picked.push_back(c); });
    stack->pushViewController(leaving, false);
    // Loading the view is what starts the list's query, so deleting it afterwards leaves an answer
    // in flight.
    leaving->view();
    stack->popViewController(false);
    delete leaving;  // gone before its query answers
    // Waiting for the client to go idle lets the pending answer arrive, and processEvents runs
    // anything it queued. A late delivery to the deleted list would show up in picked.
    client()->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(picked.empty());
}

}  // namespace accounttest
