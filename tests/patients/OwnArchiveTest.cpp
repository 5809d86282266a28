// The signed-in user's own archive and the form that adds a record to it,
// against the embedded service: the list, the empty page, the reload after a
// save, the photo viewer's deletion (a failure is said, not shown as done),
// and the form's checks, upload and save.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <cmath>

#include "backend/File.h"
#include "patients/PagedImageViewer.h"
#include "patients/VARQArchiveModel.h"
#include "patients/VARQArchiveTableViewCell.h"
#include "patients/VARQArchiveViewController.h"
#include "patients/VARQCreateNewArchiveViewController.h"
#include "shell/HudHelper.h"
#include "shell/PlaceholderTextView.h"
#include "shell/ShellFixture.h"
#include "shell/VARQNavigationController.h"
#include "support/Screenshot.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NotificationCenter.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace keys = mirvale::keys;
using mirvale::VARQArchiveModel;
using mirvale::VARQArchiveTableViewCell;
using mirvale::VARQArchiveViewController;
using mirvale::VARQCreateNewArchiveViewController;
using testsupport::waitUntil;

namespace {

// Fixture that runs the archive screens inside a real application and window against the embedded
// service, with two approved doctors: `doctor`, whose archive is under test, and `colleague`,
// whose records must never appear in it.
class OwnArchiveTest : public shelltest::ShellFixture {
protected:
    // Order matters: the base fixture comes first, then the application, then the window it keys.
    // The HUD singleton is pointed at this window so progress captions have somewhere to appear.
    void SetUp() override {
        ShellFixture::SetUp();
        // With instant animations, pushes, pops, presents and dismissals finish at once. Timed
        // delays still wait for `time` to be advanced by hand, as the form test does with its 1 s
        // caption.
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        mirvale::HudHelper::getInstance().setWindow(window.get());
        doctor = addDoctor("13800000081", keys::doctor::kApproved);
        colleague = addDoctor("13800000082", keys::doctor::kApproved);
    }

    // Undoes SetUp in reverse. It clears any alert answerer, logs out and resets the shared
    // context before the window goes. Queued events are then handled while the application still
    // exists, and only then is the application destroyed.
    void TearDown() override {
        ui::AlertController::setAnswerer(nullptr);
        backend::Client::defaultClient()->logOut();
        resetContext();
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
        ShellFixture::TearDown();
    }

    // A record of `owner`'s own archive with a stored photo.
    QString addRecord(const Doctor& owner, const QJsonObject& fields) {
        // Renders a 600x400 solid PNG in memory. The viewer test later checks for exactly this
        // size at full resolution.
        backend::StoredFile photo;
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The service calls report an error value that is false on success, so this expects the
        // upload to have worked; `stored` and the `remove` call below read their results the same
        // way.
        EXPECT_FALSE(service().saveFile(png, QString(), &photo));
        // `file` and `owner` are inserted after copying `fields`, so they always replace any
        // same-named keys the caller passed.
        QJsonObject data = fields;
        data.insert(keys::document::kFile, mirvale::ServiceRecordWriter::file(photo));
        data.insert(keys::document::kOwner, pointer(keys::doctor::kClass, owner.recordId));
        return create(keys::document::kClass, data);
    }

    // True when the service actor can still read the record; `get` reports failure as a true
    // value, hence the negation.
    bool stored(const QString& id) {
        backend::StoredRecord record;
        return !service().get(backend::Actor::service(), keys::document::kClass, id, &record);
    }

    // The archive at the root of the window's stack, loaded.
    VARQArchiveViewController* openArchive() {
        // The spy is connected before `view()` forces the view to load, so the first
        // `documentsLoaded` cannot be missed. The extra `processEvents` lets the table take in the
        // rows before callers read them.
        archive = new VARQArchiveViewController;
        QSignalSpy loaded(archive, &VARQArchiveViewController::documentsLoaded);
        stack = new mirvale::VARQNavigationController(archive);
        window->setRootViewController(stack);
        archive->view();
        EXPECT_TRUE(waitUntil([&] { return loaded.count() >= 1; }));
        QCoreApplication::processEvents();
        return archive;
    }

