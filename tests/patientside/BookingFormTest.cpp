// The booking form against the embedded service: its checks in their order
// with their texts, the rows the choices fill, the confirmation sheet and
// the order it saves.
#include <QGraphicsEffect>
#include <QTest>

#include <gtest/gtest.h>

#include "PatientSideServicesFixture.h"
#include "patientside/CalendarDayModel.h"
#include "patientside/VARQSubscribeDetailViewController.h"
#include "patientside/VARQSubscribeViewController.h"
#include "shell/VARQAlertController.h"
#include "support/Screenshot.h"
#include "ui/Animation.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

using mirvale::RSubscribePatientModel;
using mirvale::VARQSubscribeDepartmentModel;
using mirvale::VARQSubscribeHospitalsModel;
using mirvale::VARQSubscribeViewController;
using namespace patientsidetest;

namespace {

// Starts as a member with complete visiting and health fields, looks up the first hospital and
// first bookable department the service holds, and pushes a fresh booking form.
class BookingFormTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // A member with complete visiting and health information.
        setUserFields({{keys::patient::kType, "VIP1"},
                       {keys::patient::kPatientName, "张三"},
                       {keys::patient::kPatientPhoneNumber, "13800000071"},
                       {keys::patient::kPatientIDNumber, "110101198001010011"},
                       {keys::patient::kName, "张三"},
                       {keys::patient::kSex, "男"},
                       {keys::patient::kBirthday, mirvale::ServiceRecordWriter::date(QDateTime(QDate(1980, 1, 1), QTime()))},
                       {keys::patient::kIsMarried, "已婚"}});
        // Both lookups must return a row; SetUp stops here if the service holds no hospital or
        // bookable department.
        hospitalRecord = firstRow(keys::hospital::kClass);
        departmentRecord = firstRow(keys::bookable::kClass);
        ASSERT_TRUE(hospitalRecord && departmentRecord);
        // `form` is still null during the setUserFields call above, so that call skips
        // loadUserInformation; later calls do reload the form.
        form = new VARQSubscribeViewController;
        push(form);
    }

    // Fields the service writes on the user's record, then read again by the app.
    void setUserFields(const QJsonObject& set, const QStringList& removed = {}) {
        // Keys in `set` are written and keys in `removed` are deleted from the user's record on
        // the service.
        update(keys::doctor::kClass, doctor.recordId, set, removed);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        bool done = false;
        // The callback's success flag is ignored; the wait only needs the sync to have ended.
        context.syncUserInformationFromNetwork([&](bool) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // The form reads user information only when told, so it is reloaded here; otherwise its
        // checks would still see the old fields.
        if (form) form->loadUserInformation();
    }
    // The query has no constraints and the error is ignored. `rows.value(0)` yields a null pointer
    // for an empty or failed result, which SetUp's assert then catches.
    backend::ObjectPtr firstRow(const char* cls) {
        backend::ObjectPtr row;
        bool done = false;
        backend::Query(QString::fromUtf8(cls)).findObjectsInBackground([&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
            row = rows.value(0);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return row;
    }
    std::shared_ptr<VARQSubscribeHospitalsModel> hospital() {
        // The record's fields are translated into the hospital model. `setObject` then attaches
        // the record itself, which is what the form compares when a hospital is chosen again.
        auto m = mirvale::VARQTranslatorHelper::translate<VARQSubscribeHospitalsModel>(hospitalRecord->dictionary(),
                                                                                      "VARQSubscribeHospitalsModel");
        m->setObject(hospitalRecord);
        return m;
    }
    std::shared_ptr<VARQSubscribeDepartmentModel> department() {
        auto m = mirvale::VARQTranslatorHelper::translate<VARQSubscribeDepartmentModel>(departmentRecord->dictionary(),
                                                                                       "VARQSubscribeDepartmentModel");
        // The department model keeps its record so the saved order can point at it; the test
        // checks this through the stored department objectId.
        m->departmentObject = departmentRecord;
        return m;
    }
    static std::shared_ptr<RSubscribePatientModel> patient() {
        // A person different from the user, so the sheet and the saved order can be seen to use
        // the chosen patient and not the user's own details.
        auto m = std::make_shared<RSubscribePatientModel>();
        m->patientName = QStringLiteral("张小宝");
        m->patientIDNumber = QStringLiteral("110101201006010011");
        m->patientPhoneNumber = QStringLiteral("13900000009");
        return m;
    }
    // Makes every choice and field valid. With it, submit passes all checks for a member with
    // complete information.
    void fillEverything() {
        form->choosePatient(patient());
        form->chooseHospital(hospital());
        // Index 0 picks the department's first sub-department, which is what row 2 then shows.
        form->chooseDepartment(department(), 0);
        form->chooseDay(mirvale::CalendarDayModel::calendarDayWithYear(2016, 3, 5));
        form->setSeeDoctorNumber(QStringLiteral("A-1234"));
        form->setSeeDoctorPhone(QStringLiteral("13912345678"));
        form->setIllnessInfo(QStringLiteral("咳嗽三天"));
    }
    // The cell of a row, scrolled into view first.
    ui::TableViewCell* cellAt(int section, int row) {
        // Scrolls without animation and lets events run, so the row has a laid-out cell; rowValue
        // turns a missing cell into an empty string.
        form->tableView()->scrollToRowAtIndexPath({section, row}, ui::TableView::ScrollPosition::Middle, false);
        QCoreApplication::processEvents();
        return form->tableView()->cellForRowAtIndexPath({section, row});
    }
    QString rowValue(int row) {
        auto* cell = cellAt(0, row);
        // A row's accessible name carries its caption and chosen value joined by a space, for
        // example the day row with the chosen date.
        return cell ? cell->accessibleName() : QString();
    }
    // Submits, lets the caption show, and reads it; the overlay is then let go.
    QString submit() {
        // Clicks, lets the overlay appear and reads its caption. It then moves the manual clock
        // 1.5 s and lets events run so the overlay is let go before the next submit.
        form->footView()->subcribeButon()->click();
        QCoreApplication::processEvents();
        const QString caption = captionOn(form->view());
        time.advanceSeconds(1.5);
        QCoreApplication::processEvents();
        return caption;
    }
    QList<backend::StoredRecord> orders() {
        QList<backend::StoredRecord> rows;
        EXPECT_FALSE(records().findAll(keys::order::kClass, &rows));
        return rows;
    }
    // The sheet counts as shown exactly when its mask exists and is visible.
    bool sheetShown() const { return form->maskView() && form->maskView()->isVisible(); }

    backend::ObjectPtr hospitalRecord, departmentRecord;
    VARQSubscribeViewController* form = nullptr;
};

}  // namespace

// The steps build on one another: each fill repairs the previous failure. Each expected caption is
// therefore the next check in order, and only the last step gets through to the sheet.
TEST_F(BookingFormTest, ChecksRunInOrderAndStopAtTheFirstFailure) {
    struct Step {
        const char* name;
        std::function<void()> fill;  // what the user gives before submitting again
        const char* expected;        // empty: the sheet drops in
    };
    const Step steps[] = {
        {"visiting person without phone", [&] { setUserFields({}, {keys::patient::kPatientPhoneNumber}); }, "请完善就诊信息"},
        {"health lacking the marital status",
         [&] { setUserFields({{keys::patient::kPatientPhoneNumber, "13800000071"}}, {keys::patient::kIsMarried}); },
         "请完善基础健康信息"},
        {"no patient", [&] { setUserFields({{keys::patient::kIsMarried, "保密"}}); }, "请选择患者"},
        {"no hospital", [&] { form->choosePatient(patient()); }, "请选择就诊医院"},
        {"no department", [&] { form->chooseHospital(hospital()); }, "请选择就诊科室"},
        {"no day", [&] { form->chooseDepartment(department(), 0); }, "请选择就诊日期"},
        {"no card number", [&] { form->chooseDay(mirvale::CalendarDayModel::calendarDayWithYear(2016, 3, 5)); }, "请填写就诊卡号码"},
        {"no card phone", [&] { form->setSeeDoctorNumber("A-1"); }, "请填写就诊卡预留电话"},
        {"card phone 12345", [&] { form->setSeeDoctorPhone("12345"); }, "请填写正确的就诊卡预留电话"},
        {"no illness description", [&] { form->setSeeDoctorPhone("13912345678"); }, "请填写病情描述"},
        {"an empty description counts as given", [&] { form->setIllnessInfo(QString()); }, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.fill();
        EXPECT_EQ(submit(), QString::fromUtf8(step.expected));
        // An empty expected caption, first char '\0', means the sheet must be shown; any caption
        // means it must not be.
        EXPECT_EQ(sheetShown(), *step.expected == '\0');
    }
    // Neither failed checks nor the shown sheet save anything; only confirming does.
    EXPECT_TRUE(orders().isEmpty());  // checks send nothing
}

TEST_F(BookingFormTest, ANonMemberGetsTheMembershipAlertAndItsPage) {
    // Without a member type the user is not a member, so after valid input submit raises no
    // caption and shows an alert instead of the sheet.
    setUserFields({}, {keys::patient::kType});
    fillEverything();
    EXPECT_EQ(submit(), QString());
    auto* alert = qobject_cast<mirvale::VARQAlertController*>(form->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->content(), QStringLiteral("您并非我们的会员，申请成为会员后才能预约就医"));
    ASSERT_EQ(alert->itemsArray().size(), 2);
    EXPECT_EQ(alert->itemsArray()[0].title, QStringLiteral("申请会员"));
    EXPECT_EQ(alert->itemsArray()[1].title, QStringLiteral("再看看"));
    EXPECT_FALSE(sheetShown());

    // The membership page carries the visiting person's number, percent-encoded.
    setUserFields({{keys::patient::kPatientPhoneNumber, "138 0000&id=1"}});
    EXPECT_EQ(form->membershipPageUrl().toString(QUrl::FullyEncoded),
              mirvale::AppSettings::current().webHost + "/apply.html?id=138%200000%26id%3D1");
    // With no phone, the page address has no query at all.
    setUserFields({}, {keys::patient::kPatientPhoneNumber});
    EXPECT_EQ(form->membershipPageUrl().toString(), mirvale::AppSettings::current().webHost + "/apply.html");
}

TEST_F(BookingFormTest, RowsShowTheChoicesAndAnotherHospitalClearsTheDepartment) {
    // The department row asks for a hospital first and opens nothing.
    form->tableView()->selectRowAtIndexPath(ui::IndexPath{0, 2}, false);
    form->didSelectRowAtIndexPath(*form->tableView(), {0, 2});
    QCoreApplication::processEvents();
    EXPECT_EQ(captionOn(form->view()), QStringLiteral("请选择医院"));
    EXPECT_EQ(stack->topViewController(), form);

    fillEverything();
    EXPECT_EQ(rowValue(0), QStringLiteral("选择患者 张小宝"));
    EXPECT_EQ(rowValue(2), QStringLiteral("选择科室 ") + department()->subDepartments.value(0));
    EXPECT_EQ(rowValue(3), QStringLiteral("选择时间 2016年3月5日"));
    testsupport::saveScreenshot(window.get(), "VARQSubscribeViewController");

    // The same record keeps the department. A model pointing at another object id, "another",
    // counts as another hospital and clears both the department and its row.
    form->chooseHospital(hospital());  // the same hospital again keeps the department
    EXPECT_TRUE(form->departmentModel());
    auto other = hospital();
    other->setObject(backend::Object::objectWithoutDataWithClassName("Hospital", "another"));
    form->chooseHospital(other);
    EXPECT_FALSE(form->departmentModel());
    EXPECT_EQ(rowValue(2), QStringLiteral("选择科室"));
}

TEST_F(BookingFormTest, TheDoctorSwitchAddsAndRemovesTheNameRow) {
    // Section 1 row 0 holds the switch for naming a doctor; turning it on adds a name row to the
    // section.
    auto* option = cellAt(1, 0);
    ASSERT_TRUE(option);
    auto* toggle = option->findChild<QAbstractButton*>();
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_TRUE(form->isOn());
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(1), 2);
    auto* field = cellAt(1, 1)->findChild<ui::TextField*>();
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("李医生"));
    // The typed name reaches the form only when the field resigns.
    form->textFieldResignFirstResponder();
    EXPECT_EQ(form->doctorName(), QStringLiteral("李医生"));
    // Turning the switch off removes the name row and clears the name.
    toggle->click();
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(form->doctorName(), QString(""));
    toggle->click();
    // Turned on again, the field starts empty; the earlier name is not brought back.
    field = cellAt(1, 1)->findChild<ui::TextField*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString());
}

