// The chat group's patients as plain rows against the embedded service: the
// rows are the group's patients, and a row opens the archive of the member
// that is the patient, never an archive without a member.
#include <QJsonArray>
#include <QSignalSpy>

#include "patients/RArchiveAddController.h"
#include "patients/RArchiveDetailController.h"
#include "patients/RHotChatGroupCell.h"
#include "shell/ShellFixture.h"
#include "shell/VARQNavigationController.h"
#include "support/Screenshot.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"

namespace keys = mirvale::keys;
using mirvale::RArchiveAddController;
using mirvale::RArchiveDetailController;
using testsupport::waitUntil;

namespace {

class GroupPatientListTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        doctor = addDoctor("13800000071", keys::doctor::kApproved);
        // Three patients in the group, listed in the group's order: one with
        // herself among her family, one whose family lacks him, one without a user.
        withSelf = addPatient("13600000071", "张三", {{keys::patient::kSex, "女"}, {keys::patient::kIsMarried, "已婚"}});
        ownMember = addMember(withSelf.user, "张三", "自己");
        childOfSelf = addMember(withSelf.user, "张小宝", "儿子");
        withoutSelf = addPatient("13600000072", "李四", {});
        addMember(withoutSelf.user, "李小宝", "女儿");
        userless = create(keys::patient::kClass, {{keys::patient::kName, "王五"}});
        // A stranger's patient, outside the group.
        addPatient("13600000079", "外人", {});
        update(keys::chatgroup::kClass, groupOf(doctor),
               {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, withoutSelf.info),
                                                        pointer(keys::patient::kClass, withSelf.info),
                                                        pointer(keys::patient::kClass, userless)}}});
        ownRecord = create(keys::document::kClass,
                           {{keys::document::kType, "血常规"},
                            {keys::document::kOwner, pointer(keys::patient::kClass, withSelf.info)},
                            {keys::document::kPatient, pointer(keys::member::kClass, ownMember)},
                            {keys::document::kDoctor, pointer(keys::doctor::kClass, doctor.recordId)}});
        // The child's record: never in the patient's own archive.
        create(keys::document::kClass, {{keys::document::kType, "病例"},
                                        {keys::document::kOwner, pointer(keys::patient::kClass, withSelf.info)},
                                        {keys::document::kPatient, pointer(keys::member::kClass, childOfSelf)},
                                        {keys::document::kDoctor, pointer(keys::doctor::kClass, doctor.recordId)}});
    }

    void TearDown() override {
        backend::Client::defaultClient()->logOut();
        resetContext();
        ShellFixture::TearDown();
    }

    struct Patient {
        QString user, info;
    };

    Patient addPatient(const QString& phone, const QString& name, QJsonObject fields) {
        backend::StoredRecord user;
        EXPECT_FALSE(records().createUser(phone, "secret1", phone, &user));
        fields.insert(keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId));
        fields.insert(keys::patient::kName, name);
        return {user.objectId, create(keys::patient::kClass, fields)};
    }

    QString addMember(const QString& user, const QString& name, const QString& relation) {
        return create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, user)},
                                             {keys::member::kPatientName, name},
                                             {keys::member::kPatientRelationship, relation}});
    }

    QString groupOf(const Doctor& d) {
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, d.recordId, &record));
        return record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
    }

    // The list on a stack of its own, loaded.
    RArchiveAddController* openList(mirvale::VARQNavigationController& stack) {
        auto* list = new RArchiveAddController;
        QSignalSpy loaded(list, &RArchiveAddController::patientsLoaded);
        stack.pushViewController(list, false);
        stack.view()->resize(ui::Screen::logicalSize());
        stack.view()->show();
        EXPECT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        return list;
    }

    static QString captionOn(QWidget* view) {
        for (auto* hud : view->findChildren<ui::ProgressHud*>())
            if (hud->isVisible() && !hud->detailsLabelText().isEmpty()) return hud->detailsLabelText();
        return {};
    }

    Doctor doctor;
    Patient withSelf, withoutSelf;
    QString userless, ownMember, childOfSelf, ownRecord;
};

}  // namespace

TEST_F(GroupPatientListTest, ListsTheGroupsPatientsInTheGroupsOrder) {
    signInWithRecord(doctor);
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    RArchiveAddController* list = openList(stack);
    QStringList names;
    for (const auto& patient : list->dataArray()) names << patient->objectForKey(keys::patient::kName).toString();
    EXPECT_EQ(names, (QStringList{"李四", "张三", "王五"}));

    ui::TableView* table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(list->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0)), 70);
    const std::unique_ptr<ui::TableViewCell> row(list->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0)));
    auto* cell = qobject_cast<mirvale::RHotChatGroupCell*>(row.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->titleLabel()->text(), "张三");
    EXPECT_EQ(cell->descriptionLabel()->text(), "女,已婚");
    EXPECT_EQ(cell->descriptionLabel()->accessibleName(), "女,已婚");
    EXPECT_TRUE(cell->redDot()->isHidden());
    testsupport::saveScreenshot(stack.view(), "RArchiveAddController");
}

TEST_F(GroupPatientListTest, ADoctorWithoutAGroupAsksNothingAndGetsNoList) {
    const Doctor groupless = addDoctor("13800000072", keys::doctor::kApproved, true, false);
    signInWithRecord(groupless);
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    auto* list = new RArchiveAddController;
    QSignalSpy loaded(list, &RArchiveAddController::patientsLoaded);
    stack.pushViewController(list, false);
    stack.view()->show();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_FALSE(loaded.first().first().toBool());
    EXPECT_FALSE(list->hasTableView());
    EXPECT_FALSE(list->isRequestRunning());
}