    // Row order as the controller holds it; tests compare this against creation order.
    QStringList rowIds() const {
        QStringList ids;
        for (const auto& record : archive->recordArray()) ids << record->objectId();
        return ids;
    }

    // Only descendants of `view` are searched. The first visible HUD with detail text wins, and an
    // empty string means no caption is up.
    static QString captionOn(QWidget* view) {
        for (auto* hud : view->findChildren<ui::ProgressHud*>())
            if (hud->isVisible() && !hud->detailsLabelText().isEmpty()) return hud->detailsLabelText();
        return {};
    }

    // The viewer up on the window, or null.
    mirvale::PagedImageViewer* viewerOnScreen() const {
        // Searches the whole window, because the viewer is not a child of the archive's own view.
        for (auto* viewer : window->findChildren<mirvale::PagedImageViewer*>())
            if (viewer->isVisible()) return viewer;
        return nullptr;
    }

    // Opens row `row`'s photo, presses the viewer's delete button and
    // confirms; returns whether the deletion succeeded.
    bool deleteThroughViewer(int row) {
        // Each failed expectation returns false early, so a broken step fails the test without
        // dereferencing null.
        archive->didSelectRowAtIndexPath(*archive->archivesTableView(), ui::IndexPath::forRow(row, 0));
        mirvale::PagedImageViewer* viewer = viewerOnScreen();
        EXPECT_NE(viewer, nullptr);
        if (!viewer) return false;
        EXPECT_TRUE(viewer->deleteButton() && viewer->deleteButton()->isVisible());
        // Spy set up before the button press so the completion signal cannot be missed.
        QSignalSpy finished(archive, &VARQArchiveViewController::deletionFinished);
        viewer->deleteButtonAction();
        ui::AlertController* alert = ui::AlertController::topAlert();
        EXPECT_NE(alert, nullptr);
        if (!alert) return false;
        EXPECT_EQ(alert->title(), "确定删除档案?");
        // `tapAction` reports whether an action with that title was found and tapped.
        EXPECT_TRUE(alert->tapAction(QStringLiteral("删除")));
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        // Whether deletion succeeds or fails, the viewer must be gone by the time
        // `deletionFinished` fires.
        EXPECT_EQ(viewerOnScreen(), nullptr);
        // First emission, first argument: the success flag of the one deletion started here.
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    // Manual clock; nothing time-driven happens until the test advances it.
    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    Doctor doctor, colleague;
    // Both pointers stay null until `openArchive`, which replaces them on each call.
    VARQArchiveViewController* archive = nullptr;
    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace

// With no session, the empty page shows its two hint lines and the table is hidden.
TEST_F(OwnArchiveTest, NobodySignedInSeesTheEmptyPageAndAddingAsksToSignIn) {
    openArchive();
    EXPECT_TRUE(archive->isShowingEmptyPage());
    EXPECT_TRUE(archive->archivesTableView()->isHidden());
    EXPECT_EQ(archive->emptyHintLabel()->text(), "你还没有医疗档案，开始上传");
    EXPECT_EQ(archive->emptyHintLabel2()->text(), "你的档案吧");
    // Both ways of adding present the sign-in instead of the photo source.
    for (const auto& add : std::vector<std::function<void()>>{[&] { archive->cameraButtonAction(); },
                                                             [&] { archive->navigationRightButtonAction(nullptr); }}) {
        add();
        QCoreApplication::processEvents();
        EXPECT_NE(stack->presentedViewController(), nullptr);
        // No alert may be up. When signed in, the photo source comes as an alert sheet, so an
        // empty alert list tells the two cases apart.
        EXPECT_TRUE(ui::AlertController::presentedAlerts().isEmpty());
        // Dismissed without animation so the next entry point starts from a bare stack.
        stack->dismissViewController(false);
        QCoreApplication::processEvents();
    }
}

// Four records are created: two readable ones of `doctor`, one whose type is the number 7, and one
// of `colleague`. Only the first two become rows, in creation order.
TEST_F(OwnArchiveTest, ListsTheUsersOwnRecordsAsCards) {
    const QString checkup = addRecord(doctor, {{keys::document::kType, "体检报告"},
                                               {keys::document::kDescriptionRemark, "第一行很长很长很长很长很长很长很长很长很长很长很长很长很长的备注\n第二行"}});
    const QString untyped = addRecord(doctor, {});
    // A record the card cannot read (a type that is no text) is no row.
    const QString odd = addRecord(doctor, {{keys::document::kType, 7}});
    addRecord(colleague, {{keys::document::kType, "其他"}});
    signInWithRecord(doctor);
    openArchive();
    EXPECT_FALSE(archive->isShowingEmptyPage());
    EXPECT_EQ(rowIds(), (QStringList{checkup, untyped}));
    // `documents()` runs parallel to `recordArray()`; the first model wraps the same object as the
    // first record.
    ASSERT_EQ(archive->documents().size(), archive->recordArray().size());
    EXPECT_EQ(archive->documents()[0]->documentObject, archive->recordArray()[0]);
    // The unreadable record is only left out of the list; it is not deleted from the service.
    EXPECT_TRUE(stored(odd));

    ui::TableView* table = archive->archivesTableView();
    // The cell returned here is owned by the test and deleted at the end of scope.
    const std::unique_ptr<ui::TableViewCell> first(archive->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)));
    auto* card = qobject_cast<VARQArchiveTableViewCell*>(first.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->bingliLabel()->text(), "体检报告");
    // Creation time is shown in local time, to the minute.
    const QDateTime created = archive->recordArray()[0]->createdAt().toLocalTime();
    EXPECT_EQ(card->timeLabel()->text(), created.toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(card->beizhuLabel()->text(), "备注:");
    // The card is as high as its remark's text view plus 150 + 10 + 3 and the type's line.
    const int remarkHeight = card->beizhuContent()->height();
    // For example, a remark view 40 high and a type label 21 high give ceil(40 + 150 + 21 + 10 +
    // 3) = 224.
    EXPECT_EQ(archive->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)),
              int(std::ceil(float(remarkHeight) + 150 + card->bingliLabel()->height() + 10 + 3)));
    const std::unique_ptr<ui::TableViewCell> second(archive->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0)));
    auto* bare = qobject_cast<VARQArchiveTableViewCell*>(second.get());
    // A record with no type gives an empty type label, and its row must come out lower than the
    // first row, which has a two-line remark.
    EXPECT_TRUE(bare->bingliLabel()->text().isEmpty());
    EXPECT_LT(archive->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0)),
              archive->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)));
    // The screenshot waits until real cells exist on the window.
    EXPECT_TRUE(waitUntil([&] { return !window->findChildren<VARQArchiveTableViewCell*>().isEmpty(); }));
    testsupport::saveScreenshot(window.get(), "VARQArchiveViewController");
}

