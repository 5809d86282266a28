// Basic health information against the embedded service: the empty state,
// editing each row, what a save writes (and leaves out), and a refused save.
#include <QSignalSpy>

#include "backend/WriteBounds.h"
#include "patients/PatientSideFixture.h"
#include "patients/VARQBasicHealthInfoNameViewController.h"
#include "patients/VARQBasicHealthInformationTableViewCell.h"
#include "patients/VARQNBasicHealthInformationViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/NavigationItem.h"
#include "ui/TextView.h"

namespace keys = mirvale::keys;
using mirvale::VARQNBasicHealthInformationViewController;
using patientsidetest::PatientSideFixture;
using testsupport::waitUntil;

namespace {

class BasicHealthInformationTest : public PatientSideFixture {
protected:
    static QString rightButtonTitle(ui::ViewController* screen) {
        ui::BarButtonItem* item = screen->navigationItem()->rightBarButtonItem();
        auto* button = item ? qobject_cast<ui::Button*>(item->customView()) : nullptr;
        return button ? button->titleForState(ui::Button::State::Normal) : QString();
    }
    static QString value(VARQNBasicHealthInformationViewController& screen, int row) {
        auto* cell = qobject_cast<mirvale::VARQBasicHealthInformationTableViewCell*>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        return cell ? cell->valueLabel()->text() : QString("(no cell)");
    }
    static mirvale::PlaceholderTextView* history(VARQNBasicHealthInformationViewController& screen) {
        auto* cell = qobject_cast<mirvale::VARQBasicHealthInformationTableViewCell*>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(7, 0)));
        return cell ? cell->textView() : nullptr;
    }
    static void tapSheet(const char* title) {
        ASSERT_TRUE(waitUntil([] { return ui::AlertController::topAlert() != nullptr; }));
        ui::AlertController* sheet = ui::AlertController::topAlert();
        EXPECT_EQ(sheet->actions().size(), 3);  // no cancel button
        EXPECT_TRUE(sheet->tapAction(QString::fromUtf8(title)));
        ASSERT_TRUE(waitUntil([] { return ui::AlertController::presentedAlerts().isEmpty(); }));
    }
};

}  // namespace

TEST_F(BasicHealthInformationTest, WithoutTheFourFieldsItInvitesAndAddOpensEditing) {
    // A medical history alone does not count.
    update(keys::doctor::kClass, me.recordId, {{keys::patient::kMedicalRecord, "高血压"}}, {keys::doctor::kName});
    signInWithRecord(me);
    auto* screen = new VARQNBasicHealthInformationViewController;
    show(screen);
    ASSERT_TRUE(screen->emptyView()->isVisibleTo(screen->view()));
    EXPECT_EQ(screen->emptyView()->hintLabel1()->text(), "你还没有添加个人基础健康信息");
    EXPECT_EQ(screen->emptyView()->hintLabel2()->text(), "点击添加！");
    EXPECT_EQ(screen->emptyView()->hintButton()->titleForState(ui::Button::State::Normal), "添加");
    EXPECT_EQ(rightButtonTitle(screen), "");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);

    screen->emptyView()->hintButtonAction();
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(value(*screen, row), "未填写") << row;
    ASSERT_NE(history(*screen), nullptr);
    EXPECT_FALSE(history(*screen)->isReadOnly());
    EXPECT_EQ(history(*screen)->placeholder(), "无");
    // The stored history shows in place of the placeholder.
    EXPECT_EQ(history(*screen)->text(), "高血压");
    EXPECT_FALSE(history(*screen)->isPlaceholderShown());
}

