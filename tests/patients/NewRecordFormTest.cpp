// The new record form against the embedded service: its checks and texts in
// order, photos stored one after another as they are picked (a failed store
// drops only its photo), the ten-photo cap from both sources, and the record
// it writes for the archive that opened it.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>

#include "account/SignOut.h"
#include "patients/RArchiveAddViewController.h"
#include "patients/RArchiveDetailController.h"
#include "account/RInfoSelectListController.h"
#include "account/SignOut.h"
#include "backend/File.h"
#include "backend/Query.h"
#include "shell/HudHelper.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/ShellFixture.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "support/Screenshot.h"
#include "ui/Application.h"
#include "ui/ProgressHud.h"
#include "ui/TextView.h"
#include "ui/TextField.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace keys = mirvale::keys;
using mirvale::RArchiveAddViewController;
using testsupport::waitUntil;

namespace {

// Sets up one approved doctor, a patient in that doctor's chat group and one member, signs in,
// then fetches the patient, the member and a department through the client; the form runs in a 375
// by 667 window whose navigation stack it is pushed onto.
class NewRecordFormTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Animations complete at once, and timed steps only move when `time.advanceSeconds` is
        // called, as the save test does to time the form's close.
        time.setAnimationsInstant(true);
        doctor = addDoctor("13800000081", keys::doctor::kApproved);
        backend::StoredRecord user;
        ASSERT_FALSE(records().createUser("13600000081", "secret1", "13600000081", &user));
        patientId = create(keys::patient::kClass, {{keys::patient::kUserObject, pointer(keys::kUserClass, user.objectId)},
                                                   {keys::patient::kName, "病人"}});
        backend::StoredRecord record;
        ASSERT_FALSE(service().get(backend::Actor::service(), keys::doctor::kClass, doctor.recordId, &record));
        // The group id is kept so `setGroup` can later take the patient out of the group and put
        // them back.
        groupId = record.data.value(keys::doctor::kInChatGroup).toObject().value("objectId").toString();
        setGroup({patientId});
        memberId = create(keys::member::kClass, {{keys::member::kUserObject, pointer(keys::kUserClass, user.objectId)},
                                                 {keys::member::kPatientName, "家属甲"}});