// The colleague's record does not count, so `doctor` sees the empty page with its camera button.
TEST_F(OwnArchiveTest, SignedInWithoutRecordsShowsTheEmptyPageWithItsButton) {
    addRecord(colleague, {{keys::document::kType, "其他"}});
    signInWithRecord(doctor);
    openArchive();
    EXPECT_TRUE(archive->isShowingEmptyPage());
    EXPECT_TRUE(archive->cameraButton()->isVisible());
    EXPECT_EQ(archive->cameraButton()->accessibleName(), "拍照上传");
    // Signed in, adding offers the photo source.
    archive->cameraButtonAction();
    ui::AlertController* sheet = ui::AlertController::topAlert();
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (const auto& action : sheet->actions()) titles << action.title;
    EXPECT_EQ(titles, (QStringList{"拍照", "从相册选取", "取消"}));
    sheet->tapAction(QStringLiteral("取消"));
}

// `cropRect` takes the largest whole multiple k of the view's size that fits the image on both
// axes and centres it. For 1000x700 in 355x150, k = min(1000/355, 700/150) = min(2, 4) = 2, giving
// 710x300 at ((1000-710)/2, (700-300)/2) = (145, 200).
TEST_F(OwnArchiveTest, CardArithmetic) {
    struct Case {
        QSize image, view;
        QRect expected;
    };
    // When k is 0, as with 200x100 inside 355x150, the whole image rect is returned.
    const Case cases[] = {
        {{355, 150}, {355, 150}, {0, 0, 355, 150}},
        {{1000, 700}, {355, 150}, {145, 200, 710, 300}},   // k = min(2, 4)
        {{3000, 400}, {355, 150}, {1145, 50, 710, 300}},   // k = min(8, 2)
        {{200, 100}, {355, 150}, {0, 0, 200, 100}},        // smaller than the view: what there is
    };
    for (const Case& c : cases)
        EXPECT_EQ(VARQArchiveTableViewCell::cropRect(c.image, c.view), c.expected) << c.image.width() << "x" << c.image.height();
    // The year keeps at least three digits; the rest is the local day and 24-hour time.
    const QDateTime date(QDate(2016, 3, 7), QTime(15, 4));
    EXPECT_EQ(VARQArchiveModel::transformerDate(date), "2016-03-07 15:04");
    // Year 99 is padded to three digits; an invalid date gives an empty string.
    EXPECT_EQ(VARQArchiveModel::transformerDate(QDateTime(QDate(99, 1, 2), QTime(8, 0))), "099-01-02 08:00");
    EXPECT_TRUE(VARQArchiveModel::transformerDate(QDateTime()).isEmpty());
}

