// The patients tab: the signed-in doctor's chat group, its patients and
// their families, and the new-record flags the doctor clears by looking.
#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "patients/RArchiveAddController.h"
#include "patients/RHotChatGroupCell.h"
#include "patients/RPatientListController.h"
#include "shell/ShellFixture.h"
#include "shell/VARQNavigationController.h"
#include "support/ListEnd.h"
#include "support/Screenshot.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

namespace keys = mirvale::keys;

namespace {

class PatientListTest : public shelltest::ShellFixture {
protected:
    QString groupIdOf(const Doctor& doctor) {
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
        return record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
    }

    // A patient user with a profile; returns the profile's id.
    QString addPatient(const QString& phone, const QString& name, int flag, QString* userId) {
        backend::StoredRecord user;
        EXPECT_FALSE(records().createUser(phone, "secret1", phone, &user));
        *userId = user.objectId;
        return create(keys::patient::kClass, {{keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId)},
                                              {keys::patient::kName, name},
                                              {keys::patient::kNewDocument, flag}});
    }

    QString addMember(const QString& userId, const QString& name, const QString& relation, int flag) {
        // Distinct save times, so "newest first" has one answer.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        EXPECT_TRUE(shelltest::waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > before + 1; }));
        return create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, userId)},
                                             {keys::member::kPatientName, name},
                                             {keys::member::kPatientRelationship, relation},
                                             {keys::member::kNewDocument, flag}});
    }

    backend::StoredRecord stored(const char* cls, const QString& id) {
        backend::StoredRecord record;
        EXPECT_FALSE(service().get(backend::Actor::service(), cls, id, &record));
        return record;
    }
    int storedFlag(const char* cls, const QString& id) { return stored(cls, id).data.value("newDocument").toInt(-1); }

    static QStringList ids(const QList<backend::ObjectPtr>& list) {
        QStringList out;
        for (const auto& object : list) out << object->objectId();
        return out;
    }
    static int flagOf(const backend::ObjectPtr& record) {
        return int(record->objectForKey("newDocument").toInteger());
    }
};

}  // namespace

TEST_F(PatientListTest, LoadsTheDoctorsChatGroup) {
    struct Case {
        const char* name;
        const char* phone;
        bool group;
        bool groupRemoved;
        bool loaded;
    } cases[] = {
        {"with a group", "13800000081", true, false, true},
        {"without a group", "13800000082", false, false, false},
        {"its group gone from the service", "13800000083", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doctor = addDoctor(c.phone, keys::doctor::kApproved, true, c.group);
        signInWithRecord(doctor);
        const QString groupId = groupIdOf(doctor);
        if (c.groupRemoved) {
            ASSERT_FALSE(service().remove(backend::Actor::service(), keys::chatgroup::kClass, groupId));
        }

        mirvale::RPatientListController screen;
        QSignalSpy loaded(&screen, &mirvale::RPatientListController::chatGroupLoaded);
        screen.view();
        ASSERT_TRUE(shelltest::waitUntil([&] { return loaded.count() == 1; }));
        EXPECT_EQ(loaded.first().first().toBool(), c.loaded);
        if (c.loaded) {
            ASSERT_NE(screen.chatGroup(), nullptr);
            EXPECT_EQ(screen.chatGroup()->objectId(), groupId);
            // The whole record came, not just the pointer the doctor holds.
            const auto conversation = screen.chatGroup()->objectForKey(keys::chatgroup::kConversation).toObject();
            ASSERT_NE(conversation, nullptr);
            EXPECT_EQ(conversation->objectId(), doctor.conversationId);
        } else {
            EXPECT_EQ(screen.chatGroup(), nullptr);
        }
        backend::Client::defaultClient()->logOut();
        resetContext();
    }
}

TEST_F(PatientListTest, ARecordRestoredAtStartStillShowsTheWholeGroup) {
    const auto doctor = addDoctor("13800000084", keys::doctor::kApproved);
    QString annUser, boUser;
    const QString ann = addPatient("13900000011", "安", 0, &annUser);
    const QString bo = addPatient("13900000012", "博", 1, &boUser);
    update(keys::chatgroup::kClass, groupIdOf(doctor),
           {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, ann), pointer(keys::patient::kClass, bo)}}});
    // A later launch: the record comes from the local store, which keeps the
    // group's id but not its patients.
    signInWithRecord(doctor);
    resetContext();
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    context.currentUser();
    context.syncUserInformationFromDB();
    const auto group = context.currentUserInformation()->objectForKey(keys::doctor::kInChatGroup).toObject();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->containsKey(keys::chatgroup::kHasUsers));

    // Both screens that list the group ask for it and show it once it arrives.
    mirvale::RPatientListController tab;
    QSignalSpy tabLoaded(&tab, &mirvale::RPatientListController::chatGroupLoaded);
    mirvale::RArchiveAddController groupList;
    QSignalSpy listLoaded(&groupList, &mirvale::RArchiveAddController::patientsLoaded);
    tab.view();
    groupList.view();
    ASSERT_TRUE(shelltest::waitUntil([&] { return tabLoaded.count() == 1 && listLoaded.count() == 1; }));
    EXPECT_TRUE(tabLoaded.first().first().toBool());
    EXPECT_TRUE(listLoaded.first().first().toBool());
    EXPECT_EQ(ids(tab.dataArray()), (QStringList{ann, bo}));
    EXPECT_EQ(ids(groupList.dataArray()), (QStringList{ann, bo}));
    EXPECT_EQ(tab.dataArray().value(1)->objectForKey(keys::patient::kName).toString(), "博");
    EXPECT_EQ(tab.tableView()->numberOfSections(), 2);
}