        signInWithRecord(doctor);
        patient = fetchFirst(backend::Query(keys::patient::kClass).whereKeyEqualTo("objectId", patientId));
        member = fetchFirst(backend::Query(keys::member::kClass).whereKeyEqualTo("objectId", memberId));
        // Any department will do; this is the first row the query returns.
        department = fetchFirst(backend::Query(keys::department::kClass));
        ASSERT_TRUE(patient && member && department);

        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        window->resize(375, 667);
        stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // `HudHelper` shows its messages over this window, which is why several tests read
        // `caption(window.get())`.
        mirvale::HudHelper::getInstance().setWindow(window.get());
    }

    void TearDown() override {
        // Puts the files folder back even when a test stopped between `breakFiles` and
        // `restoreFiles`, so the next test can store photos.
        restoreFiles();
        window.reset();
        // Pending events, such as deferred deletions from the window's widgets, are handled while
        // the `Application` still exists.
        QCoreApplication::processEvents();
        app.reset();
        backend::Client::defaultClient()->logOut();
        resetContext();
        ShellFixture::TearDown();
    }

    // Replaces the group's `kHasUsers` with exactly these patients; an empty list removes
    // everyone, which the failed-save test uses to make the service refuse the record.
    void setGroup(const QStringList& patients) {
        QJsonArray users;
        for (const QString& id : patients) users.append(pointer(keys::patient::kClass, id));
        update(keys::chatgroup::kClass, groupId, {{keys::chatgroup::kHasUsers, users}});
    }

    backend::ObjectPtr fetchFirst(const backend::Query& query) {
        backend::ObjectPtr row;
        bool done = false;
        // Spins the event loop until the callback runs; a query with no rows returns a null
        // pointer, and the error is ignored.
        query.findObjectsInBackground([&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
            row = rows.value(0);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return row;
    }

    // The member's records as the service keeps them.
    QList<backend::StoredRecord> savedRecords() {
        QList<backend::StoredRecord> rows;
        // `findAll` returns a false value on success; this reads every document in the service,
        // and this fixture creates none besides those the form writes.
        EXPECT_FALSE(records().findAll(keys::document::kClass, &rows));
        return rows;
    }

    // The service cannot store files while its files folder is a plain file.
    void breakFiles() {
        const QString files = QDir(dataDir()).filePath("files");
        // The real folder is moved aside and an empty file of the same name is created in its
        // place, so any later store fails until `restoreFiles`.
        ASSERT_TRUE(QDir().rename(files, files + ".away"));
        QFile blocker(files);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void restoreFiles() {
        const QString files = QDir(dataDir()).filePath("files");
        // Does nothing unless `breakFiles` ran, so a second call, such as the one in `TearDown`,
        // returns at once.
        if (!QDir(files + ".away").exists()) return;
        QFile::remove(files);
        QDir().rename(files + ".away", files);
    }

    RArchiveAddViewController* openForm() {
        // Pushed without animation, so the form is the top controller as soon as this returns.
        auto* form = new RArchiveAddViewController;
        form->setMember(member);
        form->setUserInfo(patient);
        stack->pushViewController(form, false);
        return form;
    }

    // A photo told apart by its width.
    static ui::PickedImage photo(int width, ui::ImageOrientation orientation = ui::ImageOrientation::Up) {
        // Twenty pixels high; the width also sets the fill colour, so the width alone identifies a
        // photo after it has been stored.
        QImage image(width, 20, QImage::Format_RGB32);
        image.fill(QColor(40 + width, 120, 200));
        return {image, QString(), orientation};
    }

    // Picks from the library and waits until every photo is dealt with.
    static void pick(RArchiveAddViewController& form, const std::vector<ui::PickedImage>& images) {
        // `photosStored` fires once per pick, after every photo in it has been stored or has
        // failed, so this wait covers the whole pick.
        QSignalSpy stored(&form, &RArchiveAddViewController::photosStored);
        form.didFinishPickingImages(images);
        ASSERT_TRUE(waitUntil([&] { return stored.count() == 1; }));
    }

    // The size of the picture a stored file holds.
    static QSize storedSize(const backend::FilePtr& file) {
        // A stored file's url is a local file url here; `QImageReader` reads only the header to
        // get the picture's size.
        return QImageReader(QUrl(file->url()).toLocalFile()).size();
    }

    static QString caption(QWidget* view) {
        const auto huds = ui::ProgressHud::allHudsForView(view);
        // The last HUD added to the view is the one on top; with no HUDs this returns an empty
        // string.
        return huds.isEmpty() ? QString() : huds.last()->detailsLabelText();
    }

    static void fill(RArchiveAddViewController& form, const QString& title, const backend::ObjectPtr& dept,
                     const QString& remark) {
        // Sets the three fields directly, without going through their editors.
        form.setTitleString(title);
        form.setDepartment(dept);
        form.setContent(remark);
    }

    // Declared before `app` and `window`, so it is built before them and destroyed after them.
    ui::ManualTimeSource time;
    Doctor doctor;
    QString patientId, memberId, groupId;
    backend::ObjectPtr patient, member, department;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace

TEST_F(NewRecordFormTest, TheChecksRunInOrderAndABadFormSendsNothing) {
    struct Case {
        const char* what;
        QString title;
        bool department;
        QString remark;
        const char* shown;
    } cases[] = {{"everything missing", "", false, "", "请输入标题"},
                 {"a title of 21 characters", QString(21, QChar(u'病')), false, "", "标题长度不能超过20个字"},
                 {"no department", QString(20, QChar(u'病')), false, "备注", "请选择科室"},
                 {"a remark saved empty", "血常规", true, "", "请输入备注"}};
    RArchiveAddViewController* form = openForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites every field, so the earlier cases leave nothing behind.
        fill(*form, c.title, c.department ? department : nullptr, c.remark);
        form->enterButton()->click();
        EXPECT_EQ(caption(form->view()), c.shown);
        // A refused form starts no request, so it cannot leave the form stuck in a running state.
        EXPECT_FALSE(form->isRequestRunning());
    }
    // Lets any queued save reach the service before the store is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(savedRecords().isEmpty());
}

TEST_F(NewRecordFormTest, TheArchiveOpensTheFormWhoseEditorsAndPhotosMakeOneRecord) {
    auto* archive = new mirvale::RArchiveDetailController;
    archive->setUserInfo(patient);
    archive->setMember(member);
    QSignalSpy own(archive, &mirvale::RArchiveDetailController::doctorDocumentLoaded);
    stack->pushViewController(archive, false);
    ASSERT_TRUE(waitUntil([&] { return own.count() == 1; }));
    // Nothing has been filed by this doctor yet, so the form's save is the first record in this
    // list.
    EXPECT_TRUE(archive->doctorDocument().isEmpty());

    // The archive's add button pushes the form, handing it the archive's member and patient
    // objects.
    archive->addRecord()->click();
    auto* form = dynamic_cast<RArchiveAddViewController*>(stack->topViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->member(), member);
    EXPECT_EQ(form->userInfo(), patient);
    EXPECT_EQ(form->title(), "新增医疗档案");
    ui::TableView* table = form->tableView();

    // The title, department and remark come from their editors.
    form->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0));
    auto* titleEditor = dynamic_cast<mirvale::RInputTextController*>(stack->topViewController());
    ASSERT_NE(titleEditor, nullptr);
    // The title editor allows 20 characters, the same limit the form checks.
    EXPECT_EQ(titleEditor->totalCount(), 20);
    titleEditor->textField()->setText("血常规复查");
    // The editor's right button hands the text back and pops to the form.
    titleEditor->navigationRightButtonAction(nullptr);
    ASSERT_EQ(stack->topViewController(), form);

    form->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
    // Row 0 of section 1 opens the department list, which loads its rows from the service before
    // it can be tapped.
    auto* list = dynamic_cast<mirvale::RInfoSelectListController*>(stack->topViewController());
    ASSERT_NE(list, nullptr);
    QSignalSpy listed(list, &mirvale::RInfoSelectListController::dataLoaded);
    ASSERT_TRUE(waitUntil([&] { return listed.count() == 1; }));
    // The second row's name is kept so it can be compared with the form's row and with the saved
    // record.
    const QString departmentName = list->rowText(1);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    ASSERT_EQ(stack->topViewController(), form);

    // Row 0 of section 4 opens the remark editor, which allows 500 characters.
    form->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(4, 0));
    auto* remarkEditor = dynamic_cast<mirvale::RPatientDescribeController*>(stack->topViewController());
    ASSERT_NE(remarkEditor, nullptr);
    EXPECT_EQ(remarkEditor->totalCount(), 500u);
    remarkEditor->textView()->setText("各项指标正常");
    remarkEditor->navigationRightButtonAction(nullptr);
    ASSERT_EQ(stack->topViewController(), form);
    // Each editor's value shows as that row's detail text.
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0))->detailTextLabel()->text(), "血常规复查");
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0))->detailTextLabel()->text(), departmentName);
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0))->detailTextLabel()->text(), "各项指标正常");

    // Three library photos, the second of which cannot be stored: the window
    // counts each one, says when one failed, and the other two are held in order.
    QStringList shown;
    // `photoStoreStarted` gives a 1-based index and the pick's size; breaking the folder when
    // photo 2 starts makes only photo 2 fail, and restoring it when photo 3 starts lets photo 3
    // succeed.
    QObject::connect(form, &RArchiveAddViewController::photoStoreStarted, form, [&](int index, int count) {
        shown << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(caption(window.get()));
        if (index == 2) breakFiles();
        if (index == 3) restoreFiles();
    });
    QObject::connect(form, &RArchiveAddViewController::photoStoreEnded, form, [&](int index, bool succeeded) {
        shown << QStringLiteral("%1 %2 %3").arg(index).arg(succeeded).arg(caption(window.get()));
    });
    pick(*form, {photo(30), photo(40), photo(50)});
    // Each start shows "图片上传中...(i/n)" on the window, a success clears the caption, and the one
    // failure leaves "图片上传失败" in place until the next start.
    EXPECT_EQ(shown, (QStringList{"1/3 图片上传中...(1/3)", "1 1 ", "2/3 图片上传中...(2/3)", "2 0 图片上传失败",
                                  "3/3 图片上传中...(3/3)", "3 1 "}));
    // The failed photo is dropped from both arrays, and the two that remain keep their pick order:
    // 30, then 50.
    ASSERT_EQ(form->imageArray().size(), 2);
    ASSERT_EQ(form->imageFileArray().size(), 2);
    EXPECT_EQ(form->imageArray()[0].width(), 30);
    EXPECT_EQ(form->imageArray()[1].width(), 50);
    // The files hold the pictures at their picked sizes, each 20 high.
    EXPECT_EQ(storedSize(form->imageFileArray()[0]), QSize(30, 20));
    EXPECT_EQ(storedSize(form->imageFileArray()[1]), QSize(50, 20));
    EXPECT_EQ(form->imageFileArray()[0]->name(), "document");
    // Two photos fill one line of the grid, which is 65 high.
    EXPECT_EQ(form->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(3, 0)), 65);
    testsupport::saveScreenshot(window.get(), "RArchiveAddViewController-filled");

    // Two presses, one record; the archive is told at once and lists it.
    QSignalSpy saved(form, &RArchiveAddViewController::saveEnded);
    // Cleared so that only the archive's reload after this save is counted.
    own.clear();
    form->enterButton()->click();
    // The second press comes while the first save is still running; one `saveEnded` and one stored
    // record show that it sent nothing.
    form->enterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    ASSERT_TRUE(saved.first().first().toBool());
    EXPECT_EQ(caption(form->view()), "保存成功");
    // The archive is told to reload as soon as the save succeeds, while the form is still open.
    ASSERT_TRUE(waitUntil([&] { return own.count() == 1; }));
    ASSERT_EQ(archive->doctorDocument().size(), 1);

    const QList<backend::StoredRecord> rows = savedRecords();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject data = rows.first().data;
    EXPECT_EQ(archive->doctorDocument().first()->objectId(), rows.first().objectId);
    EXPECT_EQ(data.value("type").toString(), "血常规复查");
    // The department is saved as its name string.
    EXPECT_EQ(data.value("department").toString(), departmentName) << "the name, not a pointer";
    EXPECT_EQ(data.value("descriptionRemark").toString(), "各项指标正常");
    // The record's `patient` points to the member, its `owner` to the patient and its `doctor` to
    // the signed-in doctor.
    EXPECT_EQ(data.value("patient").toObject().value("objectId").toString(), memberId);
    EXPECT_EQ(data.value("owner").toObject().value("objectId").toString(), patientId);
    EXPECT_EQ(data.value("doctor").toObject().value("objectId").toString(), doctor.recordId);
    const QJsonArray files = data.value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    // `files` follows `imageFileArray`'s order, with the failed photo left out.
    EXPECT_EQ(files[0].toObject().value("id").toString(), form->imageFileArray()[0]->objectId());
    EXPECT_EQ(files[1].toObject().value("id").toString(), form->imageFileArray()[1]->objectId());

    // The form closes once "保存成功" has gone.
    QPointer<RArchiveAddViewController> open(form);
    // 0.9 seconds after saving the form is still on top; by 1.4 seconds in total it has popped
    // back to the archive.
    time.advanceSeconds(0.9);
    EXPECT_EQ(stack->topViewController(), form);
    time.advanceSeconds(0.5);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == archive; }));
}