TEST_F(BookingFormTest, ConfirmingSavesTheOrderShownOnTheSheetAndOpensItsDetail) {
    fillEverything();
    cellAt(1, 0)->findChild<QAbstractButton*>()->click();
    auto* field = cellAt(1, 1)->findChild<ui::TextField*>();
    // Nothing resigns the field here, so submitting must pick up the pending text itself for the
    // sheet and the order to show it.
    field->setText(QStringLiteral("李医生"));  // still being typed when the button is pressed
    EXPECT_EQ(submit(), QString());
    ASSERT_TRUE(sheetShown());
    auto* sheet = form->checkInformationView();
    EXPECT_EQ(sheet->doctor()->text(), QStringLiteral("李医生"));
    // The sheet writes the day without zero padding, unlike the form's own day row.
    EXPECT_EQ(sheet->date()->text(), QStringLiteral("2016-3-5"));
    EXPECT_EQ(sheet->hospital()->text(), hospital()->name);
    EXPECT_EQ(sheet->patient()->text(), QStringLiteral("张小宝"));
    EXPECT_EQ(sheet->tel()->text(), QStringLiteral("13900000009"));
    EXPECT_EQ(sheet->idCard()->text(), QStringLiteral("110101201006010011"));
    // The sheet sits centred vertically on the logical screen.
    EXPECT_EQ(sheet->geometry().center().y(), ui::Screen::logicalSize().height() / 2);
    testsupport::saveScreenshot(window.get(), "VARQCheckInformationView");

    bool saved = false;
    QObject::connect(form, &VARQSubscribeViewController::orderSaved, [&](bool ok) { saved = ok; });
    sheet->confirm()->click();
    sheet->confirm()->click();  // a second press while the first save runs books nothing more
    // The sheet goes down right after confirming, before the save has finished.
    EXPECT_FALSE(sheetShown());
    ASSERT_TRUE(waitUntil([&] { return saved; }));
    // Lets the push of the order detail finish before the top screen is checked.
    settle();
    EXPECT_TRUE(qobject_cast<mirvale::VARQSubscribeDetailViewController*>(stack->topViewController()));

    const auto rows = orders();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject& o = rows[0].data;
    EXPECT_EQ(o.value("expectedDoctor").toString(), QStringLiteral("李医生"));
    EXPECT_EQ(o.value("patientName").toString(), QStringLiteral("张小宝"));
    EXPECT_EQ(o.value("idNumber").toString(), QStringLiteral("110101201006010011"));
    EXPECT_EQ(o.value("phoneNumber").toString(), QStringLiteral("13900000009"));
    EXPECT_EQ(o.value("seeDoctorNumber").toString(), QStringLiteral("A-1234"));
    EXPECT_EQ(o.value("seeDoctorPhone").toString(), QStringLiteral("13912345678"));
    EXPECT_EQ(o.value("illnessInfo").toString(), QStringLiteral("咳嗽三天"));
    EXPECT_EQ(o.value("hospital").toObject().value("objectId").toString(), hospitalRecord->objectId());
    EXPECT_EQ(o.value("department").toObject().value("objectId").toString(), departmentRecord->objectId());
    EXPECT_EQ(o.value("owner").toObject().value("objectId").toString(), doctor.recordId);
    // The form writes no status; the saved order carries none.
    EXPECT_FALSE(o.contains("status"));
    // The day is stored as a date object whose ISO string has milliseconds; in local time it must
    // be midnight of the chosen day.
    const QDateTime day = QDateTime::fromString(o.value("expectedTime").toObject().value("iso").toString(), Qt::ISODateWithMs);
    EXPECT_EQ(day.toLocalTime(), QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
}

TEST_F(BookingFormTest, AFailedSaveSaysSoAndKeepsTheForm) {
    fillEverything();
    EXPECT_EQ(submit(), QString());
    ASSERT_TRUE(sheetShown());
    // Logging out leaves the save without a signed-in user, so the service refuses it.
    backend::Client::defaultClient()->logOut();  // the service now refuses the order
    bool ended = false, ok = true;
    QObject::connect(form, &VARQSubscribeViewController::orderSaved, [&](bool s) {
        ended = true;
        ok = s;
    });
    form->checkInformationView()->confirm()->click();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(captionOn(form->view()), QStringLiteral("保存失败"));
    // On failure the form stays on top with every filled value kept, so the user can try again.
    EXPECT_EQ(stack->topViewController(), form);
    EXPECT_EQ(form->seeDoctorNumber(), QStringLiteral("A-1234"));
    EXPECT_EQ(form->illnessInfo(), QStringLiteral("咳嗽三天"));
    EXPECT_TRUE(orders().isEmpty());
}

TEST_F(BookingFormTest, TheSheetFliesInAndOutTurnedToTheLeftAndRightsItself) {
    fillEverything();
    // Real animation timing from here on; the manual clock is advanced by hand below in 0.05 s
    // steps.
    time.setAnimationsInstant(false);
    form->footView()->subcribeButon()->click();
    QPointer<mirvale::VARQCheckInformationView> sheet = form->checkInformationView();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // One flight: it starts at -45 degrees and turns back over 0.3 s, passing
    // through the angles between.
    const auto turnsBack = [&](const char* flight) {
        SCOPED_TRACE(flight);
        // Each flight, in or out, starts the sheet turned to -45 degrees.
        EXPECT_DOUBLE_EQ(ui::Animation::rotation(sheet), -45.0);
        ui::Animation* turn = ui::Animation::find(sheet, QStringLiteral("rotation"));
        ASSERT_TRUE(turn);
        bool ended = false;
        QObject::connect(turn, &ui::Animation::finished, [&](bool completed) { ended = completed; });
        bool between = false;
        ASSERT_TRUE(waitUntil([&] {
            time.advanceSeconds(0.05);
            const double angle = ui::Animation::rotation(sheet);
            // An angle strictly between -44 and -1 proves the turn passes through the angles
            // between, rather than jumping straight to 0.
            between = between || (angle > -44 && angle < -1);
            return ended;
        }));
        EXPECT_TRUE(between);
        EXPECT_DOUBLE_EQ(ui::Animation::rotation(sheet), 0.0);
    };
    turnsBack("in");
    // Settled upright and opaque in the middle; of its layer only the shadow is left.
    bool settled = false;
    // The drop into place runs as a separate position animation, which can end after the rotation
    // has.
    ui::Animation* drop = ui::Animation::find(sheet, QStringLiteral("position"));
    ASSERT_TRUE(drop);
    QObject::connect(drop, &ui::Animation::finished, [&](bool completed) { settled = completed; });
    ASSERT_TRUE(waitUntil([&] {
        time.advanceSeconds(0.05);
        return settled;
    }));
    EXPECT_EQ(ui::Animation::rotation(sheet), 0.0);
    EXPECT_EQ(ui::Animation::opacity(sheet), 1.0);
    EXPECT_EQ(sheet->geometry().center().y(), ui::Screen::logicalSize().height() / 2);
    // A point 2 px above the sheet's top edge, read from a grab of the whole window.
    const QPoint overTop(sheet->geometry().center().x(), sheet->geometry().top() - 2);
    const auto greyOverTop = [&] { return qGray(sheet->window()->grab().toImage().pixel(overTop)); };
    const int shadowed = greyOverTop();
    sheet->hide();
    // The point is darker with the sheet shown than with it hidden, so the sheet's shadow reaches
    // above its edge.
    EXPECT_LT(shadowed, greyOverTop());
    sheet->show();
    // Cancel sends the sheet out again, and that flight also starts at -45 degrees.
    sheet->cancel()->click();
    turnsBack("out");
}

TEST_F(BookingFormTest, TheMaskAndTheSheetGoWithTheForm) {
    // Mask and sheet exist before any submit; the QPointers turn null once their widgets are
    // destroyed.
    QPointer<QWidget> mask = form->maskView();
    QPointer<QWidget> sheet = form->checkInformationView();
    ASSERT_TRUE(mask && sheet);
    // Cancel, a tap on the mask or on the sheet all send it up.
    fillEverything();
    EXPECT_EQ(submit(), QString());
    EXPECT_TRUE(sheet->isVisible());
    // Tapping near the mask's corner dismisses like cancel does: both mask and sheet end up
    // hidden.
    QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(mask->isVisible());
    EXPECT_FALSE(sheet->isVisible());  // parked, out of sight and of screen readers
    stack->popToRootViewController(false);
    QCoreApplication::processEvents();
    // Runs the deleteLater deletions so that, once the form is gone, its mask and sheet are
    // destroyed as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mask);
    EXPECT_FALSE(sheet);
}

// The day row opens a new picker each time (a closed one goes with its
// stack): it opens on the month the last one was left at, however it was left.
TEST_F(BookingFormTest, TheDayPickerReopensOnTheMonthItWasLeftAt) {
    // Selects row 3 of section 0, lets the push settle, and returns the top screen if it is a day
    // picker, otherwise null.
    auto openPicker = [&] {
        form->didSelectRowAtIndexPath(*form->tableView(), ui::IndexPath::forRow(3, 0));
        settle();
        return qobject_cast<mirvale::CalendarHomeViewController*>(stack->topViewController());
    };
    const struct {
        const char* name;
        int month;  // months after this one
        bool pickADay;
    } cases[] = {{"left by the back button", 2, false}, {"left by a pick", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<mirvale::CalendarHomeViewController> picker = openPicker();
        ASSERT_TRUE(picker);
        while (picker->index() < c.month && picker->goNextButton()->isEnabled()) picker->goNextButton()->click();
        ASSERT_EQ(picker->index(), c.month);
        if (c.pickADay) {
            const auto& month = picker->calendarMonth()[c.month];
            int bookable = 0;
            while (bookable < month.size() && month[bookable]->style != 2 && month[bookable]->style != 3) ++bookable;
            ASSERT_LT(bookable, month.size());
            picker->didSelectItemAtIndexPath(*picker->collectionView(), ui::IndexPath::forItem(bookable, 0));
            // The form keeps the very day model that was picked, the same pointer.
            EXPECT_EQ(form->calendarModel(), month[bookable]);
        } else {
            picker->barLeftButtonClick();
        }
        settle();
        ASSERT_EQ(stack->topViewController(), form);
        // The closed picker is deleted only through deferred deletion, so these posted events must
        // run before the pointer can be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(picker);  // gone with the stack's screens

        auto* again = openPicker();
        ASSERT_TRUE(again);
        // The expected title is the current month plus `c.month` months. QDate carries the year
        // over, so two months after a November reads January of the next year.
        const QDate shown = QDate::currentDate().addMonths(c.month);
        EXPECT_EQ(again->index(), c.month);
        EXPECT_EQ(again->titleLabel()->text(), QStringLiteral("%1年%2月").arg(shown.year()).arg(shown.month()));
        // Any month after the first has an enabled previous button.
        EXPECT_TRUE(again->previousButton()->isEnabled());
        again->barLeftButtonClick();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Without a tab bar below it, the form's list reaches the bottom of the
// screen and the whole submit button is on screen before any scrolling.
TEST_F(BookingFormTest, TheListTakesTheRoomBelowTheBarAndShowsTheSubmitButton) {
    ui::TableView* table = form->tableView();
    // The list fills the whole view, with no room kept for a tab bar below it.
    EXPECT_EQ(table->geometry(), form->view()->rect());
    EXPECT_EQ(table->contentOffset().y(), 0);
    QWidget* submit = form->footView()->subcribeButon();
    // The button's rectangle in list coordinates. A top of at least 0 and a bottom within the
    // list's height put it fully on screen at offset 0.
    const QRect onList(submit->mapTo(table, QPoint(0, 0)), submit->size());
    EXPECT_GE(onList.top(), 0);
    EXPECT_LE(onList.bottom(), table->height() - 1) << "the button's bottom edge is below the fold";
    // And in the window the user looks at.
    QWidget* window = table->window();
    // The same rectangle mapped to the window must lie inside it, so the user sees the whole
    // button.
    const QRect inWindow(submit->mapTo(window, QPoint(0, 0)), submit->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.top() << "-" << inWindow.bottom();
}
