// The visit information against the embedded service: its three states, the
// checks that keep the screen editing, and saves that succeed or are refused.
#include <QSignalSpy>

#include "backend/Query.h"

#include "patients/PatientSideFixture.h"
#include "patientside/PatientSideMetrics.h"
#include "patientside/VARQPainterMessageTableViewCell.h"
#include "patientside/VARQPainterMessageViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/NavigationItem.h"
#include "ui/TextField.h"

namespace keys = mirvale::keys;
using mirvale::VARQPainterMessageViewController;
using patientsidetest::PatientSideFixture;
using testsupport::waitUntil;

namespace {

class VisitInformationTest : public PatientSideFixture {
protected:
    // Returns the normal-state title of the right bar button when its custom view is a ui::Button.
    // It returns an empty string when there is no item or the view is something else, so tests can
    // compare without null checks.
    static QString rightButtonTitle(ui::ViewController* screen) {
        ui::BarButtonItem* item = screen->navigationItem()->rightBarButtonItem();
        auto* button = item ? qobject_cast<ui::Button*>(item->customView()) : nullptr;
        return button ? button->titleForState(ui::Button::State::Normal) : QString();
    }
    // Gets the text field of the cell at the given row of section 0: row 0 is the name, 1 the
    // phone and 2 the ID number. Returns null when that cell is not a
    // VARQPainterMessageTableViewCell.
    static ui::TextField* field(VARQPainterMessageViewController& screen, int row) {
        auto* cell = qobject_cast<mirvale::VARQPainterMessageTableViewCell*>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        return cell ? cell->textfield() : nullptr;
    }
};

}  // namespace

// firstFailedCheck returns the prompt for the first empty field in the order name, phone, ID. It
// returns an empty string when all three are filled.
TEST_F(VisitInformationTest, OnlyEmptinessIsCheckedInTheScreensOrder) {
    struct Case {
        const char* name;
        const char* phone;
        const char* id;
        const char* expected;
    };
    // The fourth case shows the name is checked first even when both later fields are filled.
    const Case cases[] = {{"", "", "", "请输入就诊人姓名"},
                          {"张三", "", "", "请输入就诊人手机号码"},
                          {"张三", "13800000001", "", "请输入就诊人身份证号码"},
                          {"", "13800000001", "110101199001011234", "请输入就诊人姓名"},
                          // No format test: letters are a phone, two digits a card.
                          {"张三", "abc", "12", ""}};
    // Streaming the three inputs identifies the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(VARQPainterMessageViewController::firstFailedCheck(QString::fromUtf8(c.name), QString::fromUtf8(c.phone),
                                                                     QString::fromUtf8(c.id)),
                  QString::fromUtf8(c.expected))
            << c.name << "/" << c.phone << "/" << c.id;
    // scaled scales by width relative to 320 and rounds: 50·375/320 = 58.6 gives 59, 50·414/320 =
    // 64.7 gives 65, and 320 keeps 50.
    for (int width : {320, 375, 414}) EXPECT_EQ(mirvale::PatientSideMetrics::scaled(50, width), width == 320 ? 50 : width == 375 ? 59 : 65);
}

