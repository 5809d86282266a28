// The family member form's checks and save, and the family member list in
// both modes, against the embedded service.
#include "patients/PatientSideFixture.h"
#include "patients/RMyFamilyAddCell.h"
#include "patients/RMyFamilyAddController.h"
#include "patients/RMyFamilyListCell.h"
#include "patients/RMyFamilyListController.h"
#include <QSet>
#include <QSignalSpy>

#include "support/ListEnd.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/PickerView.h"
#include "ui/TextField.h"

namespace keys = mirvale::keys;
using mirvale::RMyFamilyAddController;
using mirvale::RMyFamilyListController;
using patientsidetest::PatientSideFixture;
using testsupport::waitUntil;

namespace {

class FamilyMembersTest : public PatientSideFixture {
protected:
    // Types `text` into the form's row as a person would.
    static void type(RMyFamilyAddController& form, int row, const QString& text) {
        auto* cell = qobject_cast<mirvale::RMyFamilyAddCell*>(
            form.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        ASSERT_NE(cell, nullptr);
        cell->inputTextField()->setText(text);
    }
    static void pickRelation(RMyFamilyAddController& form, int pickerRow) {
        form.relationPicker()->selectRow(pickerRow, 0, false);
        form.didSelectRow(*form.relationPicker(), pickerRow, 0);
    }
    QString addMember(const char* name, const char* relation, const char* phone, const char* id) {
        return create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, me.userId)},
                                             {keys::member::kPatientName, name},
                                             {keys::member::kPatientRelationship, relation},
                                             {keys::member::kPatientPhoneNumber, phone},
                                             {keys::member::kPatientIDNumber, id}});
    }
    QList<backend::StoredRecord> myMembers() {
        QList<backend::StoredRecord> mine;
        for (const auto& row : storedAll(keys::member::kClass))
            if (row.data.value(keys::member::kUserObject).toObject().value("objectId").toString() == me.userId) mine << row;
        return mine;
    }
};

}  // namespace

TEST_F(FamilyMembersTest, TheSixChecksRunInTheirOrderAndStopAtTheFirst) {
    struct Case {
        const char* what;
        const char* name;
        const char* id;
        const char* phone;
        const char* relation;
        const char* expected;  // "" when every check passes
    };
    const Case cases[] = {
        {"all empty", "", "", "", "", "请输入病人姓名"},
        {"the card is asked for before the phone", "王一", "", "", "自己", "请输入身份证号"},
        {"phone missing", "王一", "110101199001011234", "", "自己", "请输入电话号码"},
        {"relationship missing", "王一", "110101199001011234", "13800000001", "", "请输入与病人关系"},
        {"spaces count as filled", " ", " ", " ", " ", "请输入正确电话号码"},
        {"second digit 2", "王一", "110101199001011234", "12800000001", "自己", "请输入正确电话号码"},
        {"154 is no mobile number", "王一", "110101199001011234", "15400000001", "自己", "请输入正确电话号码"},
        {"phone checked before the card", "王一", "12", "1380000000", "自己", "请输入正确电话号码"},
        {"16-digit card", "王一", "1101011990010112", "13800000001", "自己", "请输入正确身份证号"},
        {"X in the middle", "王一", "11010119900X011234", "13800000001", "自己", "请输入正确身份证号"},
        {"18 digits", "王一", "110101199001011234", "13800000001", "自己", ""},
        {"17 digits and X", "王一", "11010119900101123X", "15900000001", "女儿", ""},
        {"17 digits and x", "王一", "11010119900101123x", "18800000001", "父亲", ""},
        {"15 digits", "王一", "110101900101123", "13800000001", "自己", ""},
        {"14 digits and X", "王一", "11010190010112X", "13800000001", "自己", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RMyFamilyAddController::firstFailedCheck(QString::fromUtf8(c.name), QString::fromUtf8(c.id),
                                                           QString::fromUtf8(c.phone), QString::fromUtf8(c.relation)),
                  QString::fromUtf8(c.expected));
    }

    // On the screen: a failed check shows its text and sends nothing; the
    // relationship chosen and then taken back to the empty row fails again.
    auto* form = new RMyFamilyAddController;
    show(form);
    form->clickSubmitButton();
    EXPECT_EQ(hudText(form->view()), "请输入病人姓名");
    type(*form, 0, "王一");
    type(*form, 1, "13800000001");
    type(*form, 2, "11010119900101123");
    pickRelation(*form, 6);
    EXPECT_EQ(form->valueAry(), (QStringList{"王一", "13800000001", "11010119900101123", "儿子"}));
    pickRelation(*form, 0);
    form->clickSubmitButton();
    EXPECT_EQ(hudText(form->view()), "请输入与病人关系");
    pickRelation(*form, 6);
    form->clickSubmitButton();
    EXPECT_EQ(hudText(form->view()), "请输入正确身份证号");
    EXPECT_FALSE(form->isRequestRunning());
    EXPECT_EQ(form->myFamilyInfo(), nullptr);
    EXPECT_TRUE(myMembers().isEmpty());
    // What was typed is still there.
    EXPECT_EQ(form->valueAry(), (QStringList{"王一", "13800000001", "11010119900101123", "儿子"}));
}