TEST_F(NewRecordFormTest, AFailedSaveKeepsTheFormAndAPhotolessRecordHasNoFiles) {
    RArchiveAddViewController* form = openForm();
    int finished = 0;
    // The finish block counts calls, so it can be shown to run only after a save that succeeded.
    form->setFinishBlock([&](bool) { ++finished; });
    fill(*form, "复诊", department, "好转");
    QSignalSpy saved(form, &RArchiveAddViewController::saveEnded);

    // The patient has left the group: the doctor may no longer file for them.
    setGroup({});
    form->enterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.last().first().toBool());
    EXPECT_EQ(caption(form->view()), "保存失败");
    // A failed save does not run the finish block, and the form keeps every field so the doctor
    // can press again.
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(form->titleString(), "复诊");
    EXPECT_EQ(form->content(), "好转");
    EXPECT_EQ(form->department(), department);
    EXPECT_TRUE(savedRecords().isEmpty());

    // Putting the patient back lets the very same form save on its second press.
    setGroup({patientId});
    form->enterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_TRUE(saved.last().first().toBool());
    EXPECT_EQ(finished, 1);
    const QList<backend::StoredRecord> rows = savedRecords();
    ASSERT_EQ(rows.size(), 1);
    // With no photos the saved record has no `files` key at all, rather than an empty array.
    EXPECT_FALSE(rows.first().data.contains("files"));
}

