// "我的预约" and the order detail against the embedded service: the user's
// orders by visit date, each opening its own detail; the detail's look-ups
// stay with the signed-in user's own orders; the status steps.
#include <QSignalSpy>

#include "patients/PatientSideFixture.h"
#include "patientside/VARQPersonalCenterMySubscribeTableViewCell.h"
#include "patientside/VARQPersonalCenterMySubscribeViewController.h"
#include "patientside/VARQSubscribeDetailViewController.h"
#include "patientside/VARQSubscribeDetailViewHeadView.h"
#include "ui/Image.h"
#include "support/Screenshot.h"

namespace keys = mirvale::keys;
using mirvale::VARQPersonalCenterMySubscribeViewController;
using mirvale::VARQSubscribeDetailViewController;
using patientsidetest::PatientSideFixture;
using testsupport::waitUntil;

namespace {

// Each test here starts with a hospital record that every `addOrder` order points at. The
// signed-in doctor's record also carries patient name, phone and ID fields, and the detail's
// second section reads its visiting person from those fields.
class AppointmentsTest : public PatientSideFixture {
protected:
    void SetUp() override {
        PatientSideFixture::SetUp();
        hospital = create(keys::hospital::kClass, {{keys::hospital::kName, "协和医院"}});
        // The doctor record doubles as the patient-side user's record, so these patient keys are
        // what the detail screen later shows as the visiting person.
        update(keys::doctor::kClass, me.recordId,
               {{keys::patient::kPatientName, "张三"}, {keys::patient::kPatientPhoneNumber, "13800000091"},
                {keys::patient::kPatientIDNumber, "11010119900101123X"}});
        // Signing in again after the update lets the app context hold the record with the new
        // patient fields, not the one loaded by the base SetUp.
        signInWithRecord(me);
    }

    // Creates an order owned by `ownerRecord`, dated local midnight of `day` and tied to the
    // fixture's hospital, and returns the new record's id. A `number` of 0 leaves the order id out
    // and a null `status` leaves the status out, so tests can make orders that are not numbered
    // yet or have no status.
    QString addOrder(const QString& ownerRecord, QDate day, qint64 number, const char* status, const char* doctor = "王医生") {
        QJsonObject order{{keys::order::kOwner, pointer(keys::doctor::kClass, ownerRecord)},
                          {keys::order::kExpectedTime, mirvale::ServiceRecordWriter::date(QDateTime(day, QTime(0, 0)))},
                          {keys::order::kExpectedDoctor, doctor},
                          {keys::order::kHospital, pointer(keys::hospital::kClass, hospital)},
                          {keys::order::kPatientName, "订单上的病人"}};
        // JSON numbers are doubles, and order numbers such as 2016030500002 stay below 2^53, so
        // they round-trip exactly.
        if (number) order.insert(keys::order::kOrderId, double(number));
        if (status) order.insert(keys::order::kStatus, status);
        return create(keys::order::kClass, order);
    }

    // Type and number are set before `show`, because loading starts once the screen is on show.
    // The spy is made before `show` too, so the single `orderLoaded` emission is not missed; the
    // wait needs exactly one.
    VARQSubscribeDetailViewController* openDetail(qint64 type, qint64 number) {
        auto* detail = new VARQSubscribeDetailViewController;
        detail->setSubscribeType(type);
        detail->setOrderId(number);
        QSignalSpy loaded(detail, &VARQSubscribeDetailViewController::orderLoaded);
        show(detail);
        EXPECT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        return detail;
    }

    // An image view names the picture it shows in its objectName. The non-null image check makes a
    // name whose image failed to load count as not shown.
    static bool shows(ui::ImageView* view, const char* image) {
        return view->objectName() == QString::fromUtf8(image) && !view->image().isNull();
    }

    QString hospital;
};

}  // namespace