TEST_F(PatientListTest, DescribesAPatientBySexAgeAndMaritalStatus) {
    const QDate today(2016, 6, 1);
    const auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(8, 0)); };
    struct Case {
        const char* name;
        QString sex;
        std::optional<QDateTime> birthday;
        QString married;
        QString expected;
    } cases[] = {
        {"all three", "男", at(1980, 3, 1), "已婚", "男,36,已婚"},
        {"nothing", "", std::nullopt, "", ""},
        {"only marital status", "", std::nullopt, "未婚", "未婚"},
        {"born this year", "女", at(2016, 1, 2), "未婚", "女,未婚"},
        {"born in the future", "", at(2020, 1, 2), "", ""},
        {"a year old, by the year alone", "", at(2015, 12, 31), "保密", "1,保密"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto patient = backend::Object::objectWithClassName(keys::patient::kClass);
        if (!c.sex.isEmpty()) patient->setObject(c.sex, keys::patient::kSex);
        if (c.birthday) patient->setObject(*c.birthday, keys::patient::kBirthday);
        if (!c.married.isEmpty()) patient->setObject(c.married, keys::patient::kIsMarried);
        EXPECT_EQ(mirvale::RPatientListController::descriptionOfPatient(patient, today), c.expected);
    }
}

// One doctor's group: Ann (flagged, two flagged members), Bo (flagged, no
// family) and Cy (no flag, one member without a flag), in the group's order.
TEST_F(PatientListTest, OpensFamiliesAndClearsTheFlagsTheDoctorLooksAt) {
    const auto doctor = addDoctor("13800000091", keys::doctor::kApproved, true, true);
    QString annUser, boUser, cyUser;
    const QString ann = addPatient("13900000001", "安", 1, &annUser);
    const QString bo = addPatient("13900000002", "博", 1, &boUser);
    const QString cy = addPatient("13900000003", "赛", 0, &cyUser);
    const QString annFather = addMember(annUser, "安父", "父亲", 1);
    const QString annSelf = addMember(annUser, "安", "自己", 1);
    const QString cySon = addMember(cyUser, "赛子", "儿子", 0);
    // Someone else's family, which must never show.
    QString otherUser;
    addPatient("13900000004", "外", 1, &otherUser);
    addMember(otherUser, "外人", "自己", 1);
    update(keys::chatgroup::kClass, groupIdOf(doctor),
           {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, ann),
                                                    pointer(keys::patient::kClass, bo),
                                                    pointer(keys::patient::kClass, cy)}}});
    signInWithRecord(doctor);

    auto* screen = new mirvale::RPatientListController;
    mirvale::VARQNavigationController stack(screen);
    ui::TabBarItem* tab = stack.tabBarItem();
    QSignalSpy loaded(screen, &mirvale::RPatientListController::chatGroupLoaded);
    QSignalSpy members(screen, &mirvale::RPatientListController::membersLoaded);
    stack.view()->resize(ui::Screen::logicalSize());
    stack.view()->show();
    ASSERT_TRUE(shelltest::waitUntil([&] { return loaded.count() == 1; }));
    ASSERT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(ids(screen->dataArray()), (QStringList{ann, bo, cy}));
    ASSERT_EQ(screen->memberArray().size(), 3);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
    EXPECT_TRUE(!tab->badgeValue().isNull() && tab->badgeValue().isEmpty()) << "an empty badge while flagged";
    auto* header = qobject_cast<mirvale::RHotChatGroupCell*>(screen->tableView()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), "安");
    EXPECT_TRUE(header->redDot()->isVisibleTo(header));

    // A tap on Ann's header opens her: her family, newest first; her flag
    // stays, her members still carry theirs.
    ui::TableView* table = screen->tableView();
    const QPoint headerCentre = table->rectForHeaderInSection(0).center() - table->contentOffset().toPoint();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, headerCentre);
    ASSERT_TRUE(shelltest::waitUntil([&] { return members.count() == 1; }));
    EXPECT_TRUE(members.last().at(1).toBool());
    EXPECT_EQ(ids(screen->memberArray()[0]), (QStringList{annSelf, annFather}));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(flagOf(screen->dataArray()[0]), 1);
    EXPECT_FALSE(testsupport::saveScreenshot(stack.view(), "patients_tab_open").isEmpty());

    // Her first member: its flag goes, hers stays while the other member has one.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, 0});
    EXPECT_EQ(flagOf(screen->memberArray()[0][0]), 0);
    EXPECT_EQ(flagOf(screen->dataArray()[0]), 1);
    ASSERT_TRUE(shelltest::waitUntil([&] { return storedFlag(keys::member::kClass, annSelf) == 0; }));
    // Her last flagged member clears her too; Bo keeps the badge.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, 1});
    EXPECT_EQ(flagOf(screen->dataArray()[0]), 0);
    ASSERT_TRUE(shelltest::waitUntil([&] {
        return storedFlag(keys::member::kClass, annFather) == 0 && storedFlag(keys::patient::kClass, ann) == 0;
    }));
    EXPECT_FALSE(tab->badgeValue().isNull());

    // Bo has no family: opening him clears and saves his flag, he stays
    // closed, and with no flagged patient left the badge goes.
    screen->clickSection(1);
    ASSERT_TRUE(shelltest::waitUntil([&] { return members.count() == 2; }));
    EXPECT_TRUE(screen->memberArray()[1].isEmpty());
    EXPECT_EQ(flagOf(screen->dataArray()[1]), 0);
    EXPECT_TRUE(tab->badgeValue().isNull());
    ASSERT_TRUE(shelltest::waitUntil([&] { return storedFlag(keys::patient::kClass, bo) == 0; }));

    // Cy's unflagged member opens and writes nothing.
    const qint64 cySaved = stored(keys::patient::kClass, cy).updatedMs;
    screen->clickSection(2);
    ASSERT_TRUE(shelltest::waitUntil([&] { return members.count() == 3; }));
    // Her own flag is written 0 in the background: wait for it, or it could
    // land after the flag is set again below.
    ASSERT_TRUE(shelltest::waitUntil([&] { return stored(keys::patient::kClass, cy).updatedMs != cySaved; }));
    ASSERT_EQ(ids(screen->memberArray()[2]), QStringList{cySon});
    const qint64 cySonSaved = stored(keys::member::kClass, cySon).updatedMs;
    screen->didSelectRowAtIndexPath(*screen->tableView(), {2, 0});
    EXPECT_EQ(stored(keys::member::kClass, cySon).updatedMs, cySonSaved);

    // An open patient closes at once, without a query.
    screen->clickSection(0);
    EXPECT_TRUE(screen->memberArray()[0].isEmpty());
    EXPECT_EQ(members.count(), 3);

    // A flag set again outside shows after a reload, which closes every
    // patient; a reload without flags would leave the badge alone.
    update(keys::patient::kClass, cy, {{keys::patient::kNewDocument, 1}});
    screen->loadData();
    ASSERT_TRUE(shelltest::waitUntil([&] { return loaded.count() == 2; }));
    for (const auto& list : screen->memberArray()) EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(flagOf(screen->dataArray()[2]), 1);
    EXPECT_FALSE(tab->badgeValue().isNull());
}

