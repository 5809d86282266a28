// The consultation menu, the department grid, the doctor list and the
// department chooser against the demo service.
#include <gtest/gtest.h>

#include "ConsultFixture.h"
#include "chat/RDepartmentSelectController.h"
#include "chat/RDoctorDetailController.h"
#include "chat/RDoctorSelectCell.h"
#include "chat/RDoctorSelectController.h"
#include "chat/VARQConsultChooseDepartmentViewController.h"
#include "chat/VARQConsultHistoryViewController.h"
#include "chat/VARQConsultViewController.h"
#include "records/RecordKeys.h"
#include "shell/VARQAlertController.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQWebViewController.h"
#include "ui/CollectionView.h"
#include "ui/InfiniteScrollingView.h"
#include "ui/ProgressHud.h"
#include "widgets/VARQChooseMinistrativeOfficeDetailCell.h"
#include "widgets/VARQChooseMinistrativeOfficeThemeCell.h"
#include "widgets/VARQSubcribeTableHeadView.h"

using namespace consulttest;
using mirvale::VARQConsultViewController;

namespace consultmenutest {

// Fixture that adds three helpers to ConsultFixture. menu() builds a shown menu, tapRow() taps a
// row of its table, and setMembership() rewrites the signed-in doctor's record and signs in again.
// Each test case starts a new screen through these helpers, so no case inherits a presented view
// or a pushed screen from the one before.
class ConsultMenu : public ConsultFixture {
protected:
    // Loads the user information right after showing the screen, so the rows check the sign-in
    // state as it is at that moment. Each call makes a new screen that starts with one view
    // controller on its stack.
    VARQConsultViewController* menu() {
        auto* screen = show(new VARQConsultViewController);
        screen->loadUserInformation();
        return screen;
    }
    // Calls the table delegate directly instead of clicking, so the result depends only on the
    // row. Every row is in section 0: row 0 leads to the department grid, and rows 1 and 2 lead to
    // the history, as the tests below check.
    void tapRow(VARQConsultViewController* screen, int row) {
        screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath{0, row});
    }
    // Sets (or, with nullptr, removes) the signed-in doctor's membership as the service would.
    void setMembership(const char* type) {
        // Takes the object id from the record the app holds now, so the write reaches the same
        // record that signIn() then reloads.
        const QString id = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation()->objectId();
        // The first branch writes "type" with the given text, which may be empty. The second
        // branch passes no values and lists "type" as a key to drop. This keeps "absent" and
        // "empty" as two separate cases for the membership test.
        asService([&](mirvale::ServiceRecordWriter& records) {
            if (type) ASSERT_FALSE(records.update("DoctorInformation", id, {{"type", u(type)}}));
            else ASSERT_FALSE(records.update("DoctorInformation", id, {}, {"type"}));
        });
        // Signs in again so the app's copy of the record carries the value just written. Without
        // this, the menu would still test the previous membership.
        signIn();
    }
};

// With nobody signed in, each of the three rows presents a view instead of pushing one, and the
// stack keeps its single screen. The realtime client stays at Initial, so no row opens it before
// the sign-in check.
TEST_F(ConsultMenu, WithoutARecordEveryRowPresentsTheSignIn) {
    // Each row gets a fresh menu. A view presented by the previous row would otherwise still sit
    // on top of the screen.
    for (int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        auto* screen = menu();
        tapRow(screen, row);
        ASSERT_NE(screen->navigationController()->presentedViewController(), nullptr);
        EXPECT_EQ(screen->navigationController()->viewControllers().size(), 1);
        EXPECT_EQ(manager()->client()->status(), realtime::ClientStatus::Initial);
    }
}

// Membership is read from the record's "type". An absent or empty value gets the alert with two
// items; any other text opens the grid. The last case is empty again after three members, so the
// check runs on each tap rather than being remembered from an earlier success.
TEST_F(ConsultMenu, MembershipIsTestedOnEveryTapOfTheFirstRow) {
    signIn();
    struct Case {
        const char* type;  // nullptr: absent
        bool member;
    } cases[] = {{nullptr, false}, {"", false}, {"VIP1", true}, {"VIP3", true}, {"金卡", true}, {"", false}};
    // All cases share one sign-in and run in order. setMembership() changes the record before each
    // case, and the client stays open from the member cases into the final refused one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(absent)");
        setMembership(c.type);
        auto* screen = menu();
        tapRow(screen, 0);
        if (!c.member) {
            // The alert, and nothing opened, also once the client is open from an earlier case.
            auto* alert = qobject_cast<mirvale::VARQAlertController*>(screen->presentedViewController());
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->content(), u("您并非我们的会员，申请成为会员后才能预约就医"));
            ASSERT_EQ(alert->itemsArray().size(), 2);
            EXPECT_EQ(alert->itemsArray()[0].title, u("申请会员"));
            EXPECT_EQ(alert->itemsArray()[1].title, u("再看看"));
            EXPECT_EQ(topOf(screen), screen);
            continue;
        }
        // For a member, the grid is pushed only after the realtime client has opened, so the test
        // waits for the push. The client is open under the approved phone number as its client id.
        ASSERT_TRUE(waitUntil([&] { return topOf(screen) != screen; }));
        EXPECT_NE(qobject_cast<mirvale::RDepartmentSelectController*>(topOf(screen)), nullptr);
        EXPECT_EQ(manager()->client()->status(), realtime::ClientStatus::Opened);
        EXPECT_EQ(manager()->client()->clientId(), u(accounttest::kApprovedPhone));
    }
}

