// A member's archive and a record's detail against the embedded service: the
// split between other doctors' records and the signed-in doctor's, the record
// fetched with its photos, and the chat with the patient.
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>

#include "patients/RArchiveDetailController.h"
#include "patients/RArchiveDocumentDetailController.h"
#include "shell/HudHelper.h"
#include "shell/ScreenFactories.h"
#include "shell/ShellFixture.h"
#include "shell/VARQNavigationController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ProgressHud.h"
#include "ui/TableViewCell.h"

namespace keys = mirvale::keys;
using mirvale::RArchiveDetailController;
using mirvale::RArchiveDocumentDetailController;
using testsupport::waitUntil;

namespace {

class MemberArchiveTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Both doctors are approved; `doctor` signs in at the end, and `colleague` only owns the
        // record that should appear under other doctors' records.
        doctor = addDoctor("13800000091", keys::doctor::kApproved);
        colleague = addDoctor("13800000092", keys::doctor::kApproved);
        backend::StoredRecord user;
        // The record store reports success with a false value, as every `ASSERT_FALSE` on
        // `records()` and `service()` in this fixture expects; the new user's objectId becomes the
        // patient's and both members' user pointer.
        ASSERT_FALSE(records().createUser("13600000091", "secret1", "13600000091", &user));
        patientUser = user.objectId;
        patientId = create(keys::patient::kClass, {{keys::patient::kUserObject, pointer(keys::kUserClass, patientUser)},
                                                   {keys::patient::kName, "病人"}});
        backend::StoredRecord record;
        // The doctor's own record is read as the service so its chat group's objectId can be taken
        // from the `kInChatGroup` pointer.
        ASSERT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
        const QString group = record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
        // The group's `kHasUsers` is set to exactly this one patient, so the patient is in the
        // signed-in doctor's group.
        update(keys::chatgroup::kClass, group, {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, patientId)}}});
        memberId = create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, patientUser)},
                                                 {keys::member::kPatientName, "家属甲"}});
        // A second member under the same user, used only by the record that must stay out of
        // `memberId`'s archive.
        const QString otherMember = create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, patientUser)},
                                                                  {keys::member::kPatientName, "家属乙"}});
        // Three `File`-shaped entries, f1 to f3; the detail test relies on there being three
        // (photo row 15 + 115 * 3) and on f3's url being the third.
        QJsonArray files;
        for (int i = 1; i <= 3; ++i)
            files.append(QJsonObject{{"__type", "File"}, {"id", QString("f%1").arg(i)}, {"name", "document"},
                                     {"url", QString("http://files.invalid/f%1.png").arg(i)}});
        // The signed-in doctor's record for `memberId`, with a three-line remark so its row can be
        // compared in height with the colleague's one-line remark.
        ownRecord = create(keys::document::kClass, {{keys::document::kType, "血常规"},
                                                    {keys::document::kDepartment, "内科"},
                                                    {keys::document::kDescriptionRemark, "第一行\n第二行\n第三行"},
                                                    {keys::document::kFiles, files},
                                                    {keys::document::kOwner, pointer(keys::patient::kClass, patientId)},
                                                    {keys::document::kPatient, pointer(keys::member::kClass, memberId)},
                                                    {keys::document::kDoctor, pointer(keys::doctor::kClass, doctor.recordId)}});
        // Same patient and member as `ownRecord` but written by `colleague`, so the archive must
        // list it in the other doctors' part.
        colleaguesRecord = create(keys::document::kClass, {{keys::document::kType, "心电图"},
                                                           {keys::document::kDepartment, "心内科"},
                                                           {keys::document::kDescriptionRemark, "正常"},
                                                           {keys::document::kOwner, pointer(keys::patient::kClass, patientId)},
                                                           {keys::document::kPatient, pointer(keys::member::kClass, memberId)},
                                                           {keys::document::kDoctor, pointer(keys::doctor::kClass, colleague.recordId)}});
        // Written on the patient side (no member) and for the other member: never in this archive.
        create(keys::document::kClass, {{keys::document::kType, "其他"}, {keys::document::kOwner, pointer(keys::patient::kClass, patientId)}});
        // Written by the signed-in doctor, but for `otherMember`.
        create(keys::document::kClass, {{keys::document::kType, "病例"},
                                        {keys::document::kPatient, pointer(keys::member::kClass, otherMember)},
                                        {keys::document::kDoctor, pointer(keys::doctor::kClass, doctor.recordId)}});

        // Every record above is created before signing in, so the doctor's client only ever reads
        // them.
        signInWithRecord(doctor);
    }

    void TearDown() override {
        // The client is logged out before the context is reset and before the base fixture tears
        // down the service it talks to.
        backend::Client::defaultClient()->logOut();
        resetContext();
        ShellFixture::TearDown();
    }

    // The records as the doctor's client reads them.
    backend::ObjectPtr fetch(const QString& cls, const QString& id) {
        // Runs one query by objectId and spins the event loop until its callback runs;
        // `rows.value(0)` gives a null pointer when nothing matched, and the error argument is
        // ignored.
        backend::ObjectPtr row;
        bool done = false;
        backend::Query(cls).whereKeyEqualTo("objectId", id).findObjectsInBackground(
            [&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
                row = rows.value(0);
                done = true;
            });
        // `EXPECT` rather than `ASSERT`, since gtest's `ASSERT` macros only work in functions
        // returning void; on a timeout the caller gets a null row.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return row;
    }

    static QStringList idsOf(const QList<backend::ObjectPtr>& rows) {
        QStringList ids;
        for (const auto& row : rows) ids << row->objectId();
        return ids;
    }

    // Every text a row of the archive shows.
    static QString cellText(RArchiveDetailController& archive, ui::IndexPath path) {
        // The controller builds a fresh cell that this function owns and deletes on return; every
        // non-empty `QLabel` text is joined with spaces, so callers can match a whole title or use
        // `contains` for the header.
        const std::unique_ptr<ui::TableViewCell> cell(archive.cellForRowAtIndexPath(*archive.tableView(), path));
        QStringList texts;
        for (auto* label : cell->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        return texts.join(' ');
    }

    static QString captionOn(QWidget* view) {
        // Returns the first visible HUD with details text, or an empty string when there is none;
        // the consult test expects that empty string on success.
        for (auto* hud : view->findChildren<ui::ProgressHud*>())
            if (hud->isVisible() && !hud->detailsLabelText().isEmpty()) return hud->detailsLabelText();
        return {};
    }

    // `doctor` is signed in; `colleague` only authors `colleaguesRecord`.
    Doctor doctor, colleague;
    // `patientUser` is the user record's id, `patientId` the patient record's, and
    // `ownRecord`/`colleaguesRecord` the two documents that belong in the archive.
    QString patientUser, patientId, memberId, ownRecord, colleaguesRecord;
};

}  // namespace