namespace {

// A group larger than a page: `size` patients sharing one user without
// family, flagged at `flagged`, in the group's order.
class PatientPagesTest : public PatientListTest {
protected:
    QStringList seedGroup(const Doctor& doctor, int size, const QList<int>& flagged) {
        backend::StoredRecord user;
        EXPECT_FALSE(records().createUser("13900000099", "secret1", "13900000099", &user));
        QList<backend::SaveOp> ops;
        QJsonArray members;
        QStringList patients;
        for (int i = 0; i < size; ++i) {
            patients << backend::ServiceEngine::newObjectId();
            ops << backend::SaveOp{keys::patient::kClass, patients.last(), true,
                                   {{keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId)},
                                    {keys::patient::kName, QStringLiteral("患者%1").arg(i)},
                                    {keys::patient::kNewDocument, flagged.contains(i) ? 1 : 0}},
                                   {}};
            members.append(pointer(keys::patient::kClass, patients.last()));
        }
        QList<backend::SaveResult> results;
        EXPECT_FALSE(service().save(backend::Actor::service(), ops, &results));
        update(keys::chatgroup::kClass, groupIdOf(doctor), {{keys::chatgroup::kHasUsers, members}});
        return patients;
    }

    // The tab in its stack, shown, with its first page loaded.
    struct Tab {
        mirvale::RPatientListController* screen;
        std::unique_ptr<mirvale::VARQNavigationController> stack;
        std::unique_ptr<QSignalSpy> loaded, pages, checked, members;
        ui::TabBarItem* item() const { return stack->tabBarItem(); }
        bool badged() const { return !item()->badgeValue().isNull(); }
    };
    Tab openTab() {
        Tab tab;
        tab.screen = new mirvale::RPatientListController;
        tab.stack = std::make_unique<mirvale::VARQNavigationController>(tab.screen);
        tab.loaded = std::make_unique<QSignalSpy>(tab.screen, &mirvale::RPatientListController::chatGroupLoaded);
        tab.pages = std::make_unique<QSignalSpy>(tab.screen, &mirvale::RPatientListController::pageLoaded);
        tab.checked = std::make_unique<QSignalSpy>(tab.screen, &mirvale::RPatientListController::flaggedPatientsChecked);
        tab.members = std::make_unique<QSignalSpy>(tab.screen, &mirvale::RPatientListController::membersLoaded);
        tab.stack->view()->resize(ui::Screen::logicalSize());
        tab.stack->view()->show();
        EXPECT_TRUE(shelltest::waitUntil([&] { return tab.loaded->count() == 1; }));
        return tab;
    }