// Four orders exist, but one belongs to another doctor. The list must hold only the user's three,
// ordered by visit date: April, then May, then June.
TEST_F(AppointmentsTest, TheListShowsTheUsersOrdersByVisitDateAndOpensTheirDetail) {
    addOrder(me.recordId, QDate(2030, 5, 2), 2016030500002, "已就诊", "李医生");
    addOrder(me.recordId, QDate(2030, 4, 1), 9876543210, "预约成功");
    // This one has no number and no status, and its June date places it last.
    const QString unnumbered = addOrder(me.recordId, QDate(2030, 6, 1), 0, nullptr);
    const Doctor other = addDoctor("13800000092", keys::doctor::kApproved);
    addOrder(other.recordId, QDate(2030, 1, 1), 1111, "预约成功");

    auto* list = new VARQPersonalCenterMySubscribeViewController;
    QSignalSpy loaded(list, &VARQPersonalCenterMySubscribeViewController::dataLoaded);
    auto* stack = show(list);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // The other doctor's order is left out, so the count is 3, not 4.
    ASSERT_EQ(list->dataArray().size(), 3);
    ui::TableView* table = list->tableView();
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(0, 0)), "就诊时间： 就诊医师： 就诊医院： 2030-04-01 王医生 协和医院 预约成功");
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(1, 0)), "就诊时间： 就诊医师： 就诊医院： 2030-05-02 李医生 协和医院 已就诊");
    EXPECT_EQ(list->dataArray()[2]->objectId(), unnumbered);
    // A row height of 115 is also the per-row step that the reuse test below assumes when it
    // scrolls.
    EXPECT_EQ(list->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), 115);
    // The badge is as wide as its text plus 10, an empty one 10.
    auto* cell = qobject_cast<mirvale::VARQPersonalCenterMySubscribeTableViewCell*>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reminderLabel()->text(), "");
    // The status is empty, so the badge's width is 0 + 10 = 10.
    EXPECT_EQ(cell->reminderLabel()->width(), 10);

    // An order the back office has not numbered yet opens as the record it is.
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(2, 0));
    // An unnumbered order opens from its record rather than by number, so the date still shows
    // while the header reads order number 0.
    auto* fresh = qobject_cast<VARQSubscribeDetailViewController*>(stack->topViewController());
    ASSERT_NE(fresh, nullptr);
    // The detail builds its table only once the order is loaded, so waiting for a non-null table
    // means the lookup has finished.
    ASSERT_TRUE(waitUntil([&] { return fresh->tableView() != nullptr; }));
    ASSERT_NE(fresh->model(), nullptr);
    EXPECT_EQ(fresh->valueAt(0, 0), "2030-06-01");
    EXPECT_EQ(fresh->headView()->orderNumber()->text(), "预约订单号：0");
    stack->popViewController(false);
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
    auto* detail = qobject_cast<VARQSubscribeDetailViewController*>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->subscribeType(), VARQSubscribeDetailViewController::ByOrderId);
    EXPECT_EQ(detail->orderId(), 2016030500002);
    QSignalSpy detailLoaded(detail, &VARQSubscribeDetailViewController::orderLoaded);
    ASSERT_TRUE(waitUntil([&] { return detail->tableView() != nullptr; }));
    EXPECT_EQ(detail->headView()->orderNumber()->text(), "预约订单号：2016030500002");
    EXPECT_EQ(detail->headView()->status()->text(), "已就诊");
    // Rows: the order's day, doctor and hospital, then the visiting person of the user's record.
    const QStringList expected[] = {{"2030-05-02", "李医生", "协和医院"}, {"张三", "13800000091", "11010119900101123X"}};
    // Two sections of three rows each, compared cell by cell; the streamed section and row mark
    // which one failed.
    for (int section = 0; section < 2; ++section)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(detail->valueAt(section, row), expected[section][row]) << section << "," << row;
    // The row's text joins the visible label captions with the value, so section 1 row 0 reads
    // caption then person.
    EXPECT_EQ(rowText(detail->tableView(), ui::IndexPath::forRow(0, 1)), "就诊病人 张三");
}

