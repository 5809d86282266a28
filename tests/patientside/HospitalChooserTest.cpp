// The hospital chooser against the embedded service: every hospital in the
// service's order, rows as tall as their names, and the choice handed back.
#include <QTest>

#include <gtest/gtest.h>

#include "PatientSideServicesFixture.h"
#include "patientside/VARQChoseHospitalTableViewCell.h"
#include "patientside/VARQChoseHospitalViewController.h"
#include "support/ListEnd.h"
#include "support/Screenshot.h"

using mirvale::VARQChoseHospitalTableViewCell;
using mirvale::VARQChoseHospitalViewController;
using mirvale::VARQSubscribeHospitalsModel;
using namespace patientsidetest;

namespace {

// Opens the hospital chooser once its hospitals have loaded and records in chosen each hospital
// model it hands back.
class HospitalChooserTest : public ServicesFixture {
protected:
    VARQChoseHospitalViewController* open() {
        auto* chooser = new VARQChoseHospitalViewController;
        chooser->setHospital([this](const std::shared_ptr<VARQSubscribeHospitalsModel>& m) { chosen.push_back(m); });
        bool loaded = false;
        QObject::connect(chooser, &VARQChoseHospitalViewController::hospitalsLoaded, [&](bool) { loaded = true; });
        push(chooser);
        EXPECT_TRUE(waitUntil([&] { return loaded; }));
        return chooser;
    }
    std::vector<std::shared_ptr<VARQSubscribeHospitalsModel>> chosen;
};

}  // namespace

TEST_F(HospitalChooserTest, ListsEveryHospitalInTheServicesOrderAndHandsTheTappedOneBack) {
    // The service folder comes with its catalogue of hospitals.
    QList<backend::ObjectPtr> stored;
    bool done = false;
    // Reads the hospitals straight from the service, so the chooser's list can be compared with
    // the service's own order.
    backend::Query(QStringLiteral("Hospital")).findObjectsInBackground([&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
        stored = rows;
        done = true;
    });
    // The query runs in the background; the test waits for its callback, whatever error it
    // reports.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // At least two hospitals are needed so that row 1 can be tapped below.
    ASSERT_GE(stored.size(), 2);

    auto* chooser = open();
    EXPECT_EQ(chooser->title(), QStringLiteral("选择医院"));
    ASSERT_EQ(chooser->hospitals().size(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        // Streaming i names the row that differs.
        EXPECT_EQ(chooser->hospitals()[i]->object()->objectId(), stored[i]->objectId()) << i;
        EXPECT_EQ(chooser->hospitals()[i]->name, stored[i]->objectForKey("name").toString()) << i;
    }
    // The cell is cast without a type check, so the assertion below only catches a missing cell.
    auto* first = static_cast<VARQChoseHospitalTableViewCell*>(chooser->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->hospitalNameLabel()->text(), chooser->hospitals()[0]->name);
    EXPECT_EQ(first->rateLabel()->text(), chooser->hospitals()[0]->level);
    EXPECT_EQ(first->locationLabel()->text(), chooser->hospitals()[0]->area);
    // Sizes given for 320 points, on a 375-point screen.
    EXPECT_EQ(first->hospitalNameLabel()->font().pixelSize(), 18);
    EXPECT_EQ(first->rateLabel()->font().pixelSize(), 16);
    testsupport::saveScreenshot(window.get(), "VARQChoseHospitalViewController");

    // Row 1's rectangle, shifted by the content offset into viewport coordinates, is clicked in
    // its middle.
    const QRect second = chooser->tableView()->rectForRowAtIndexPath({0, 1});
    QTest::mouseClick(chooser->tableView()->viewport(), Qt::LeftButton, {},
                      second.center() - chooser->tableView()->contentOffset().toPoint());
    settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]->object()->objectId(), stored[1]->objectId());
    // After the choice the chooser has been popped and the opener is on top again.
    EXPECT_EQ(stack->topViewController(), opener);
}

// More hospitals than the service answers by default are all listed, in its order.
TEST_F(HospitalChooserTest, TwoHundredAndFiftyHospitalsAreListedWhole) {
    QList<backend::StoredRecord> catalogue;
    // An Error converts to true when set, so ASSERT_FALSE passes only when the catalogue was read;
    // its rows seed ids in stored order.
    ASSERT_FALSE(records().findAll(keys::hospital::kClass, &catalogue));
    QStringList ids;
    for (const auto& row : catalogue) ids << row.objectId;
    // All new hospitals are written in one transaction; the first failed create returns its error
    // and stops the loop, while success returns a default Error.
    ASSERT_FALSE(service().runInTransaction([&]() -> backend::Error {
        // Tops up to 250 whatever the catalogue held, naming each by the count so far: with 5
        // stored, the first new one is 第5医院.
        while (ids.size() < 250) {
            QString id;
            if (backend::Error e = records().create(
                    keys::hospital::kClass,
                    {{keys::hospital::kName, QStringLiteral("第%1医院").arg(ids.size())}, {keys::hospital::kLevel, "二甲"}},
                    &id))
                return e;
            ids << id;
        }
        return backend::Error();
    }));
    auto* chooser = open();
    QStringList listed;
    for (const auto& hospital : chooser->hospitals()) listed << hospital->object()->objectId();
    // The stored hospitals come first, then the new ones in creation order, all 250 of them.
    EXPECT_EQ(listed, ids);
    EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 250);
    // Scrolled to its end, the list ends with its last hospital.
    EXPECT_EQ(testsupport::blankBelowLastRow(*chooser->tableView()), 0);
}

TEST_F(HospitalChooserTest, ALongNameWrapsAndItsRowGrows) {
    // Both hospitals are created last, so they fill the final two rows, n-2 and n-1.
    create(keys::hospital::kClass, {{keys::hospital::kName, "短名医院"}, {keys::hospital::kLevel, "二级"}, {keys::hospital::kArea, "东区"}});
    create(keys::hospital::kClass, {{keys::hospital::kName, "一个名字很长很长很长很长很长很长的中西医结合医院附属分院"},
                                    {keys::hospital::kLevel, "三级甲等"},
                                    {keys::hospital::kArea, "西区"}});
    auto* chooser = open();
    const int n = int(chooser->hospitals().size());
    ASSERT_GE(n, 2);
    ui::TableView* table = chooser->tableView();
    const int shortRow = table->rectForRowAtIndexPath({0, n - 2}).height();
    const int longRow = table->rectForRowAtIndexPath({0, n - 1}).height();
    // Row heights follow the names: the long name, created last, must give the taller row.
    EXPECT_GT(longRow, shortRow);
    // Back without a tap: nothing is handed back.
    chooser->barLeftButtonClick();
    settle();
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(stack->topViewController(), opener);
}