TEST_F(NewRecordFormTest, TenPhotosFillTheGridAndNeitherSourceAddsAnEleventh) {
    RArchiveAddViewController* form = openForm();
    ui::TableView* table = form->tableView();
    // With no photos the grid row is 0 high; nine photos take two lines, 2 * 65 = 130.
    EXPECT_EQ(form->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(3, 0)), 0);
    std::vector<ui::PickedImage> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(photo(10 + i));
    pick(*form, nine);
    ASSERT_EQ(form->imageArray().size(), 9);
    EXPECT_EQ(form->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(3, 0)), 130);

    // A pick larger than the room left is cut to it.
    QSignalSpy started(form, &RArchiveAddViewController::photoStoreStarted);
    pick(*form, {photo(60), photo(61)});
    // Only one store starts, for the first photo of the pick, so the grid ends at ten with the
    // 60-wide photo last.
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(form->imageArray().size(), 10);
    EXPECT_EQ(form->imageArray().last().width(), 60);

    // Full: the library offers nothing, a camera photo is not stored.
    form->cameraButtonAction();
    ASSERT_NE(form->cameraActionSheet(), nullptr);
    form->actionSheetClickedButtonAtIndex(form->cameraActionSheet(), form->photoAlbumButtonIndex());
    ASSERT_NE(form->photoAlbumPicker(), nullptr);
    // With the grid full, the album picker is opened with a limit of 0 images.
    EXPECT_EQ(form->photoAlbumPicker()->maximumImagesCount(), 0);
    form->photoAlbumPicker()->cancel();
    // A camera photo taken while full starts no store and adds nothing.
    form->didFinishPickingCameraImage(photo(70));
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(form->imageArray().size(), 10);

    // The longest title fits its row; a long remark shows its start, and screen readers get all of it.
    const QString remark = QString(120, QChar(u'好')) + "\n第二行";
    fill(*form, QString(20, QChar(u'查')), department, remark);
    table->reloadData();
    ASSERT_TRUE(waitUntil([&] { return table->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0)) != nullptr; }));
    QLabel* shownTitle = table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0))->detailTextLabel();
    QLabel* shownRemark = table->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0))->detailTextLabel();
    ASSERT_TRUE(waitUntil([&] { return shownRemark->width() > 0; }));
    // `QChar(0x2026)` is the ellipsis character, so the shown text is cut at its end.
    EXPECT_TRUE(shownRemark->text().endsWith(QChar(0x2026))) << shownRemark->text().toStdString();
    // The cut text fits inside the label's width.
    EXPECT_LE(shownRemark->fontMetrics().horizontalAdvance(shownRemark->text()), shownRemark->width());
    // The accessible name carries the whole text, second line included.
    EXPECT_EQ(shownRemark->accessibleName(), remark);
    EXPECT_EQ(shownTitle->accessibleName(), QString(20, QChar(u'查')));
    testsupport::saveScreenshot(window.get(), "RArchiveAddViewController-ten-photos");
}