TEST_F(FamilyMembersTest, AMemberIsAddedWithACardEndingInXListedAndChangedInPlace) {
    auto* list = new RMyFamilyListController;
    QSignalSpy loads(list, &RMyFamilyListController::dataLoaded);
    auto* stack = show(list);
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 1; }));
    // No member yet: the invitation, whose button opens an empty form.
    EXPECT_TRUE(list->emptyView()->isVisibleTo(list->view()));
    EXPECT_FALSE(list->tableView()->isVisibleTo(list->view()));
    EXPECT_EQ(list->emptyView()->geometry(), list->view()->rect());
    EXPECT_EQ(list->emptyView()->hintLabel1()->text(), "还没有家庭成员，现在就添加");
    EXPECT_EQ(list->emptyView()->hintButton()->titleForState(ui::Button::State::Normal), "添加新成员");
    list->emptyView()->hintButtonAction();
    auto* form = qobject_cast<RMyFamilyAddController*>(stack->topViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->stateString(), "添加");
    EXPECT_EQ(form->title(), "我的家庭成员");

    type(*form, 0, "王小明");
    type(*form, 1, "13812345678");
    type(*form, 2, "11010520120705002X");
    pickRelation(*form, 6);
    QSignalSpy saved(form, &RMyFamilyAddController::saveFinished);
    form->clickSubmitButton();
    form->clickSubmitButton();  // a second press while saving sends nothing
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.first().first().toBool());
    const auto members = myMembers();
    ASSERT_EQ(members.size(), 1);
    const QJsonObject data = members.first().data;
    EXPECT_EQ(data.value(keys::member::kPatientName).toString(), "王小明");
    EXPECT_EQ(data.value(keys::member::kPatientIDNumber).toString(), "11010520120705002X");
    EXPECT_EQ(data.value(keys::member::kPatientPhoneNumber).toString(), "13812345678");
    EXPECT_EQ(data.value(keys::member::kPatientRelationship).toString(), "儿子");
    // The list is back on top and shows the new member.
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == list && list->dataArray().size() == 1; }));
    EXPECT_EQ(rowText(list->tableView(), ui::IndexPath::forRow(0, 0)), "王小明-儿子 13812345678 11010520120705002X");

    // A tap opens the member in the form, "更新" changes the same record.
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
    auto* edit = qobject_cast<RMyFamilyAddController*>(stack->topViewController());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->stateString(), "更新");
    EXPECT_EQ(edit->valueAry(), (QStringList{"王小明", "13812345678", "11010520120705002X", "儿子"}));
    // The picker starts on its empty row, not on the stored relationship.
    EXPECT_EQ(edit->relationPicker()->selectedRowInComponent(0), 0);
    type(*edit, 0, "王晓明");
    QSignalSpy updated(edit, &RMyFamilyAddController::saveFinished);
    edit->clickSubmitButton();
    ASSERT_TRUE(waitUntil([&] { return updated.count() == 1; }));
    ASSERT_EQ(myMembers().size(), 1);
    EXPECT_EQ(myMembers().first().data.value(keys::member::kPatientName).toString(), "王晓明");
}

TEST_F(FamilyMembersTest, AFailedSaveKeepsTheInputAndTheNextSaveMakesOneRecord) {
    auto* form = new RMyFamilyAddController;
    auto* stack = show(form);
    type(*form, 0, "李四");
    type(*form, 1, "15912345678");
    type(*form, 2, "110101199001011234");
    pickRelation(*form, 4);
    // The context names another user than the one signed in: the service refuses.
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    const backend::ObjectPtr signedIn = context.currentUser();
    context.setCurrentUser(backend::Object::objectWithoutDataWithClassName(keys::kUserClass, "someoneelse0"));
    QSignalSpy saved(form, &RMyFamilyAddController::saveFinished);
    form->clickSubmitButton();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.first().first().toBool());
    EXPECT_FALSE(hudText(form->view()).isEmpty());
    EXPECT_NE(hudText(form->view()), "保存成功");
    EXPECT_EQ(form->valueAry(), (QStringList{"李四", "15912345678", "110101199001011234", "父亲"}));
    EXPECT_TRUE(myMembers().isEmpty());

    context.setCurrentUser(signedIn);
    form->clickSubmitButton();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_TRUE(saved.last().first().toBool());
    EXPECT_EQ(myMembers().size(), 1);
    // Saved: the form goes back by itself.
    EXPECT_TRUE(waitUntil([&] { return stack->viewControllers().size() == 1; }));
}