// Three records are listed in creation order as a, b, c.
TEST_F(OwnArchiveTest, DeletingThroughTheViewerRemovesExactlyThoseRecordsAndAFailureIsSaid) {
    const QString a = addRecord(doctor, {{keys::document::kType, "病例"}});
    const QString b = addRecord(doctor, {{keys::document::kType, "体检报告"}});
    const QString c = addRecord(doctor, {{keys::document::kType, "其他"}});
    signInWithRecord(doctor);
    openArchive();
    ASSERT_EQ(rowIds(), (QStringList{a, b, c}));

    // Two deletions one after the other: exactly the two rows' records go.
    EXPECT_TRUE(deleteThroughViewer(1));
    EXPECT_TRUE(deleteThroughViewer(0));
    EXPECT_EQ(rowIds(), QStringList{c});
    EXPECT_EQ(archive->documents().size(), 1);
    EXPECT_FALSE(stored(a));
    EXPECT_FALSE(stored(b));
    EXPECT_TRUE(stored(c));

    // A record the service no longer has: the failure is said and the row stays.
    ASSERT_FALSE(service().remove(backend::Actor::service(), keys::document::kClass, c));
    EXPECT_FALSE(deleteThroughViewer(0));
    EXPECT_EQ(rowIds(), QStringList{c});
    EXPECT_EQ(captionOn(archive->view()), "删除失败");
    EXPECT_FALSE(archive->isRequestRunning());

    // The last row deleted leaves an empty list, not the empty page, until the next load.
    const QString d = addRecord(doctor, {{keys::document::kType, "病例"}});
    QSignalSpy loaded(archive, &VARQArchiveViewController::documentsLoaded);
    archive->loadDocumentData();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    ASSERT_EQ(rowIds(), QStringList{d});
    // Deleting the last row empties the list but keeps the table page; the empty page only comes
    // back with a load.
    EXPECT_TRUE(deleteThroughViewer(0));
    EXPECT_TRUE(rowIds().isEmpty());
    EXPECT_FALSE(archive->isShowingEmptyPage());
}