// Twenty-four orders cycle through six statuses (four rounds), so neighbouring rows differ.
// Scrolling then makes cells reused for a row show a status other than their last one.
TEST_F(AppointmentsTest, AReusedRowFitsItsBadgeToTheStatusItShowsNow) {
    // Each status, short and long, next to each other, many times over, so
    // the rows scrolled in reuse cells that showed another status.
    const char* statuses[] = {keys::order::kStatusFailed, keys::order::kStatusVisited, keys::order::kStatusBooked,
                              nullptr, keys::order::kStatusPending, "医院已取消本次预约"};
    const int count = 24;
    for (int i = 0; i < count; ++i)
        addOrder(me.recordId, QDate(2030, 1, 1).addDays(i), 1000 + i, statuses[i % std::size(statuses)]);
    auto* list = new VARQPersonalCenterMySubscribeViewController;
    QSignalSpy loaded(list, &VARQPersonalCenterMySubscribeViewController::dataLoaded);
    show(list);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    ui::TableView* table = list->tableView();
    using Cell = mirvale::VARQPersonalCenterMySubscribeTableViewCell;

    QHash<Cell*, QString> shown;  // what each cell showed last
    QSet<QString> handedOver;     // statuses a cell showed after another one
    int checked = 0;
    // Steps of 40 px are smaller than the 115 px row, so each row is seen at several offsets. The
    // range, up to 24 × 115 = 2760, reaches the last rows.
    for (int offset = 0; offset <= count * 115; offset += 40) {
        table->setContentOffset(QPointF(0, offset));
        for (ui::TableViewCell* row : table->visibleCells()) {
            auto* cell = qobject_cast<Cell*>(row);
            ASSERT_NE(cell, nullptr);
            const QString status = cell->reminderLabel()->text();
            // A cell counts as handed over only when it has been seen before and now shows
            // different text, which is the reuse case the width check targets.
            if (shown.contains(cell) && shown[cell] != status) handedOver << status;
            shown[cell] = status;
            // Whole: the text's width plus 10, whatever the cell showed before.
            EXPECT_EQ(cell->reminderLabel()->width(), Cell::boundingWidthWithLabelText(status))
                << "\"" << status.toStdString() << "\" at offset " << offset;
            ++checked;
        }
        // 400 is a multiple of 40, so exactly one screenshot is taken, part-way down the list.
        if (offset == 400) testsupport::saveScreenshot(window.get(), QStringLiteral("appointments-scrolled"));
    }
    // More checks than orders shows that cells were really inspected across the scroll, not just a
    // screenful.
    EXPECT_GT(checked, count);
    // Every status, including the empty text for a null status, must have reached a cell that
    // showed something else before. That way the width check covered each handover.
    for (const char* status : statuses)
        EXPECT_TRUE(handedOver.contains(QString::fromUtf8(status ? status : ""))) << (status ? status : "(none)");
}

// A confirmed-doctor pointer lets this doctor read the other user's order, so an empty detail here
// comes from the screen's own owner check, not from the service refusing.
TEST_F(AppointmentsTest, TheDetailNeverShowsAnotherAccountsOrderOrLooksUpWithoutANumber) {
    // Another user's order names this doctor as its confirmed doctor, which
    // lets the doctor read it; its number must still not open it here.
    const Doctor other = addDoctor("13800000093", keys::doctor::kApproved);
    // Created directly rather than through addOrder, because the order needs a confirmed doctor
    // and needs no hospital or date.
    const QString theirs = create(keys::order::kClass, {{keys::order::kOwner, pointer(keys::doctor::kClass, other.recordId)},
                                 {keys::order::kOrderId, 4242.0},
                                 {keys::order::kStatus, "预约成功"},
                                 {keys::order::kConfirmedDoctor, pointer(keys::doctor::kClass, me.recordId)}});
    // The lookup by number 4242 finishes, yet the header shows number 0, no status and an empty
    // doctor row, as for an empty order.
    VARQSubscribeDetailViewController* detail = openDetail(VARQSubscribeDetailViewController::ByOrderId, 4242);
    ASSERT_NE(detail->tableView(), nullptr);
    EXPECT_EQ(detail->headView()->orderNumber()->text(), "预约订单号：0");
    EXPECT_EQ(detail->headView()->status()->text(), "");
    EXPECT_EQ(detail->valueAt(0, 1), "");

    // Nor does the record itself, as an order not numbered yet would be opened.
    detail = new VARQSubscribeDetailViewController;
    // This opens by record id, the path used for unnumbered orders; the model must stay null for
    // another owner's record.
    detail->setOrderRecordId(theirs);
    QSignalSpy byRecord(detail, &VARQSubscribeDetailViewController::orderLoaded);
    show(detail);
    ASSERT_TRUE(waitUntil([&] { return byRecord.count() == 1; }));
    EXPECT_EQ(detail->model(), nullptr);
    EXPECT_EQ(detail->valueAt(0, 1), "");

    // No number: nothing is asked; the empty order is shown.
    detail = openDetail(VARQSubscribeDetailViewController::ByOrderId, 0);
    ASSERT_NE(detail->tableView(), nullptr);
    EXPECT_EQ(detail->model(), nullptr);
    EXPECT_EQ(detail->headView()->orderNumber()->text(), "预约订单号：0");

    // No record of the user's: nothing is asked either.
    mirvale::VARQAPPContext::sharedAppContext().setCurrentUserInformation(nullptr);
    detail = openDetail(VARQSubscribeDetailViewController::ByOwner, 0);
    ASSERT_NE(detail->tableView(), nullptr);
    EXPECT_EQ(detail->model(), nullptr);
    // Even with no model, the empty order's status badge shows the pending caption.
    EXPECT_EQ(detail->headView()->status()->text(), "待处理");
}