// Rows 1 and 2 open the history. Before pushing it, the menu makes sure the realtime client
// belongs to the current user, reopening it if it is open for another id.
TEST_F(ConsultMenu, HistoryRowsOpenTheClientForTheSignedInUserFirst) {
    signIn();
    // A client left open for somebody else is reopened for the signed-in user.
    ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError());
    signIn("13800000002");
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        auto* screen = menu();
        tapRow(screen, row);
        ASSERT_TRUE(waitUntil([&] { return topOf(screen) != screen; }));
        EXPECT_NE(qobject_cast<mirvale::VARQConsultHistoryViewController*>(topOf(screen)), nullptr);
        EXPECT_EQ(manager()->client()->clientId(), u("13800000002"));
    }
}

// Logging out the backend client leaves the app's record in place. The menu therefore passes its
// own sign-in check, and the failure comes from the realtime open.
TEST_F(ConsultMenu, AClientThatCannotOpenShowsNetworkFailureAndStays) {
    signIn();
    auto* screen = menu();
    // The record stays while the backend session is gone: the realtime service refuses the open.
    client()->logOut();
    tapRow(screen, 1);
    // The caption is a text-mode HUD on the menu's own view, and nothing is pushed.
    ASSERT_TRUE(waitUntil([&] { return hudText(screen->view()) == u("网络异常"); }));
    EXPECT_EQ(hudOn(screen->view())->mode(), ui::ProgressHud::Mode::Text);
    EXPECT_EQ(topOf(screen), screen);
    // Once 1.6 s of test time has passed, the caption has hidden itself, so its display time is no
    // longer than that.
    time.advanceSeconds(1.6);
    EXPECT_EQ(hudOn(screen->view()), nullptr);
}

// membershipPageUrl() adds "?id=" only for a non-empty phone number and percent-encodes that
// number. For example, "139 0000&x=1" becomes id=139%200000%26x%3D1, so spaces, '&' and '=' cannot
// add query fields of their own.
TEST_F(ConsultMenu, MembershipPageCarriesTheEncodedNumber) {
    signIn();
    const auto record = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation();
    const QString host = mirvale::AppSettings::current().webHost;
    // An empty number gives the bare page, with no query at all.
    record->setObject(backend::Value(QString()), "patientPhoneNumber");
    EXPECT_EQ(VARQConsultViewController::membershipPageUrl(record).toString(), host + "/apply.html");
    record->setObject(backend::Value(u("139 0000&x=1")), "patientPhoneNumber");
    EXPECT_EQ(VARQConsultViewController::membershipPageUrl(record).toString(QUrl::FullyEncoded),
              QUrl(host).toString(QUrl::FullyEncoded) + "/apply.html?id=139%200000%26x%3D1");
    record->setObject(backend::Value(u("13900000001")), "patientPhoneNumber");
    auto* screen = menu();
    // The right navigation button pushes the apply page, whose URL is built from the record just
    // set. The page hides the bottom bar while it is pushed.
    screen->navigationRightButtonAction(nullptr);
    auto* page = qobject_cast<mirvale::VARQApplyForMemberViewController*>(topOf(screen));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->requestUrl().toString(), host + "/apply.html?id=13900000001");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

// The header of section 0 is the banner. Its button pushes a web view titled "咨询" on the web
// host's rules page, and this works without a sign-in.
TEST_F(ConsultMenu, BannerLeadsToTheRulesPage) {
    auto* screen = menu();
    auto header = screen->viewForHeaderInSection(*screen->tableView(), 0);
    auto* banner = dynamic_cast<mirvale::VARQSubcribeTableHeadView*>(header.get());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->titleString(), u("专家组为您及时答疑解惑"));
    banner->bannerButton()->click();
    auto* rules = qobject_cast<mirvale::VARQWebViewController*>(topOf(screen));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->navigationTitle(), u("咨询"));
    EXPECT_EQ(rules->url(), mirvale::AppSettings::current().webHost + "/consultingrules.html");
}