TEST_F(NewRecordFormTest, RemovingAPhotoKeepsTheOthersWithTheirOwnFiles) {
    RArchiveAddViewController* form = openForm();
    pick(*form, {photo(30), photo(40), photo(50)});
    ASSERT_EQ(form->imageFileArray().size(), 3);
    // The ids of the first and third files, to show that removing the middle photo does not shift
    // ids between photos.
    const QString first = form->imageFileArray()[0]->objectId(), third = form->imageFileArray()[2]->objectId();
    ui::TableViewCell* grid = form->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(3, 0));
    ASSERT_NE(grid, nullptr);
    ui::Button* remove = nullptr;
    for (auto* button : grid->findChildren<ui::Button*>())
        if (button->accessibleName() == "删除诊断图片2") remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_EQ(form->imageArray().size(), 2);
    EXPECT_EQ(form->imageArray()[0].width(), 30);
    EXPECT_EQ(form->imageArray()[1].width(), 50);
    EXPECT_EQ(form->imageFileArray()[0]->objectId(), first);
    // The third photo's file moves to index 1 along with its picture.
    EXPECT_EQ(form->imageFileArray()[1]->objectId(), third);
}

TEST_F(NewRecordFormTest, ACameraPhotoIsStoredUprightOrDroppedWhenItsStoreFails) {
    RArchiveAddViewController* form = openForm();
    QStringList shown;
    QObject::connect(form, &RArchiveAddViewController::photoStoreStarted, form,
            [&](int, int) { shown << caption(window.get()); });
    QSignalSpy stored(form, &RArchiveAddViewController::photosStored);

    // The files folder is broken before the camera photo is picked.
    breakFiles();
    form->didFinishPickingCameraImage(photo(40));
    ASSERT_TRUE(waitUntil([&] { return stored.count() == 1; }));
    // The failed camera photo is not kept, and the grid row goes back to 0 high.
    EXPECT_EQ(caption(window.get()), "图片上传失败");
    EXPECT_TRUE(form->imageArray().isEmpty());
    EXPECT_EQ(form->heightForRowAtIndexPath(*form->tableView(), ui::IndexPath::forRow(3, 0)), 0);

    // Taken sideways: stored turned upright.
    restoreFiles();
    // `Right` orientation stands for a photo taken sideways.
    form->didFinishPickingCameraImage(photo(40, ui::ImageOrientation::Right));
    ASSERT_TRUE(waitUntil([&] { return stored.count() == 2; }));
    // A camera photo's caption has no "(i/n)" counter, both on the failed attempt and on the one
    // that succeeds.
    EXPECT_EQ(shown, (QStringList{"图片上传中...", "图片上传中..."}));
    ASSERT_EQ(form->imageFileArray().size(), 1);
    // The 40 by 20 picture is stored turned, as 20 by 40.
    EXPECT_EQ(storedSize(form->imageFileArray()[0]), QSize(20, 40));
}