TEST_F(OwnArchiveTest, TheViewerShowsTheFullPhotoAndGivesTheViewBack) {
    addRecord(doctor, {{keys::document::kType, "病例"}});
    signInWithRecord(doctor);
    openArchive();
    // The stack's view is sized to the window so the table lays out visible cells. Unlike
    // `cellForRowAtIndexPath` on the controller, the table's own call returns an on-screen cell
    // the test does not own.
    stack->view()->resize(window->size());
    QCoreApplication::processEvents();
    auto* row = qobject_cast<VARQArchiveTableViewCell*>(
        archive->archivesTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    // The photo arrives asynchronously; the thumbnail is checked only once the full image is in
    // the cell.
    ASSERT_TRUE(waitUntil([&] { return !row->innerImage().isNull(); }));
    const QImage thumbnail = row->archiveImageView()->image();
    // The thumbnail is the centre cut in the view's shape.
    EXPECT_EQ(thumbnail.size(), VARQArchiveTableViewCell::cropRect(row->innerImage().size(), row->archiveImageView()->size()).size());

    archive->didSelectRowAtIndexPath(*archive->archivesTableView(), ui::IndexPath::forRow(0, 0));
    mirvale::PagedImageViewer* viewer = viewerOnScreen();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->indexPath(), ui::IndexPath::forRow(0, 0));
    ASSERT_NE(viewer->currentView(), nullptr);
    // The viewer shows the stored photo at its full 600x400, not the cropped thumbnail.
    EXPECT_EQ(viewer->currentView()->image().size(), QSize(600, 400));
    // The row on screen keeps its thumbnail meanwhile.
    EXPECT_EQ(row->archiveImageView()->image().size(), thumbnail.size());
    testsupport::saveScreenshot(window.get(), "VARQArchiveViewController_viewer");
    // Tapping the viewer closes it and leaves the list untouched.
    viewer->tappedScrollView();
    EXPECT_EQ(viewerOnScreen(), nullptr);
    EXPECT_TRUE(rowIds().size() == 1);
}

TEST_F(OwnArchiveTest, TheFormAsksForATypeThenSavesTheRecordAndTheListReloadsOnce) {
    signInWithRecord(doctor);
    openArchive();
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::magenta);
    // Opening the form pushes it onto the stack with the given photo.
    archive->openNewArchiveForm(photo);
    auto* form = qobject_cast<VARQCreateNewArchiveViewController*>(stack->topViewController());
    ASSERT_NE(form, nullptr);
    form->view();
    QCoreApplication::processEvents();
    testsupport::saveScreenshot(window.get(), "VARQCreateNewArchiveViewController");

    // No type: the alert, nothing sent, 提交 usable again.
    form->navigationRightButtonAction(nullptr);
    ui::AlertController* alert = ui::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "请选择档案类型");
    ASSERT_EQ(alert->actions().size(), 1);
    EXPECT_EQ(alert->actions()[0].title, "确定");
    alert->tapAction(0);
    EXPECT_FALSE(form->isRequestRunning());
    EXPECT_TRUE(form->submitButton()->isEnabled());

    // The type buttons: one choice at most; the chosen one again clears it.
    struct Step {
        // Each step taps one type button through a pointer to member and checks the resulting
        // choice. Tapping 体检报告 twice clears it, so the sequence ends on 其他.
        void (VARQCreateNewArchiveViewController::*tap)();
        const char* chosen;
    };
    const Step steps[] = {{&VARQCreateNewArchiveViewController::bingliSelectButtonAction, "病例"},
                          {&VARQCreateNewArchiveViewController::tijianSelectButtonAction, "体检报告"},
                          {&VARQCreateNewArchiveViewController::tijianSelectButtonAction, ""},
                          {&VARQCreateNewArchiveViewController::qitaSelectButtonAction, "其他"}};
    for (const Step& s : steps) {
        (form->*s.tap)();
        EXPECT_EQ(form->chosenType(), QString::fromUtf8(s.chosen));
    }

    // Counting starts after the initial load, so only reloads caused by the save are seen.
    int loads = 0;
    QObject::connect(archive, &VARQArchiveViewController::documentsLoaded, [&] { ++loads; });

    // The type changed while the photo uploads is the one written; one press only.
    form->beizhuTextView()->setText(QStringLiteral("复查"));
    QSignalSpy finished(form, &VARQCreateNewArchiveViewController::submissionFinished);
    // The first press disables the button and shows the saving caption. The second press, while
    // the request runs, must start nothing.
    form->navigationRightButtonAction(nullptr);
    EXPECT_FALSE(form->submitButton()->isEnabled());
    EXPECT_EQ(captionOn(form->view()), "正在保存");
    form->navigationRightButtonAction(nullptr);
    // The type is switched during the upload, and the saved record carries 体检报告. This shows the
    // type is read when the record is written, not when the press happened.
    form->tijianSelectButtonAction();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(captionOn(form->view()), "档案保存成功");
    // A successful save marks the list for refresh; the reload itself waits until the list is back
    // on top.
    EXPECT_TRUE(archive->needRefreshMySelf());

    // The caption goes after 1 s, the form pops, and the list reloads once with the record.
    QPointer<VARQCreateNewArchiveViewController> alive(form);
    // Just past the 1 s caption delay, which lets the form pop back to the archive.
    time.advanceSeconds(1.1);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == archive; }));
    ASSERT_TRUE(waitUntil([&] { return loads == 1 && archive->recordArray().size() == 1; }));
    const backend::ObjectPtr record = archive->recordArray().first();
    EXPECT_EQ(record->objectForKey("type").toString(), "体检报告");
    EXPECT_EQ(record->objectForKey("descriptionRemark").toString(), "复查");
    EXPECT_EQ(record->objectForKey("owner").toObject()->objectId(), doctor.recordId);
    // Only `owner` links the record to a person; neither `patient` nor `doctor` is written.
    EXPECT_FALSE(record->containsKey("patient"));
    EXPECT_FALSE(record->containsKey("doctor"));
    const backend::FilePtr file = record->objectForKey("file").toFile();
    ASSERT_TRUE(file);
    // The uploaded file decodes to the original 800x600, so the photo is stored unscaled.
    EXPECT_EQ(QImage(QUrl(file->url()).toLocalFile()).size(), QSize(800, 600));
    QCoreApplication::processEvents();
    // After pending events are handled, still exactly one reload.
    EXPECT_EQ(loads, 1);
}