// sideInset() depends on the screen width: 320 gives 20 and 375 gives 48. The grid holds parallel
// title and picture arrays of 15 entries, and index 11 is "眼科" in both.
TEST_F(ConsultMenu, GridShowsFifteenDepartmentsAndOpensTheirDoctors) {
    EXPECT_EQ(mirvale::RDepartmentSelectController::sideInset(320), 20);
    EXPECT_EQ(mirvale::RDepartmentSelectController::sideInset(375), 48);
    auto* grid = show(new mirvale::RDepartmentSelectController);
    ASSERT_EQ(grid->titleAry().size(), 15);
    EXPECT_EQ(grid->titleAry().first(), u("妇科"));
    EXPECT_EQ(grid->titleAry().last(), u("整形美容科"));
    EXPECT_EQ(grid->pictureAry()[11], u("眼科.png"));
    // Three to a line.
    ui::CollectionView* view = grid->collectionView();
    EXPECT_EQ(view->rectForItemAtIndexPath({0, 0}).top(), view->rectForItemAtIndexPath({0, 2}).top());
    EXPECT_GT(view->rectForItemAtIndexPath({0, 3}).top(), view->rectForItemAtIndexPath({0, 2}).top());
    // Selecting an item pushes the doctor list and passes it the title at that index, here "眼科".
    grid->didSelectItemAtIndexPath(*view, {0, 11});
    auto* doctors = qobject_cast<mirvale::RDoctorSelectController*>(topOf(grid));
    ASSERT_NE(doctors, nullptr);
    EXPECT_EQ(doctors->departmentName(), u("眼科"));
}

TEST_F(ConsultMenu, DoctorListPagesByTenUntilAShortPage) {
    // Departments of 25 and of exactly 10 doctors; one without a description.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        asService([](mirvale::ServiceRecordWriter& records) {
            for (const auto& [name, count] : {std::pair{"男科", 25}, std::pair{"产科", 10}}) {
                std::optional<backend::StoredRecord> department;
                ASSERT_FALSE(records.findOne("GeneralDepartment", "name", u(name), &department));
                ASSERT_TRUE(department);
                for (int i = 0; i < count; ++i) {
                    QJsonObject doctor{{"name", QStringLiteral("医生%1").arg(i)},
                                       {"inDepartment", mirvale::ServiceRecordWriter::pointer("GeneralDepartment",
                                                                                             department->objectId)}};
                    // Doctor 0 has no description. It is the doctor checked in row 0 below, which
                    // shows "暂无介绍".
                    if (i > 0) doctor.insert("description", u("擅长常见病"));
                    ASSERT_FALSE(records.create("DoctorInformation", doctor));
                }
            }
        });
    }
    // The list asks for pages of ten. For "男科", 10 + 10 + 5 = 25, and the short page of 5 turns
    // infinite scrolling off. For "产科", a full page asks for another, which comes back empty. In
    // these cases an empty page, including the unknown department's only page, leaves scrolling
    // on.
    struct Case {
        const char* department;
        QList<int> pages;  // rows per answered page
        bool scrollingOnAtEnd;
        int total;
    } cases[] = {{"男科", {10, 10, 5}, false, 25}, {"产科", {10, 0}, true, 10}, {"不存在的科", {0}, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.department);
        auto* list = new mirvale::RDoctorSelectController;
        list->setDepartmentName(u(c.department));
        QList<int> pages;
        // pageLoaded reports each answered page and its row count. The loop waits for each answer
        // before triggering the next request, so no two requests overlap.
        QObject::connect(list, &mirvale::RDoctorSelectController::pageLoaded, [&](bool ok, int rows) {
            EXPECT_TRUE(ok);
            pages << rows;
        });
        show(list);
        for (int i = 0; i < c.pages.size(); ++i) {
            ASSERT_TRUE(waitUntil([&] { return pages.size() == i + 1; }));
            // No trigger follows the last expected page; one more would add an extra entry to
            // pages.
            if (i + 1 < c.pages.size()) list->tableView()->triggerInfiniteScrolling();
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(list->dataArray().size(), c.total);
        EXPECT_EQ(list->tableView()->showsInfiniteScrolling(), c.scrollingOnAtEnd);
        if (c.total == 0) continue;
        // The doctor without a description, and every row opens the same sample page.
        QCoreApplication::processEvents();
        auto* cell = qobject_cast<mirvale::RDoctorSelectCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->describeLabel()->text(), u("暂无介绍"));
        EXPECT_EQ(cell->departmentLabel()->text(), u(c.department));
        // Taps row 1, a doctor who has a description. It still opens the detail page.
        list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath{0, 1});
        EXPECT_NE(qobject_cast<mirvale::RDoctorDetailController*>(topOf(list)), nullptr);
    }
}