// The service ends the session (a reset on another phone) as photos go up:
// the app signs out, the photo the sign-out cut short says nothing, and the
// ones left are not tried, each of which would put its overlay and its
// failure over the sign-in screen.
TEST_F(NewRecordFormTest, PhotosTheServicesSignOutCutShortStopQuietly) {
    RArchiveAddViewController* form = openForm();
    int started = 0;
    QObject::connect(form, &RArchiveAddViewController::photoStoreStarted, form, [&](int, int) { ++started; });
    auto* client = backend::Client::defaultClient();
    // The app's sign-out routine runs when the client finds its session has ended.
    client->setSessionEndedHandler(&mirvale::SignOut::sessionEnded);
    // The service ends the session behind the client's back, so the next request the client makes
    // finds it ended.
    ASSERT_FALSE(service().logOut(client->sessionToken()));

    pick(*form, {photo(30), photo(31), photo(32)});
    // Only the first of the three photos starts; the rest are never tried once the session has
    // ended.
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(form->imageArray().isEmpty());
    // The sign-out leaves the app navigator on its login state.
    EXPECT_EQ(mirvale::VARQAppNavigator::sharedInstance().state(), mirvale::VARQAppNavigator::State::Login);
    QCoreApplication::processEvents();
    EXPECT_EQ(caption(window.get()), QString()) << "no 图片上传失败, and no spinner left";
    // Cleared so that later tests do not sign out on a session they end themselves.
    client->setSessionEndedHandler({});
}