    // Scrolls the list to the end of what is loaded and waits for the page it asks for.
    static void scrollToEnd(Tab& tab, int pagesBefore) {
        ui::TableView* table = tab.screen->tableView();
        table->setContentOffset(table->maximumOffset());
        ASSERT_TRUE(shelltest::waitUntil([&] { return tab.pages->count() == pagesBefore + 1; }));
        ASSERT_TRUE(tab.pages->last().at(0).toBool());
    }

    // Opens a patient without family: its flag is cleared and saved.
    void openFamilyless(Tab& tab, int section) {
        const int before = int(tab.members->count());
        tab.screen->clickSection(section);
        ASSERT_TRUE(shelltest::waitUntil([&] { return tab.members->count() == before + 1; }));
        ASSERT_TRUE(tab.members->last().at(1).toBool());
        ASSERT_EQ(flagOf(tab.screen->dataArray()[section]), 0);
    }
};

}  // namespace

TEST_F(PatientPagesTest, LoadsTheGroupAPageAtATimeAndKeepsTheBadgeForTheWholeGroup) {
    const auto doctor = addDoctor("13800000095", keys::doctor::kApproved);
    const int page = mirvale::RPatientListController::kPageSize;
    const int size = 2 * page + 20;
    // Flagged: the first patient, and one in the third page.
    const QStringList patients = seedGroup(doctor, size, {0, 2 * page});
    signInWithRecord(doctor);
    Tab tab = openTab();
    ASSERT_TRUE(tab.loaded->first().first().toBool());
    EXPECT_EQ(ids(tab.screen->dataArray()), patients.mid(0, page));
    EXPECT_EQ(tab.screen->memberArray().size(), page);
    EXPECT_EQ(tab.screen->tableView()->numberOfSections(), page);
    EXPECT_EQ(tab.screen->numberOfPatientsInGroup(), size);
    EXPECT_TRUE(tab.screen->tableView()->showsInfiniteScrolling());
    EXPECT_TRUE(tab.badged());
    ASSERT_TRUE(shelltest::waitUntil([&] { return tab.checked->count() == 1; }));
    EXPECT_TRUE(tab.checked->first().first().toBool());

    // Clearing the only loaded flag leaves the badge: a patient past the
    // loaded ones still has one.
    openFamilyless(tab, 0);
    EXPECT_TRUE(tab.badged());
    ASSERT_TRUE(shelltest::waitUntil([&] { return storedFlag(keys::patient::kClass, patients[0]) == 0; }));

    // A load whose first page holds no flag sets the badge for the one past it.
    tab.item()->setBadgeValue(QString());
    tab.screen->loadData();
    ASSERT_TRUE(shelltest::waitUntil([&] { return tab.loaded->count() == 2 && tab.checked->count() == 2; }));
    EXPECT_FALSE(std::any_of(tab.screen->dataArray().cbegin(), tab.screen->dataArray().cend(),
                             [](const backend::ObjectPtr& p) { return flagOf(p) == 1; }));
    EXPECT_TRUE(tab.badged());

    // Scrolling to the end brings the next pages, in the group's order, until the group's end.
    scrollToEnd(tab, 0);
    EXPECT_EQ(tab.pages->last().at(1).toInt(), page);
    EXPECT_EQ(ids(tab.screen->dataArray()), patients.mid(0, 2 * page));
    EXPECT_EQ(tab.screen->memberArray().size(), 2 * page);
    scrollToEnd(tab, 1);
    EXPECT_EQ(tab.pages->last().at(1).toInt(), 20);
    EXPECT_EQ(ids(tab.screen->dataArray()), patients);
    EXPECT_EQ(tab.screen->tableView()->numberOfSections(), size);
    EXPECT_FALSE(tab.screen->tableView()->showsInfiniteScrolling());
    tab.screen->tableView()->setContentOffset({0, 0});
    tab.screen->tableView()->setContentOffset(tab.screen->tableView()->maximumOffset());
    backend::Client::defaultClient()->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab.pages->count(), 2) << "nothing is asked past the group's end";
    // At the group's end the list ends with its last patient.
    EXPECT_EQ(testsupport::blankBelowLastRow(*tab.screen->tableView()), 0);

    // The last flagged patient of the whole group cleared: the badge goes.
    EXPECT_TRUE(tab.badged());
    openFamilyless(tab, 2 * page);
    EXPECT_FALSE(tab.badged());
}

TEST_F(PatientPagesTest, AReloadDropsThePageItsListAskedFor) {
    const auto doctor = addDoctor("13800000096", keys::doctor::kApproved);
    const int page = mirvale::RPatientListController::kPageSize;
    const QStringList patients = seedGroup(doctor, page + 10, {});
    signInWithRecord(doctor);
    Tab tab = openTab();
    ASSERT_TRUE(tab.loaded->first().first().toBool());

    // The next page is on its way as the doctor pulls: its answer comes once
    // the reload has begun, and belongs to the list the reload replaces.
    tab.screen->loadNextPage();
    tab.screen->loadData();
    ASSERT_TRUE(shelltest::waitUntil([&] { return tab.loaded->count() == 2; }));
    backend::Client::defaultClient()->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab.pages->count(), 0);
    EXPECT_EQ(ids(tab.screen->dataArray()), patients.mid(0, page));
    EXPECT_EQ(tab.screen->memberArray().size(), page);
    EXPECT_TRUE(tab.screen->tableView()->showsInfiniteScrolling());

    // The reloaded list asks for its own next page.
    scrollToEnd(tab, 0);
    EXPECT_EQ(ids(tab.screen->dataArray()), patients);
}