// rowHeight() depends on the screen width: 320 gives 50, 375 gives 59 and 414 gives 65. The
// chooser is pushed onto a root and loads its departments asynchronously. It then selects the
// first department, marking its cell with a visible line and a blue title.
TEST_F(ConsultMenu, ChooserShowsTheFirstDepartmentAndReturnsASubDepartment) {
    EXPECT_EQ(mirvale::VARQConsultChooseDepartmentViewController::rowHeight(320), 50);
    EXPECT_EQ(mirvale::VARQConsultChooseDepartmentViewController::rowHeight(375), 59);
    EXPECT_EQ(mirvale::VARQConsultChooseDepartmentViewController::rowHeight(414), 65);
    auto* root = show(new mirvale::VARQBaseViewController);
    auto* chooser = new mirvale::VARQConsultChooseDepartmentViewController;
    QStringList chosen;
    // The block collects every name the chooser hands back, so a second call would show up as a
    // second entry.
    chooser->setBlock([&](const QString& name) { chosen << name; });
    std::optional<bool> loaded;
    QObject::connect(chooser, &mirvale::VARQConsultChooseDepartmentViewController::departmentsLoaded,
                     [&](bool ok) { loaded = ok; });
    root->navigationController()->pushViewController(chooser, false);
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    ASSERT_FALSE(chooser->departments().isEmpty());
    EXPECT_EQ(chooser->departmentModel(), chooser->departments().first());
    EXPECT_EQ(chooser->themeListTableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 0}));
    auto* first = qobject_cast<mirvale::VARQChooseMinistrativeOfficeThemeCell*>(
        chooser->themeListTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->lineView()->isVisibleTo(first));
    EXPECT_EQ(first->titleLabel()->textColor(), QColor(76, 155, 255));
    // The second department's sub-departments, and the third of them goes back.
    chooser->didSelectRowAtIndexPath(*chooser->themeListTableView(), {0, 1});
    const QStringList subs = chooser->departments()[1]->subDepartments;
    ASSERT_GE(subs.size(), 3);
    EXPECT_EQ(chooser->detailListTableView()->numberOfRowsInSection(0), subs.size());
    // Selecting a sub-department calls the block once with its name and pops the chooser, which
    // the wait on root confirms.
    chooser->didSelectRowAtIndexPath(*chooser->detailListTableView(), {0, 2});
    EXPECT_EQ(chosen, QStringList{subs[2]});
    ASSERT_TRUE(waitUntil([&] { return topOf(root) == root; }));
}

// Animations are left running, so the pop takes time. The second tap lands while the chooser is
// sliding away and must neither call the block again nor pop a second level.
TEST_F(ConsultMenu, ASecondTapWhileTheChooserGoesBackChoosesNothingMore) {
    time.setAnimationsInstant(false);
    auto* root = show(new mirvale::VARQBaseViewController);
    // The opener sits between root and chooser. A second pop would land on root instead of the
    // opener, which the final check would catch.
    auto* opener = new mirvale::VARQBaseViewController;
    root->navigationController()->pushViewController(opener, false);
    auto* chooser = new mirvale::VARQConsultChooseDepartmentViewController;
    QStringList chosen;
    chooser->setBlock([&](const QString& name) { chosen << name; });
    std::optional<bool> loaded;
    QObject::connect(chooser, &mirvale::VARQConsultChooseDepartmentViewController::departmentsLoaded,
                     [&](bool ok) { loaded = ok; });
    root->navigationController()->pushViewController(chooser, false);
    ASSERT_TRUE(waitUntil([&] { return loaded.value_or(false); }));
    ASSERT_GE(chooser->departmentModel()->subDepartments.size(), 2);
    // The first tap starts the way back; the second lands on the sliding chooser.
    chooser->didSelectRowAtIndexPath(*chooser->detailListTableView(), {0, 0});
    chooser->didSelectRowAtIndexPath(*chooser->detailListTableView(), {0, 1});
    EXPECT_EQ(chosen, QStringList{chooser->departmentModel()->subDepartments[0]});
    // One second ends the pop animation, so the stack is settled before it is inspected.
    time.advanceSeconds(1);
    EXPECT_FALSE(root->navigationController()->isTransitioning());
    EXPECT_EQ(topOf(root), opener);
}

}  // namespace consultmenutest
