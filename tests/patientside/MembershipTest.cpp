// The membership page and its area picker against the embedded service: the
// agency of 北京 first, another area chosen, and the call placed.
#include <QTest>

#include <gtest/gtest.h>

#include "PatientSideServicesFixture.h"
#include "patientside/VARQApplyForMembershipViewController.h"
#include "patientside/VARQLocationCollectionViewCell.h"
#include "patientside/VARQLocationViewController.h"
#include "support/Screenshot.h"

using mirvale::VARQApplyForMembershipViewController;
using mirvale::VARQLocationViewController;
using namespace patientsidetest;

namespace {

// Adds helpers to store agencies, open the membership page once its location is loaded, and open
// the area picker from the page's cell.
class MembershipTest : public ServicesFixture {
protected:
    void addAgency(const char* area, const char* name, const char* phone) {
        // Each agency is one record of area, name and phone number.
        create(keys::agency::kClass, {{keys::agency::kArea, area}, {keys::agency::kName, name}, {keys::agency::kPhoneNumber, phone}});
    }
    VARQApplyForMembershipViewController* openPage() {
        auto* page = new VARQApplyForMembershipViewController;
        bool loaded = false;
        QObject::connect(page, &VARQApplyForMembershipViewController::locationLoaded, [&](bool) { loaded = true; });
        push(page);
        // Waits for locationLoaded whatever its flag; a timeout fails the test but the page is
        // still returned.
        EXPECT_TRUE(waitUntil([&] { return loaded; }));
        return page;
    }
    VARQLocationViewController* openPicker(VARQApplyForMembershipViewController* page) {
        // Calls the cell's tapped directly, then settles so the pushed picker is on top of the
        // stack.
        page->cell()->tapped();
        settle();
        // Returns null when the top screen is not a picker, which callers assert against.
        auto* picker = qobject_cast<VARQLocationViewController*>(stack->topViewController());
        if (!picker) return nullptr;
        // A picker whose locations are already there needs no wait; otherwise the test waits until
        // the grid shows an item.
        if (picker->locations().isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return picker->collectioView()->numberOfItemsInSection(0) > 0; }));
        }
        return picker;
    }
};

}  // namespace

TEST_F(MembershipTest, ShowsTheFirstAgencyOfBeijingAndCallsItsNumber) {
    // 上海 is stored first, yet the page shows 北京 and the first of its two agencies, 北京一, with its
    // number.
    addAgency("上海", "上海中心", "021-1111");
    addAgency("北京", "北京一", "010-6500 1234");
    addAgency("北京", "北京二", "010-99999999");
    LinkCatcher tel(QStringLiteral("tel"));
    auto* page = openPage();
    EXPECT_EQ(page->title(), QStringLiteral("申请会员"));
    EXPECT_EQ(page->cell()->location()->text(), QStringLiteral("北京"));
    EXPECT_EQ(page->telLabel()->text(), QStringLiteral("申请会员电话为：010-6500 1234"));
    // Vertical positions on the page: the cell at 65, the phone panel at 145, the button at 250.
    EXPECT_EQ(page->cell()->geometry().y(), 65);
    EXPECT_EQ(page->telBgView()->geometry().y(), 145);
    EXPECT_EQ(page->subcribeButton()->geometry().y(), 250);
    testsupport::saveScreenshot(window.get(), "VARQApplyForMembershipViewController");

    page->subcribeButton()->click();
    // The button opens exactly one tel link, caught by LinkCatcher instead of the desktop.
    ASSERT_EQ(tel.opened.size(), 1);
    // The number's digits only: a stored number adds nothing else to the link.
    EXPECT_EQ(tel.opened[0], QUrl(QStringLiteral("tel:01065001234")));
}

TEST_F(MembershipTest, AnAreaChosenInThePickerReplacesAreaNumberAndCall) {
    addAgency("北京", "北京中心", "010-1");
    addAgency("上海", "上海中心", "021-63005678");
    addAgency("广州", "广州中心", "020-2");
    LinkCatcher tel(QStringLiteral("tel"));
    auto* page = openPage();

    auto* picker = openPicker(page);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), QStringLiteral("选择地区"));
    ui::CollectionView* grid = picker->collectioView();
    ASSERT_EQ(grid->numberOfItemsInSection(0), 3);
    // Two a row on a 375-point screen: 172 by 120, 10 from the sides and apart.
    EXPECT_EQ(grid->rectForItemAtIndexPath({0, 0}), QRect(10, 5, 172, 120));
    // The second column starts at 10 + 172 + 10 = 192.
    EXPECT_EQ(grid->rectForItemAtIndexPath({0, 1}).x(), 192);
    // The third item wraps to a second row at 5 + 120 + 10 = 135.
    EXPECT_EQ(grid->rectForItemAtIndexPath({0, 2}), QRect(10, 135, 172, 120));
    auto* cell = static_cast<mirvale::VARQLocationCollectionViewCell*>(grid->cellForItemAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("上海"));
    testsupport::saveScreenshot(window.get(), "VARQLocationViewController");

    // Back without a choice changes nothing.
    picker->barLeftButtonClick();
    settle();
    EXPECT_EQ(stack->topViewController(), page);
    EXPECT_EQ(page->cell()->location()->text(), QStringLiteral("北京"));

    picker = openPicker(page);
    ASSERT_TRUE(picker);
    // Taps the middle of item 1, 上海.
    QTest::mouseClick(picker->collectioView()->viewport(), Qt::LeftButton, {},
                      picker->collectioView()->rectForItemAtIndexPath({0, 1}).center());
    settle();
    EXPECT_EQ(stack->topViewController(), page);
    EXPECT_EQ(page->cell()->location()->text(), QStringLiteral("上海"));
    // Choosing 上海 swaps in its agency's number for both the label and the call.
    EXPECT_EQ(page->telLabel()->text(), QStringLiteral("申请会员电话为：021-63005678"));
    EXPECT_EQ(page->phoneNumber(), QStringLiteral("021-63005678"));
    EXPECT_EQ(page->locationModel()->area, QStringLiteral("北京"));  // the agency found at load stays
    page->subcribeButton()->click();
    ASSERT_EQ(tel.opened.size(), 1);
    // The link keeps only the digits of 021-63005678.
    EXPECT_EQ(tel.opened[0], QUrl(QStringLiteral("tel:02163005678")));
}

TEST_F(MembershipTest, WithoutANumberThereIsNothingToCall) {
    addAgency("上海", "上海中心", "021-1");
    LinkCatcher tel(QStringLiteral("tel"));
    auto* page = openPage();
    // No agency of 北京 is stored, so the area is empty, the label shows only its prefix and the
    // button is disabled.
    EXPECT_EQ(page->cell()->location()->text(), QString());
    EXPECT_EQ(page->telLabel()->text(), QStringLiteral("申请会员电话为："));
    EXPECT_FALSE(page->subcribeButton()->isEnabled());
    // Calling makePhoneCall directly, past the disabled button, still opens no link.
    page->makePhoneCall();
    EXPECT_TRUE(tel.opened.isEmpty());
    // None of these contains a digit, and each gives an empty URL.
    for (const char* number : {"", "-", "请拨打", "a;b"})
        EXPECT_TRUE(VARQApplyForMembershipViewController::telephoneUrl(QString::fromUtf8(number)).isEmpty()) << number;
}