TEST_F(MemberArchiveTest, TheArchiveSplitsTheMembersRecordsAndOpensOne) {
    // Fetched through the doctor's client so the archive and the detail receive the same object
    // pointers compared at the end.
    const backend::ObjectPtr patient = fetch(keys::patient::kClass, patientId);
    const backend::ObjectPtr member = fetch(keys::member::kClass, memberId);
    ASSERT_TRUE(patient && member);

    // The archive is pushed onto a real stack so that tapping a record can be seen as a new top
    // controller.
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    auto* archive = new RArchiveDetailController;
    archive->setUserInfo(patient);
    archive->setMember(member);
    // Both signals carry a success flag as their first argument; each is expected exactly once.
    QSignalSpy others(archive, &RArchiveDetailController::memberDocumentLoaded);
    QSignalSpy own(archive, &RArchiveDetailController::doctorDocumentLoaded);
    stack.pushViewController(archive, false);
    stack.view()->resize(375, 667);
    stack.view()->show();
    ASSERT_TRUE(waitUntil([&] { return others.count() == 1 && own.count() == 1; }));
    EXPECT_TRUE(others.first().first().toBool());
    // Of the four documents, the patient-side one and the other member's one appear in neither
    // list: the other doctors' part holds only the colleague's record and the signed-in doctor's
    // part only their own.
    EXPECT_EQ(idsOf(archive->memberDocument()), QStringList{colleaguesRecord});
    EXPECT_EQ(idsOf(archive->doctorDocument()), QStringList{ownRecord});

    // Header, then each part's title row and its records.
    ui::TableView* table = archive->tableView();
    // Section 0 is the member header, section 1 the other doctors' records, section 2 the doctor's
    // own; each part is one title row followed by its records, so one record gives 2 rows.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    EXPECT_EQ(cellText(*archive, ui::IndexPath::forRow(0, 1)), "患者档案");
    EXPECT_EQ(cellText(*archive, ui::IndexPath::forRow(0, 2)), "患者病历");
    EXPECT_TRUE(cellText(*archive, ui::IndexPath::forRow(0, 0)).contains("家属甲"));
    // The three-line remark makes its row taller than the one-line one.
    EXPECT_GT(archive->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 2)), archive->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 1)));

    // The header and the title rows open nothing; a record row opens its detail.
    for (ui::IndexPath path : {ui::IndexPath::forRow(0, 0), ui::IndexPath::forRow(0, 1), ui::IndexPath::forRow(0, 2)}) {
        // Rows 0 of sections 0, 1 and 2 (the header and both titles) are each tried, and the
        // archive must stay on top after every one.
        archive->didSelectRowAtIndexPath(*table, path);
        EXPECT_EQ(stack.topViewController(), archive);
    }
    // Row 1 of section 2 is `ownRecord`, the only record in the doctor's own part.
    archive->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 2));
    auto* detail = dynamic_cast<RArchiveDocumentDetailController*>(stack.topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->document()->objectId(), ownRecord);
    // Pointer equality: the detail gets the archive's own patient and member objects, not fresh
    // copies.
    EXPECT_EQ(detail->userInfo(), patient);
    EXPECT_EQ(detail->member(), member);
}