TEST_F(VisitInformationTest, EmptyThenAddedAFailedCheckKeepsEditingAndTheSaveStores) {
    // The fixture's default record has no visit data, so the screen opens in its empty state.
    auto* screen = new VARQPainterMessageViewController;
    show(screen);
    ASSERT_NE(screen->emptyView(), nullptr);
    EXPECT_TRUE(screen->emptyView()->isVisibleTo(screen->view()));
    EXPECT_EQ(screen->emptyView()->hintLabel1()->text(), "您还没有添加个人就诊信息，点击添加");
    // While empty, the screen shows no right bar button.
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);

    // Calling the hint button's action directly has the same effect as tapping it: the screen
    // switches to editing with three fields.
    screen->emptyView()->hintButtonAction();
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");
    ASSERT_TRUE(field(*screen, 0) && field(*screen, 1) && field(*screen, 2));
    EXPECT_TRUE(field(*screen, 0)->isEnabled());
    EXPECT_EQ(field(*screen, 0)->placeholderText(), "输入你的姓名");

    field(*screen, 0)->setText("张三");
    field(*screen, 1)->setText("13800000001");
    QSignalSpy saved(screen, &VARQPainterMessageViewController::saveFinished);
    // A failed check emits saveFinished synchronously, which is why the count is 1 without
    // waiting. The HUD shows that check's prompt.
    screen->navigationRightButtonAction(nullptr);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(hudText(screen->view()), "请输入就诊人身份证号码");
    // Still editing, with what was typed.
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");
    EXPECT_EQ(field(*screen, 0)->text(), "张三");
    EXPECT_TRUE(field(*screen, 0)->isEnabled());
    // A failed check writes nothing to the record.
    EXPECT_FALSE(myRecord()->containsKey(keys::patient::kPatientName));

    // An ID ending in X passes, since only emptiness is checked.
    field(*screen, 2)->setText("11010119900101123X");
    screen->navigationRightButtonAction(nullptr);
    // The screen leaves editing at once, before the save returns, and the button switches to its
    // edit title.
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "编辑");
    // The successful save is reported asynchronously.
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_TRUE(saved.last().first().toBool());
    EXPECT_EQ(hudText(screen->view()), "保存成功");
    // After saving, the fields are read-only again.
    EXPECT_FALSE(field(*screen, 0)->isEnabled());
    // stored reads the service's copy of the record, so this confirms what actually reached the
    // server.
    const QJsonObject data = stored(keys::doctor::kClass, me.recordId);
    EXPECT_EQ(data.value(keys::patient::kPatientName).toString(), "张三");
    EXPECT_EQ(data.value(keys::patient::kPatientPhoneNumber).toString(), "13800000001");
    EXPECT_EQ(data.value(keys::patient::kPatientIDNumber).toString(), "11010119900101123X");
}

TEST_F(VisitInformationTest, TheEmptyViewCoversTheScreensViewAsShownAndFollowsIt) {
    auto* screen = new VARQPainterMessageViewController;
    show(screen);
    ASSERT_NE(screen->emptyView(), nullptr);
    QWidget* view = screen->view();
    // Below the bar, as wide as the phone window.
    EXPECT_EQ(view->width(), window->width());
    EXPECT_LT(view->height(), window->height());
    // The empty view fills the screen's view exactly.
    EXPECT_EQ(screen->emptyView()->geometry(), view->rect());
    // Its button stays inside the window, centred.
    const QRect button = screen->emptyView()->hintButton()->geometry();
    EXPECT_TRUE(view->rect().contains(button));
    // A horizontally centred rect has left + right = width − 1 (QRect's right is left + width −
    // 1). The tolerance of 1 allows for an odd leftover.
    EXPECT_NEAR(button.left() + button.right(), view->width() - 1, 1);

    // Shrinking the view by 100 shows the empty view follows later resizes, not only the size at
    // show time.
    view->resize(view->width(), view->height() - 100);
    EXPECT_EQ(screen->emptyView()->geometry(), view->rect());
}

TEST_F(VisitInformationTest, OnePhoneNumberOpensViewingAndARefusedSaveRestoresTheRecord) {
    // A record with only a phone number counts as having visit data, so the screen opens in
    // viewing mode.
    update(keys::doctor::kClass, me.recordId, {{keys::patient::kPatientPhoneNumber, "13800000001"}});
    signInWithRecord(me);
    auto* screen = new VARQPainterMessageViewController;
    show(screen);
    EXPECT_FALSE(screen->emptyView() && screen->emptyView()->isVisibleTo(screen->view()));
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "编辑");
    // The name is empty, so its placeholder shows instead.
    EXPECT_EQ(field(*screen, 0)->text(), "");
    EXPECT_EQ(field(*screen, 0)->placeholderText(), "输入你的姓名");
    EXPECT_EQ(field(*screen, 1)->text(), "13800000001");
    EXPECT_EQ(field(*screen, 1)->keyboardType(), ui::TextField::KeyboardType::NumberPad);
    EXPECT_FALSE(field(*screen, 1)->isEnabled());

    // Tapping the right button while viewing switches to editing.
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(screen->isEditing());
    field(*screen, 0)->setText("李四");
    field(*screen, 1)->setText("13900000002");
    field(*screen, 2)->setText("110101199001011234");
    // Signing out before submitting makes the service refuse the save.
    backend::Client::defaultClient()->logOut();
    QSignalSpy saved(screen, &VARQPainterMessageViewController::saveFinished);
    screen->navigationRightButtonAction(nullptr);
    // The refusal arrives asynchronously with a false result.
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.first().first().toBool());
    // The spinner is removed after the failure.
    EXPECT_FALSE(hasSpinner(screen->view()));
    EXPECT_NE(hudText(screen->view()), "保存成功");
    // The record keeps its old phone and gains no name; the typed values were not left in it.
    EXPECT_EQ(myRecord()->objectForKey(keys::patient::kPatientPhoneNumber).toString(), "13800000001");
    EXPECT_FALSE(myRecord()->containsKey(keys::patient::kPatientName));
    // Back to editing with the typed values.
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");
    EXPECT_EQ(field(*screen, 1)->text(), "13900000002");
}