// After each failure the form keeps its type and remark and stays on top, with the submit button
// usable again.
TEST_F(OwnArchiveTest, FailedUploadOrSaveSaysWhyAndKeepsTheForm) {
    signInWithRecord(doctor);
    openArchive();
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    archive->openNewArchiveForm(photo);
    auto* form = qobject_cast<VARQCreateNewArchiveViewController*>(stack->topViewController());
    ASSERT_NE(form, nullptr);
    form->view();
    form->qitaSelectButtonAction();
    form->beizhuTextView()->setText(QStringLiteral("不要丢"));

    // The service cannot store files: the upload fails.
    const QString files = QDir(dataDir()).filePath("files");
    ASSERT_TRUE(QDir(files).removeRecursively());
    {
        // Opening for writing creates the empty file; the scope closes it before the submit.
        QFile blocker(files);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QSignalSpy finished(form, &VARQCreateNewArchiveViewController::submissionFinished);
    form->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(captionOn(form->view()).isEmpty());
    EXPECT_NE(captionOn(form->view()), "档案保存成功");
    EXPECT_TRUE(form->submitButton()->isEnabled());
    EXPECT_EQ(stack->topViewController(), form);
    // The directory is put back so later uploads in this test succeed.
    QFile::remove(files);
    ASSERT_TRUE(QDir().mkpath(files));

    // The record may not be owned by someone else's profile: the save fails.
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    const backend::ObjectPtr own = context.currentUserInformation();
    // The current profile is pointed at the colleague's record, so the save is attempted with
    // someone else's owner and fails. The real profile is restored right after.
    context.setCurrentUserInformation(backend::Object::objectWithoutDataWithClassName(keys::doctor::kClass, colleague.recordId));
    form->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_FALSE(finished.last().first().toBool());
    EXPECT_FALSE(captionOn(form->view()).isEmpty());
    EXPECT_EQ(stack->topViewController(), form);
    EXPECT_EQ(form->chosenType(), "其他");
    EXPECT_EQ(form->beizhuTextView()->text(), "不要丢");
    context.setCurrentUserInformation(own);

    // 提交 works again, and an empty remark writes none.
    form->beizhuTextView()->setText(QString());
    form->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }));
    EXPECT_TRUE(finished.last().first().toBool());
    bool done = false;
    QList<backend::ObjectPtr> rows;
    // Querying by owner finds exactly one record. This shows the two failed attempts left nothing
    // behind.
    backend::Query(keys::document::kClass)
        .whereKeyEqualTo(keys::document::kOwner, own)
        .findObjectsInBackground([&](const QList<backend::ObjectPtr>& r, const backend::Error&) {
            rows = r;
            done = true;
        });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->containsKey("descriptionRemark"));
    EXPECT_EQ(rows[0]->objectForKey("type").toString(), "其他");
}