TEST_F(BasicHealthInformationTest, EachRowIsEditedAndSubmitWritesOnlyWhatHasAValue) {
    const QDateTime birthday(QDate(1985, 3, 15), QTime(8, 0));
    update(keys::doctor::kClass, me.recordId, {{keys::patient::kBirthday, mirvale::ServiceRecordWriter::date(birthday)}},
           {keys::doctor::kName});
    signInWithRecord(me);
    auto* screen = new VARQNBasicHealthInformationViewController;
    auto* stack = show(screen);
    // Only a birthday: view mode, the birthday as a day, the rest not filled in.
    ASSERT_FALSE(screen->emptyView()->isVisibleTo(screen->view()));
    EXPECT_EQ(rightButtonTitle(screen), "编辑");
    EXPECT_EQ(value(*screen, 3), "1985-03-15");
    EXPECT_EQ(value(*screen, 1), "未填写");
    EXPECT_TRUE(history(*screen)->isPlaceholderShown());
    EXPECT_TRUE(history(*screen)->isReadOnly());
    // View mode: a tap opens nothing.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(2, 0));
    EXPECT_EQ(ui::AlertController::topAlert(), nullptr);

    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");

    // The name editor starts on "未填写"; submitting it unchanged keeps it open.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(1, 0));
    auto* editor = qobject_cast<mirvale::VARQBasicHealthInfoNameViewController*>(stack->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nicknameTextView()->text(), "未填写");
    editor->navigationRightButtonAction(nullptr);
    EXPECT_EQ(stack->topViewController(), editor);
    editor->nicknameTextView()->setText("赵六");
    editor->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == screen; }));
    EXPECT_EQ(value(*screen, 1), "赵六");

    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(2, 0));
    tapSheet("保密");
    EXPECT_EQ(value(*screen, 2), "保密");

    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(3, 0));
    EXPECT_TRUE(screen->isDatePickerOpen());
    screen->datePicker()->setDate(QDate(1990, 7, 1));
    screen->dataPickerChanged();
    EXPECT_EQ(value(*screen, 3), "1990-07-01");
    screen->cancelDataPicker();
    EXPECT_FALSE(screen->isDatePickerOpen());
    EXPECT_EQ(value(*screen, 3), "1990-07-01");

    history(*screen)->setPlainText("无重大疾病史");
    QSignalSpy saved(screen, &VARQNBasicHealthInformationViewController::saveFinished);
    screen->navigationRightButtonAction(nullptr);
    EXPECT_FALSE(screen->isEditing());
    screen->navigationRightButtonAction(nullptr);  // pressed again while saving: nothing
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.first().first().toBool());
    EXPECT_EQ(hudText(screen->view()), "保存成功");
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "编辑");

    const QJsonObject data = stored(keys::doctor::kClass, me.recordId);
    EXPECT_EQ(data.value(keys::patient::kName).toString(), "赵六");
    EXPECT_EQ(data.value(keys::patient::kSex).toString(), "保密");
    EXPECT_EQ(data.value(keys::patient::kMedicalRecord).toString(), "无重大疾病史");
    const backend::Value day = myRecord()->objectForKey(keys::patient::kBirthday);
    EXPECT_EQ(day.toDate().date(), QDate(1990, 7, 1));
    // Never stored and never chosen: not written at all.
    EXPECT_FALSE(data.contains(keys::patient::kIsMarried));
    EXPECT_FALSE(myRecord()->containsKey(keys::patient::kIsMarried));
}

TEST_F(BasicHealthInformationTest, ARefusedSaveRestoresTheRecordAndKeepsWhatWasChosen) {
    auto* screen = new VARQNBasicHealthInformationViewController;
    show(screen);
    ASSERT_EQ(value(*screen, 1), "王医生");
    screen->navigationRightButtonAction(nullptr);
    screen->didFinishEditWhitNickname("新名字");
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(4, 0));
    tapSheet("未婚");
    // Signed out meanwhile: the service refuses the save.
    backend::Client::defaultClient()->logOut();
    QSignalSpy saved(screen, &VARQNBasicHealthInformationViewController::saveFinished);
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_FALSE(screen->isRequestRunning());
    EXPECT_FALSE(hasSpinner(screen->view()));
    EXPECT_FALSE(hudText(screen->view()).isEmpty());
    EXPECT_NE(hudText(screen->view()), "保存成功");
    // The record on the device is as the service has it ...
    EXPECT_EQ(myRecord()->objectForKey(keys::patient::kName).toString(), "王医生");
    EXPECT_FALSE(myRecord()->containsKey(keys::patient::kIsMarried));
    // ... and the screen still holds the choices, ready to be sent again.
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(rightButtonTitle(screen), "提交");
    EXPECT_EQ(value(*screen, 1), "新名字");
    EXPECT_EQ(value(*screen, 4), "未婚");
}

TEST_F(BasicHealthInformationTest, AHistoryBeyondTheServicesBoundIsRefusedWithItsReason) {
    const QJsonValue before = stored(keys::doctor::kClass, me.recordId).value(keys::patient::kMedicalRecord);
    auto* screen = new VARQNBasicHealthInformationViewController;
    show(screen);
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(screen->isEditing());
    // The history has no input limit of its own: the service's bound decides.
    history(*screen)->setPlainText(QString(backend::WriteBounds::kMaximumTextLength + 1, QChar(u'病')));
    QSignalSpy saved(screen, &VARQNBasicHealthInformationViewController::saveFinished);
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_EQ(hudText(screen->view()), "内容超出长度上限");
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(stored(keys::doctor::kClass, me.recordId).value(keys::patient::kMedicalRecord), before);
}