// Closing the form while its photo is still encoding uploads nothing, and
// nothing of the form is touched once the encoding ends.
TEST_F(NewRecordFormTest, APhotoStillEncodingWhenTheFormCloses) {
    const QDir files(QDir(dataDir()).filePath("files"));
    // The folder's file count before the pick; it must be the same at the end.
    const qsizetype before = files.entryList(QDir::Files | QDir::NoDotAndDotDot).size();
    QPointer<RArchiveAddViewController> form = openForm();
    // A 2400-pixel-wide photo, so its encoding is still running when the form is popped just
    // after.
    form->didFinishPickingCameraImage(photo(2400));
    // `popViewController` returns the form, and deleting it leaves the `QPointer` null.
    delete stack->popViewController(false);
    ASSERT_TRUE(form.isNull());
    // Waits for the encoding thread, then its queued result, then any upload the client might have
    // started, with events handled between each step.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    backend::Client::defaultClient()->waitForIdle();
    QCoreApplication::processEvents();
    // No file was added to the service's files folder.
    EXPECT_EQ(files.entryList(QDir::Files | QDir::NoDotAndDotDot).size(), before);
}

TEST_F(NewRecordFormTest, ThePhotoSourceSheetAndTheCameraWithoutACamera) {
    RArchiveAddViewController* form = openForm();
    form->cameraButtonAction();
    ui::AlertController* sheet = form->cameraActionSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (const auto& action : sheet->actions()) titles << action.title;
    // The sheet offers the camera, the library and cancel, in that order.
    EXPECT_EQ(titles, (QStringList{"拍照", "从相册选取", "取消"}));
    // A stale sheet and the cancel button do nothing.
    form->actionSheetClickedButtonAtIndex(nullptr, form->photoAlbumButtonIndex());
    form->actionSheetClickedButtonAtIndex(sheet, form->cancelButtonIndex());
    EXPECT_EQ(form->photoAlbumPicker(), nullptr);
    // The rest needs a machine without a camera.
    if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerController::SourceType::Camera))
        GTEST_SKIP() << "this machine has a camera";
    // Picking the camera with no camera shows an alert titled "无法使用相机" that has one button, "确定".
    sheet->tapAction(QStringLiteral("拍照"));
    ASSERT_TRUE(waitUntil([&] {
        auto* alert = ui::AlertController::topAlert();
        return alert && alert->title() == "无法使用相机";
    }));
    auto* alert = ui::AlertController::topAlert();
    ASSERT_EQ(alert->actions().size(), 1);
    EXPECT_EQ(alert->actions().first().title, "确定");
}

TEST_F(NewRecordFormTest, TheGridLaysOutTwoLinesOfFive) {
    struct Case {
        int width;
        std::vector<int> xs;
    } cases[] = {{375, {15, 88, 161, 234, 307}}, {320, {15, 75, 135, 195, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        for (int i = 0; i < 10; ++i) {
            const QRect frame = RArchiveAddViewController::photoFrame(i, c.width);
            EXPECT_EQ(frame.x(), c.xs[i % 5]) << i;
            // The first five photos are on the line at y = 7 and the next five at y = 72, 65
            // lower, all 50 by 50.
            EXPECT_EQ(frame.y(), i < 5 ? 7 : 72) << i;
            EXPECT_EQ(frame.size(), QSize(50, 50));
        }
    }
    // The grid is 0 high with no photos, 65 for one to five, and 130 for six to ten.
    const std::pair<int, int> heights[] = {{0, 0}, {1, 65}, {5, 65}, {6, 130}, {10, 130}};
    for (const auto& [count, height] : heights) EXPECT_EQ(RArchiveAddViewController::photoGridHeight(count), height) << count;
}