TEST_F(FamilyMembersTest, PickModeTicksTheChosenMemberAndHandsTheTappedOneBackOnce) {
    const QString older = addMember("甲", "自己", "13800000001", "110101199001011234");
    const QString newer = addMember("乙", "女儿", "13800000002", "11010120100601001X");
    // Changed last: listed first.
    update(keys::member::kClass, older, {{keys::member::kPatientName, "甲甲"}});
    const QString someoneElses = create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, "nobody000000")},
                                                               {keys::member::kPatientName, "外人"}});
    auto chosen = mirvale::RSubscribePatientModel::withMember(backend::Object::objectWithoutDataWithClassName(keys::member::kClass, newer));

    auto* list = new RMyFamilyListController;
    list->setSelectState(true);
    list->setPatientModel(chosen);
    QList<std::shared_ptr<mirvale::RSubscribePatientModel>> picks;
    list->setPatient([&](std::shared_ptr<mirvale::RSubscribePatientModel> model) { picks << model; });
    QSignalSpy loads(list, &RMyFamilyListController::dataLoaded);
    auto* stack = show(list);
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 1 && list->dataArray().size() == 2; }));
    EXPECT_EQ(list->dataArray()[0]->objectId(), older);
    EXPECT_EQ(list->dataArray()[1]->objectId(), newer);
    for (const auto& row : list->dataArray()) EXPECT_NE(row->objectId(), someoneElses);

    ui::TableView* table = list->tableView();
    const char* expected[] = {"docNoSelected.png", "docSelected.png"};
    for (int row = 0; row < 2; ++row) {
        auto* cell = qobject_cast<mirvale::RMyFamilyListCell*>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->selectImageView()->objectName(), expected[row]) << row;
        EXPECT_FALSE(cell->selectImageView()->isHidden());
        EXPECT_TRUE(cell->arrowImageView()->isHidden());
    }
    // Swipe delete is offered here too.
    EXPECT_TRUE(list->canEditRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)));
    EXPECT_EQ(list->titleForDeleteConfirmationButtonForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), " 删除");

    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0));
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0]->patientName, "甲甲");
    EXPECT_EQ(picks[0]->patientRelationship, "自己");
    EXPECT_EQ(picks[0]->patientIDNumber, "110101199001011234");
    EXPECT_EQ(picks[0]->object()->objectId(), older);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() != list; }));
}

TEST_F(FamilyMembersTest, ADeletedMemberLeavesTheListAndTheService) {
    const QString only = addMember("丙", "母亲", "13800000003", "110101199001011234");
    auto* list = new RMyFamilyListController;
    QSignalSpy loads(list, &RMyFamilyListController::dataLoaded);
    show(list);
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 1 && list->dataArray().size() == 1; }));
    // Ordinary mode: no tick, the arrow.
    auto* cell = qobject_cast<mirvale::RMyFamilyListCell*>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->selectImageView()->isHidden());
    EXPECT_FALSE(cell->arrowImageView()->isHidden());

    QSignalSpy deleted(list, &RMyFamilyListController::deleteFinished);
    list->commitEditingStyle(*list->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath::forRow(0, 0));
    list->commitEditingStyle(*list->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(waitUntil([&] { return deleted.count() == 1; }));
    EXPECT_TRUE(deleted.first().first().toBool());
    EXPECT_EQ(hudText(list->view()), "删除成功");
    EXPECT_TRUE(list->dataArray().isEmpty());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(myMembers().isEmpty());
    // The next load shows the invitation.
    list->loadData();
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 2 && list->emptyView()->isVisibleTo(list->view()); }));
    Q_UNUSED(only);
}

// More members than the service answers in one call are all listed, each once.
TEST_F(FamilyMembersTest, TwoAndAHalfThousandMembersAreListedWhole) {
    QSet<QString> added;
    ASSERT_FALSE(service().runInTransaction([&]() -> backend::Error {
        for (int i = 0; i < 2500; ++i) {
            QString id;
            if (backend::Error e = records().create(
                    keys::member::kClass,
                    {{keys::member::kUserObject, pointer(keys::kUserClass, me.userId)},
                     {keys::member::kPatientName, QStringLiteral("成员%1").arg(i)},
                     {keys::member::kPatientRelationship, "儿子"}},
                    &id))
                return e;
            added.insert(id);
        }
        return backend::Error();
    }));
    auto* list = new RMyFamilyListController;
    QSignalSpy loads(list, &RMyFamilyListController::dataLoaded);
    show(list);
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 1; }));
    EXPECT_TRUE(loads.first().first().toBool());
    QSet<QString> listed;
    for (const backend::ObjectPtr& member : list->dataArray()) listed.insert(member->objectId());
    EXPECT_EQ(list->dataArray().size(), 2500);
    EXPECT_EQ(listed, added);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2500);
    // Scrolled to its end, the list ends with its last member.
    EXPECT_EQ(testsupport::blankBelowLastRow(*list->tableView()), 0);
}