TEST_F(GroupPatientListTest, ARowOpensThePatientsOwnArchiveOrSaysThereIsNone) {
    signInWithRecord(doctor);
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    RArchiveAddController* list = openList(stack);
    ui::TableView* table = list->tableView();

    // No member registered as the patient, or no user to ask about: nothing opens.
    struct Case {
        const char* what;
        int row;
    };
    for (const Case& c : {Case{"a family without the patient", 0}, Case{"a patient without a user", 2}}) {
        SCOPED_TRACE(c.what);
        QSignalSpy finished(list, &RArchiveAddController::archiveOpenFinished);
        list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(c.row, 0));
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_EQ(stack.topViewController(), list);
        EXPECT_EQ(captionOn(list->view()), "该患者还没有本人档案");
    }

    // The patient's own member: one press while the family is asked for.
    QSignalSpy finished(list, &RArchiveAddController::archiveOpenFinished);
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
    EXPECT_TRUE(list->isRequestRunning());
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_FALSE(list->isRequestRunning());
    auto* archive = dynamic_cast<RArchiveDetailController*>(stack.topViewController());
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->member());
    EXPECT_EQ(archive->member()->objectId(), ownMember);
    EXPECT_EQ(archive->userInfo(), list->dataArray().at(1));
    // Only the patient's own records, not the child's.
    QSignalSpy own(archive, &RArchiveDetailController::doctorDocumentLoaded);
    ASSERT_TRUE(waitUntil([&] { return own.count() == 1; }));
    ASSERT_EQ(archive->doctorDocument().size(), 1);
    EXPECT_EQ(archive->doctorDocument().first()->objectId(), ownRecord);
}

TEST_F(GroupPatientListTest, TheOwnMemberIsTheOneRegisteredAsThePatient) {
    const auto member = [](const QString& relation) {
        auto m = backend::Object::objectWithClassName(keys::member::kClass);
        m->setObject(backend::Value(relation), keys::member::kPatientRelationship);
        return m;
    };
    const backend::ObjectPtr self = member("自己"), son = member("儿子"), wife = member("妻子");
    struct Case {
        const char* what;
        QList<backend::ObjectPtr> family;
        backend::ObjectPtr expected;
    };
    const QList<Case> cases = {
        {"no family", {}, nullptr},
        {"no member is the patient", {son, wife}, nullptr},
        {"the patient among others", {son, self, wife}, self},
        {"a missing record is skipped", {nullptr, self}, self},
    };
    for (const Case& c : cases) EXPECT_EQ(RArchiveAddController::ownMemberOf(c.family), c.expected) << c.what;
}

TEST_F(GroupPatientListTest, ALargeGroupComesAPageAtATimeAsTheDoctorScrolls) {
    // 120 patients after the three: the list ends in a short page.
    QJsonArray members{pointer(keys::patient::kClass, withoutSelf.info), pointer(keys::patient::kClass, withSelf.info),
                       pointer(keys::patient::kClass, userless)};
    QList<backend::SaveOp> ops;
    for (int i = 0; i < 120; ++i) {
        const QString id = backend::ServiceEngine::newObjectId();
        ops << backend::SaveOp{keys::patient::kClass, id, true, {{keys::patient::kName, QStringLiteral("患者%1").arg(i)}}, {}};
        members.append(pointer(keys::patient::kClass, id));
    }
    QList<backend::SaveResult> saved;
    ASSERT_FALSE(service().save(backend::Actor::service(), ops, &saved));
    update(keys::chatgroup::kClass, groupOf(doctor), {{keys::chatgroup::kHasUsers, members}});

    signInWithRecord(doctor);
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    RArchiveAddController* list = openList(stack);
    QSignalSpy pages(list, &RArchiveAddController::pageLoaded);
    ui::TableView* table = list->tableView();
    EXPECT_EQ(list->dataArray().size(), RArchiveAddController::kPageSize);
    EXPECT_EQ(list->numberOfPatientsInGroup(), 123);
    EXPECT_TRUE(table->showsInfiniteScrolling());

    for (const int loaded : {100, 123}) {
        table->setContentOffset(table->maximumOffset());
        ASSERT_TRUE(waitUntil([&] { return list->dataArray().size() == loaded; })) << loaded;
        EXPECT_TRUE(pages.last().at(0).toBool());
        EXPECT_EQ(table->numberOfRowsInSection(0), loaded);
    }
    // In the group's order throughout.
    EXPECT_EQ(list->dataArray().at(1)->objectForKey(keys::patient::kName).toString(), "张三");
    EXPECT_EQ(list->dataArray().at(122)->objectForKey(keys::patient::kName).toString(), "患者119");
    // All loaded: nothing more is asked for, and no spinner waits at the end.
    EXPECT_FALSE(table->showsInfiniteScrolling());
    const qsizetype asked = pages.count();
    table->setContentOffset({0, 0});
    table->setContentOffset(table->maximumOffset());
    list->loadNextPage();
    // Anything asked would be answered once the client is idle.
    backend::Client::defaultClient()->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(pages.count(), asked);

    // A row of a later page opens like any other.
    QSignalSpy finished(list, &RArchiveAddController::archiveOpenFinished);
    list->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(100, 0));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(captionOn(list->view()), "该患者还没有本人档案");
}