TEST_F(VisitInformationTest, APatientsProfileKeepsAnyNumberAsTyped) {
    // A patient's own profile: the visiting person may be a parent, or the
    // patient with its number written another way; the number is kept as typed.
    backend::StoredRecord user;
    ASSERT_FALSE(records().createUser("13900000001", "secret1", "13900000001", &user));
    // The profile is a patient-class row that points to the new user and holds that user's number.
    const QString profileId =
        create(keys::patient::kClass, {{keys::patient::kUserObject, pointer(mirvale::keys::kUserClass, user.objectId)},
                                       {keys::patient::kPatientPhoneNumber, "13900000001"}});
    backend::Client::defaultClient()->logOut();
    bool signedIn = false;
    // The callback sets signedIn only when a user object comes back.
    backend::Client::defaultClient()->logInWithUsername("13900000001", "secret1",
                                                        [&](const backend::ObjectPtr& u, const backend::Error&) {
                                                            signedIn = bool(u);
                                                        });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    // The context takes the signed-in user, which the profile query below compares against.
    context.setCurrentUser(backend::Client::defaultClient()->currentUser());
    backend::ObjectPtr profile;
    bool fetched = false;
    // Finds the patient rows whose user pointer is the current user and keeps the first one.
    backend::Query mine(QString::fromUtf8(keys::patient::kClass));
    mine.whereKeyEqualTo(QString::fromUtf8(keys::patient::kUserObject), context.currentUser());
    backend::Client::defaultClient()->findObjects(mine, [&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
        if (!rows.isEmpty()) profile = rows.first();
        fetched = true;
    });
    ASSERT_TRUE(waitUntil([&] { return fetched; }));
    ASSERT_TRUE(profile);
    // With this profile as the current user information, the screen edits the patient row rather
    // than the doctor-class record used in the other tests.
    context.setCurrentUserInformation(profile);

    auto* screen = new VARQPainterMessageViewController;
    show(screen);
    QSignalSpy saved(screen, &VARQPainterMessageViewController::saveFinished);
    // The numbers cover a different number, dashes, a country code with spaces, and a landline.
    // Each must be stored exactly as typed.
    for (const char* number : {"13900000002", "139-0000-0002", "+86 139 0000 0001", "010-12345678"}) {
        // A successful save leaves editing, so each round re-enters editing first.
        if (!screen->isEditing()) screen->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(screen->isEditing()) << number;
        field(*screen, 0)->setText("李四");
        field(*screen, 1)->setText(QString::fromUtf8(number));
        field(*screen, 2)->setText("110101199001011234");
        // The test waits for exactly one more saveFinished than before this round.
        const int before = saved.count();
        screen->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(waitUntil([&] { return saved.count() == before + 1; })) << number;
        EXPECT_TRUE(saved.last().first().toBool()) << number;
        // The number is read from the patient-class row, not the doctor record.
        EXPECT_EQ(stored(keys::patient::kClass, profileId).value(keys::patient::kPatientPhoneNumber).toString().toStdString(),
                  number);
    }
}
