// The department chooser against the embedded service: one hospital's
// departments on the left, the selected one's sub-departments on the right,
// and the department with the position of the sub-department handed back.
#include <QTest>

#include <gtest/gtest.h>

#include "PatientSideServicesFixture.h"
#include "patientside/VARQChooseMinistrativeOfficeViewController.h"
#include "shell/Palette.h"
#include "support/Screenshot.h"
#include "widgets/VARQChooseMinistrativeOfficeThemeCell.h"

using mirvale::VARQChooseMinistrativeOfficeViewController;
using mirvale::VARQSubscribeDepartmentModel;
using mirvale::VARQSubscribeHospitalsModel;
using namespace patientsidetest;

namespace {

// Adds helpers that build a hospital, open the chooser on it and tap rows, and records in chosen
// every department and sub-department position the chooser hands back.
class DepartmentChooserTest : public ServicesFixture {
protected:
    // Creates the hospital record, then one bookable record per department pointing at it; the
    // returned model holds only the name and an object without data, so the chooser has to fetch
    // the departments itself.
    std::shared_ptr<VARQSubscribeHospitalsModel> hospitalWith(const QList<std::pair<QString, QStringList>>& departments) {
        const QString id = create(keys::hospital::kClass, {{keys::hospital::kName, "测试医院"}});
        // Departments are created in the order given; an empty list leaves the hospital with none.
        for (const auto& [name, subs] : departments)
            create(keys::bookable::kClass, {{keys::bookable::kName, name},
                                            {keys::bookable::kSubDepartments, QJsonArray::fromStringList(subs)},
                                            {keys::bookable::kInHospital, pointer(keys::hospital::kClass, id)}});
        auto model = std::make_shared<VARQSubscribeHospitalsModel>();
        model->name = QStringLiteral("测试医院");
        model->setObject(backend::Object::objectWithoutDataWithClassName(keys::hospital::kClass, id));
        return model;
    }
    VARQChooseMinistrativeOfficeViewController* open(const std::shared_ptr<VARQSubscribeHospitalsModel>& hospital) {
        auto* chooser = new VARQChooseMinistrativeOfficeViewController;
        chooser->setHospitalModel(hospital);
        // Each call of the chooser's callback appends one pair, so chosen.size() counts the
        // choices handed back.
        chooser->setMinistrativeOffice([this](const std::shared_ptr<VARQSubscribeDepartmentModel>& m, int index) {
            chosen.emplace_back(m, index);
        });
        bool loaded = false;
        QObject::connect(chooser, &VARQChooseMinistrativeOfficeViewController::departmentsLoaded, [&](bool) { loaded = true; });
        push(chooser);
        // Waits for departmentsLoaded whatever its flag, so the lists are filled when the chooser
        // is returned; a timeout fails the test but the chooser is still returned.
        EXPECT_TRUE(waitUntil([&] { return loaded; }));
        return chooser;
    }
    void tap(ui::TableView* table, int row) {
        // The row's rectangle is in content coordinates; subtracting the content offset turns it
        // into a viewport point, so a scrolled list is still hit on that row.
        const QPoint at = table->rectForRowAtIndexPath({0, row}).center() - table->contentOffset().toPoint();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
        // Press and release are split by 0.2 seconds of the manual clock, as a finger would hold.
        time.advanceSeconds(0.2);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<std::pair<std::shared_ptr<VARQSubscribeDepartmentModel>, int>> chosen;
};

}  // namespace

TEST_F(DepartmentChooserTest, TheHospitalsDepartmentsAndTheChosenSubDepartment) {
    auto hospital = hospitalWith({{"内科", {"心内科", "呼吸内科"}}, {"外科", {"普外科", "骨科", "神经外科"}}, {"眼科", {}}});
    // A second hospital with its own department; the count of three below shows that only the
    // opened hospital's departments are listed.
    hospitalWith({{"别家科室", {"x"}}});
    auto* chooser = open(hospital);
    EXPECT_EQ(chooser->title(), QStringLiteral("选择科室"));
    ASSERT_EQ(chooser->departments().size(), 3);
    // The first department starts selected, its sub-departments on the right.
    EXPECT_EQ(chooser->departmentModel()->name, QStringLiteral("内科"));
    EXPECT_EQ(chooser->detailListTableView()->numberOfRowsInSection(0), 2);
    auto* first = qobject_cast<mirvale::VARQChooseMinistrativeOfficeThemeCell*>(
        chooser->themeListTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->lineView()->isVisible());
    // The marker is drawn in the brand blue, not in the list's grey.
    EXPECT_EQ(first->grab().toImage().pixelColor(1, first->height() / 2), mirvale::palette::kBrandBlue);
    EXPECT_EQ(chooser->themeListTableView()->rectForRowAtIndexPath({0, 0}).height(), 59);
    testsupport::saveScreenshot(window.get(), "VARQChooseMinistrativeOfficeViewController");

    // Row 2 is 眼科, created with an empty list.
    tap(chooser->themeListTableView(), 2);  // no sub-departments: nothing to pick
    EXPECT_EQ(chooser->detailListTableView()->numberOfRowsInSection(0), 0);
    tap(chooser->themeListTableView(), 1);
    EXPECT_EQ(chooser->detailListTableView()->numberOfRowsInSection(0), 3);
    // Switching departments hands nothing back; only a tap on a sub-department does.
    EXPECT_TRUE(chosen.empty());
    tap(chooser->detailListTableView(), 2);
    settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first->name, QStringLiteral("外科"));
    // Row 2 of 外科's list is 神经外科, so position 2 is handed back with the 外科 model.
    EXPECT_EQ(chosen[0].second, 2);
    EXPECT_EQ(chosen[0].first->subDepartments.value(2), QStringLiteral("神经外科"));
    EXPECT_TRUE(chosen[0].first->departmentObject);
    // Once the choice is handed back the chooser has left the stack.
    EXPECT_EQ(stack->topViewController(), opener);
}

TEST_F(DepartmentChooserTest, AHospitalWithoutDepartmentsShowsTwoEmptyLists) {
    auto* chooser = open(hospitalWith({}));
    EXPECT_TRUE(chooser->departments().isEmpty());
    // With no department there is no selected model and no sub-department rows, and leaving by the
    // back button hands nothing back.
    EXPECT_FALSE(chooser->departmentModel());
    EXPECT_EQ(chooser->detailListTableView()->numberOfRowsInSection(0), 0);
    chooser->barLeftButtonClick();
    settle();
    EXPECT_TRUE(chosen.empty());
}