TEST_F(MemberArchiveTest, WithoutAMemberNothingIsAskedAndTheTitlesStay) {
    // No member is set, so neither query has anything to ask for.
    RArchiveDetailController archive;
    archive.setUserInfo(fetch(keys::patient::kClass, patientId));
    QSignalSpy others(&archive, &RArchiveDetailController::memberDocumentLoaded);
    QSignalSpy own(&archive, &RArchiveDetailController::doctorDocumentLoaded);
    // Touching `view()` is enough to start loading; the archive is never shown or pushed.
    archive.view();
    ASSERT_TRUE(waitUntil([&] { return others.count() == 1 && own.count() == 1; }));
    // Both signals still fire once, each with false, so a caller waiting on them is not left
    // hanging.
    EXPECT_FALSE(others.first().first().toBool());
    EXPECT_FALSE(own.first().first().toBool());
    EXPECT_TRUE(archive.memberDocument().isEmpty());
    EXPECT_TRUE(archive.doctorDocument().isEmpty());
    // With no records, each part keeps only its title row.
    EXPECT_EQ(archive.tableView()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(archive.tableView()->numberOfRowsInSection(2), 1);
}

TEST_F(MemberArchiveTest, TheDetailShowsTheFetchedRecordAndOpensOnePhoto) {
    const backend::ObjectPtr patient = fetch(keys::patient::kClass, patientId);
    // Handed over without its photos, as the archive's query gives it.
    const backend::ObjectPtr record = backend::Object::objectWithoutDataWithClassName(keys::document::kClass, ownRecord);
    mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
    // The detail has to fetch the record itself, since the object it is handed carries only the
    // class and objectId.
    auto* detail = new RArchiveDocumentDetailController;
    detail->setDocument(record);
    detail->setUserInfo(patient);
    QSignalSpy loaded(detail, &RArchiveDocumentDetailController::documentLoaded);
    stack.pushViewController(detail, false);
    stack.view()->resize(375, 667);
    stack.view()->show();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // The fetch succeeded and filled in the record's fields, here the type written in `SetUp`.
    ASSERT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(detail->document()->objectForKey(keys::document::kType).toString(), "血常规");

    ui::TableView* table = detail->tableView();
    // Row 1 holds the photos: 15 plus 115 per photo, so three photos give 360.
    EXPECT_EQ(detail->heightForRowAtIndexPath(*table, {0, 1}), 15 + 115 * 3);
    // The three-line remark makes row 2 taller than the height `remarkRowHeight` gives an empty
    // remark at width 375.
    EXPECT_GT(detail->heightForRowAtIndexPath(*table, {0, 2}), RArchiveDocumentDetailController::remarkRowHeight("", 375));
    // The photos as the list shows them.
    ASSERT_TRUE(waitUntil([&] { return table->cellForRowAtIndexPath({0, 1}) != nullptr; }));
    const QList<ui::ImageView*> photos = detail->photoViews();
    ASSERT_EQ(photos.size(), 3);
    // Photos keep the order of the record's `files` array, so index 2 shows f3.
    EXPECT_EQ(photos[2]->imageURL(), QUrl("http://files.invalid/f3.png"));
    // Each photo is 200 by 100, centred horizontally, and placed 115 below the one before it: for
    // index 2, x = 375 / 2 - 100 = 87 and y = 15 + 2 * 115 = 245.
    EXPECT_EQ(photos[2]->geometry(), QRect(375 / 2 - 100, 15 + 230, 200, 100));
    const QString time = table->cellForRowAtIndexPath({0, 0})->detailTextLabel()->text();
    // Row 0's detail text is the record's `updatedAt` passed through `formattedTime`.
    EXPECT_EQ(time, RArchiveDocumentDetailController::formattedTime(detail->document()->updatedAt()));

    // The third photo opens alone in the viewer.
    detail->clickImageView(photos[2]);
    // The viewer is found as a child of the top-level window rather than of the stack's view.
    auto* viewer = stack.view()->window()->findChild<mirvale::PagedImageViewer*>();
    ASSERT_NE(viewer, nullptr);
    // The viewer holds only the tapped photo, not all three.
    ASSERT_EQ(viewer->imageViews().size(), 1);
    EXPECT_EQ(viewer->currentView(), photos[2]);
    // `QPointer` becomes null once the viewer is destroyed, so the wait below shows that a tap
    // both closes and deletes it.
    QPointer<mirvale::PagedImageViewer> open(viewer);
    viewer->tappedScrollView();
    ASSERT_TRUE(waitUntil([&] { return !open; }));
}

TEST_F(MemberArchiveTest, AnEmptyOrMissingRecordShowsTheDefaults) {
    struct Case {
        const char* what;
        QString id;
        QString title;
        int photosHeight;
        int remarkHeight;
    };
    // A record for this member with no type, files or remark.
    const QString bare = create(keys::document::kClass, {{keys::document::kPatient, pointer(keys::member::kClass, memberId)},
                                                          {keys::document::kDoctor, pointer(keys::doctor::kClass, doctor.recordId)}});
    // Both cases expect the same defaults: the title "病例", a photo row of 15 (no photos, so no 115
    // steps) and a remark row of 60.
    const Case cases[] = {{"a record without type, photos or remark", bare, "病例", 15, 60},
                          {"a record no longer there", "doesnotexist", "病例", 15, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RArchiveDocumentDetailController detail;
        detail.setDocument(backend::Object::objectWithoutDataWithClassName(keys::document::kClass, c.id));
        QSignalSpy loaded(&detail, &RArchiveDocumentDetailController::documentLoaded);
        detail.view();
        ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        ui::TableView* table = detail.tableView();
        EXPECT_EQ(detail.heightForRowAtIndexPath(*table, {0, 1}), c.photosHeight);
        EXPECT_EQ(detail.heightForRowAtIndexPath(*table, {0, 2}), c.remarkHeight);
        const std::unique_ptr<ui::TableViewCell> cell(detail.cellForRowAtIndexPath(*table, {0, 0}));
        // The title is the first `ui::Label` in row 0's content view.
        const QString title = cell->contentView()->findChild<ui::Label*>()->text();
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(MemberArchiveTest, TheTimeShowsTheTwelveHourClock) {
    struct Case {
        QTime time;
        const char* shown;
    } cases[] = {{QTime(15, 5, 9), "2026-03-04 03:05:09"},
                 {QTime(0, 30, 0), "2026-03-04 12:30:00"},
                 {QTime(12, 0, 1), "2026-03-04 12:00:01"},
                 {QTime(11, 59, 59), "2026-03-04 11:59:59"},
                 {QTime(9, 1, 2), "2026-03-04 09:01:02"}};
    for (const auto& c : cases)
        EXPECT_EQ(RArchiveDocumentDetailController::formattedTime(QDateTime(QDate(2026, 3, 4), c.time)), c.shown);
    // An invalid `QDateTime` gives an empty string, not a formatted zero date.
    EXPECT_EQ(RArchiveDocumentDetailController::formattedTime(QDateTime()), "");
}

TEST_F(MemberArchiveTest, ConsultOpensThePatientsChatOrSaysItFailed) {
    struct Case {
        const char* what;
        bool userRemoved;
        QStringList peers;
        QString caption;
    } cases[] = {{"the patient's user found", false, {"13600000091"}, ""},
                 {"the patient's user gone", true, {}, "咨询失败"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // `chat` records the peers each chat was opened with; it is cleared so that every case
        // sees only its own.
        chat->peers.clear();
        // The patient is fetched before the user is removed, so in the second case it still points
        // at a user that no longer exists.
        const backend::ObjectPtr patient = fetch(keys::patient::kClass, patientId);
        if (c.userRemoved) {
            ASSERT_FALSE(service().remove(backend::Actor::service(), keys::kUserClass, patientUser));
        }
        RArchiveDocumentDetailController detail;
        detail.setDocument(backend::Object::objectWithoutDataWithClassName(keys::document::kClass, ownRecord));
        detail.setUserInfo(patient);
        QSignalSpy loaded(&detail, &RArchiveDocumentDetailController::documentLoaded);
        QSignalSpy ended(&detail, &RArchiveDocumentDetailController::consultEnded);
        detail.view()->resize(375, 667);
        detail.view()->show();
        ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        // A second press while the first is asking sends nothing more.
        detail.addRecord()->click();
        detail.addRecord()->click();
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
        // `consultEnded` reports true exactly when a chat was opened with one peer.
        EXPECT_EQ(ended.first().first().toBool(), c.peers.size() == 1);
        EXPECT_EQ(chat->peers, c.peers);
        // The failure is shown as a HUD caption over the detail's view.
        EXPECT_EQ(captionOn(detail.view()), c.caption);
    }
}

// The detail's delete (no control of the screen calls it): the doctor's own
// record goes and the screen leaves once it has said so; a colleague's record
// is refused by the service, kept, and the screen stays.
TEST_F(MemberArchiveTest, TheDetailsDeleteRemovesTheRecordAndLeavesOrSaysItFailed) {
    struct Case {
        const char* what;
        QString record;
        bool deleted;
        QString caption;
    } cases[] = {{"the doctor's own record", ownRecord, true, "删除成功"},
                 {"a colleague's record", colleaguesRecord, false, "删除失败"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stack for each case, since a successful delete pops the detail.
        mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
        auto* detail = new RArchiveDocumentDetailController;
        detail->setDocument(backend::Object::objectWithoutDataWithClassName(keys::document::kClass, c.record));
        detail->setUserInfo(fetch(keys::patient::kClass, patientId));
        QSignalSpy loaded(detail, &RArchiveDocumentDetailController::documentLoaded);
        QSignalSpy ended(detail, &RArchiveDocumentDetailController::deleteEnded);
        stack.pushViewController(detail, false);
        stack.view()->resize(375, 667);
        stack.view()->show();
        ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        // A second press while the first is deleting sends nothing more.
        detail->navigationRightButtonAction(nullptr);
        detail->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
        EXPECT_EQ(ended.first().first().toBool(), c.deleted);
        EXPECT_EQ(captionOn(detail->view()), c.caption);
        backend::StoredRecord stored;
        // The service's `get` returns an error value, true here, exactly when the record is gone,
        // so this matches `c.deleted`.
        EXPECT_EQ(bool(service().get(backend::Actor::service(), keys::document::kClass, c.record, &stored)), c.deleted);
        if (c.deleted) {
            // The success message shows first, and only later is the detail popped.
            EXPECT_EQ(stack.topViewController(), detail) << "still there while the message shows";
            EXPECT_TRUE(waitUntil([&] { return stack.topViewController() != detail; }));
        } else {
            EXPECT_EQ(stack.topViewController(), detail);
        }
        // Checked again after the pop, so the delayed leave does not report the delete a second
        // time.
        EXPECT_EQ(ended.count(), 1);
    }
}

TEST_F(MemberArchiveTest, AMemberTapOpensItsArchiveAndNothingOpensWithoutAMember) {
    const backend::ObjectPtr patient = fetch(keys::patient::kClass, patientId);
    const backend::ObjectPtr member = fetch(keys::member::kClass, memberId);
    auto* root = new mirvale::VARQBaseViewController;
    mirvale::VARQNavigationController stack(root);
    // With no member, nothing is pushed and the root stays on top.
    mirvale::openMemberArchive(&stack, patient, nullptr);
    EXPECT_EQ(stack.topViewController(), root);
    mirvale::openMemberArchive(&stack, patient, member);
    // With a member, the archive is pushed and carries the same patient and member pointers.
    auto* archive = dynamic_cast<RArchiveDetailController*>(stack.topViewController());
    ASSERT_NE(archive, nullptr);
    // The very records the tab holds, so a flag cleared there is cleared here.
    EXPECT_EQ(archive->member(), member);
    EXPECT_EQ(archive->userInfo(), patient);
}