// The later-booked order wins even though its visit date, January, is earlier than the first one's
// September, so the lookup goes by creation time and not by visit date.
TEST_F(AppointmentsTest, ByOwnerTheOrderBookedLastShowsAsPending) {
    const QString first = addOrder(me.recordId, QDate(2030, 9, 9), 11, "预约成功", "先订的");
    // The second is booked a moment later, however fast this machine is.
    backend::StoredRecord booked;
    // The first order's stored creation time is read back from the service so the wait below can
    // compare against it.
    ASSERT_FALSE(service().get(backend::Actor::service(), keys::order::kClass, first, &booked));
    // The clock must pass createdMs + 1, so the second order is created at least 2 ms later and
    // the two creation times cannot tie.
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > booked.createdMs + 1; }));
    addOrder(me.recordId, QDate(2030, 1, 1), 12, "已就诊", "后订的");
    VARQSubscribeDetailViewController* detail = openDetail(VARQSubscribeDetailViewController::ByOwner, 0);
    ASSERT_TRUE(detail->model());
    EXPECT_EQ(detail->valueAt(0, 1), "后订的");
    EXPECT_EQ(detail->headView()->orderNumber()->text(), "预约订单号：12");
    // Visited, but opened right after booking: the badge and steps say pending.
    EXPECT_EQ(detail->headView()->status()->text(), "待处理");
    // Pending lights only the first step: the first mark is green, and the second and third marks
    // are gray.
    EXPECT_TRUE(shows(detail->headView()->commitImg(), "lightGreen"));
    EXPECT_TRUE(shows(detail->headView()->successImg(), "small_gray"));
    EXPECT_TRUE(shows(detail->headView()->completeImg(), "small_gray"));
}

TEST_F(AppointmentsTest, TheStatusStepsFollowTheOrdersStatus) {
    // `marks` are the three step images, `lines` the two connectors between them. `secondShown`
    // says whether the middle step and its caption are visible, and `thirdCaption` is the last
    // step's caption.
    struct Case {
        const char* status;  // nullptr: none
        const char* marks[3];
        const char* lines[2];
        bool secondShown;
        const char* thirdCaption;
    };
    const Case cases[] = {
        {"待处理", {"lightGreen", "small_gray", "small_gray"}, {"grayLine", "grayLine"}, true, "完成就诊"},
        {"预约成功", {"lightGreen", "lightGreen", "small_gray"}, {"greenLine", "grayLine"}, true, "完成就诊"},
        {"已就诊", {"lightGreen", "lightGreen", "lightGreen"}, {"greenLine", "greenLine"}, true, "完成就诊"},
        {"预约失败", {"small_gray", "small_gray", "small_gray"}, {"grayLine", "grayLine"}, false, "预约失败"},
        {nullptr, {"small_gray", "small_gray", "small_gray"}, {"grayLine", "grayLine"}, true, "完成就诊"},
        {"改约中", {"small_gray", "small_gray", "small_gray"}, {"grayLine", "grayLine"}, true, "完成就诊"},
    };
    // Pre-incremented, so the orders get 101 to 106, one distinct number per case, and each lookup
    // by number finds only its own case's order.
    qint64 number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "(none)");
        addOrder(me.recordId, QDate(2030, 3, 3), ++number, c.status);
        VARQSubscribeDetailViewController* detail = openDetail(VARQSubscribeDetailViewController::ByOrderId, number);
        auto* head = detail->headView();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->status()->text(), QString::fromUtf8(c.status ? c.status : ""));
        ui::ImageView* marks[] = {head->commitImg(), head->successImg(), head->completeImg()};
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(shows(marks[i], c.marks[i])) << i;
        EXPECT_TRUE(shows(head->line_1(), c.lines[0]));
        EXPECT_TRUE(shows(head->line_2(), c.lines[1]));
        EXPECT_EQ(!head->successImg()->isHidden(), c.secondShown);
        EXPECT_EQ(!head->successSubscribe()->isHidden(), c.secondShown);
        EXPECT_EQ(head->complete()->text(), QString::fromUtf8(c.thirdCaption));
        // The badge's light-gray fill goes exactly with a hidden middle step, which in this table
        // is only the failure case.
        EXPECT_EQ(head->status()->fillColor() == QColor(Qt::lightGray), !c.secondShown);
    }
}
