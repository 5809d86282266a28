// The personal information editor and the head-image upload, against the
// embedded service: what the rows show, what a submit writes, that a failed
// save leaves the shared record and the local store as they were while the
// typed values stay on screen, and the head image's shape, format and name.
#include <QBuffer>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RCheckStatusController.h"
#include "account/RInfoSelectListController.h"
#include "account/RPersonalCenterController.h"
#include "account/RPersonalInfomationCell.h"
#include "account/RPersonalInfomationController.h"
#include "account/SignOut.h"
#include "backend/File.h"
#include "backend/Query.h"
#include "backend/ServiceEngine.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/RDataBaseAgent.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "support/Screenshot.h"
#include "ui/AlertController.h"
#include "ui/ImagePickerController.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "widgets/HeadImageUpload.h"
#include "widgets/VARQEmptyView.h"

using namespace accounttest;
using mirvale::HeadImageUpload;
using mirvale::RPersonalInfomationController;
using ui::IndexPath;

namespace {

QString key(const char* k) { return QString::fromUtf8(k); }

// Fixture for every test below; it adds a temporary photo folder and one navigation stack to
// AccountFixture. Each test calls signIn before showEditor, stored or local, because those helpers
// read the user that signIn puts on the client and the context.
class PersonalInformation : public AccountFixture {
protected:
    // Runs the base setup first, so the window, client and clock exist before anything here uses
    // them.
    void SetUp() override {
        AccountFixture::SetUp();
        // photo() writes every generated JPEG into this folder, so a folder that could not be
        // created stops the test before any file is written.
        ASSERT_TRUE(photos.isValid());
    }

    // Signs `phone` in and loads its record from the service into the context.
    backend::ObjectPtr signIn(const char* phone) {
        // Stays null if the callback hands back no user; the wait below only checks that the
        // callback ran, not that the login succeeded.
        backend::ObjectPtr user;
        bool done = false;
        client()->logInWithUsername(QString::fromUtf8(phone), QString::fromUtf8(kDemoPassword),
                                    [&](const backend::ObjectPtr& u, const backend::Error&) {
                                        user = u;
                                        done = true;
                                    });
        // These helpers return a value, and gtest's ASSERT macros can only be used in void
        // functions, so failures here are EXPECTs and the test carries on.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        // The signed-in user is put on the context before the sync. The record the sync leaves
        // there is the context's own object, and the first test compares it by pointer with
        // editor->doctorInfo().
        context.setCurrentUser(user);
        bool synced = false, ok = false;
        context.syncUserInformationFromNetwork([&](bool succeeded) {
            ok = succeeded;
            synced = true;
        });
        EXPECT_TRUE(waitUntil([&] { return synced; }));
        EXPECT_TRUE(ok);
        // Returns the shared record itself, so tests can watch it change in place after a submit
        // or an upload, or see that it stays unchanged after a refusal.
        return context.currentUserInformation();
    }

    // The editor pushed over the personal centre, as the head row opens it.
    RPersonalInfomationController* showEditor(bool completion = false) {
        // The personal centre becomes the root of a new stack, which is kept in `stack` so tests
        // can push, pop and read its top controller later.
        auto* centre = new mirvale::RPersonalCenterController;
        stack = new mirvale::VARQNavigationController(centre);
        window->setRootViewController(stack);
        // Loading the view and draining events lets the centre's table build before a row is
        // selected on it.
        centre->view();
        QCoreApplication::processEvents();
        // Completion mode pushes a fresh editor directly, with both completion flags set before
        // its view loads. Editing mode instead taps the centre's first row, which is expected to
        // push the editor.
        if (completion) {
            auto* editor = new RPersonalInfomationController;
            editor->setCanNotGoBack(true);
            editor->setShowTableHeader(true);
            stack->pushViewController(editor, false);
        } else {
            centre->didSelectRowAtIndexPath(*centre->tableView(), {0, 0});
        }
        // The cast gives nullptr if nothing of the editor's type was pushed. The EXPECT reports
        // that case and callers stop on their own ASSERT_NE.
        auto* editor = qobject_cast<RPersonalInfomationController*>(stack->topViewController());
        EXPECT_NE(editor, nullptr);
        if (editor) editor->view();
        QCoreApplication::processEvents();
        return editor;
    }

    // The doctor's row as the service holds it now.
    backend::ObjectPtr stored() {
        // Asks the service afresh through doctorOfUser for the signed-in client user, so the
        // result shows what was really saved and not the cached record.
        QList<backend::ObjectPtr> rows;
        bool done = false;
        client()->findObjects(mirvale::RecordQueries::doctorOfUser(client()->currentUser()),
                              [&](const QList<backend::ObjectPtr>& found, const backend::Error&) {
                                  rows = found;
                                  done = true;
                              });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        // QList::value(0) gives a default, null pointer when the query found no row; callers check
        // for it.
        return rows.value(0);
    }
    // The doctor's row as the local store holds it now.
    static backend::ObjectPtr local() {
        // Reads the local store's snapshot keyed by the current user's objectId and wraps it in an
        // object built from that dictionary; it returns null when the store holds no row for the
        // user.
        const auto user = mirvale::VARQAPPContext::sharedAppContext().currentUser();
        const auto snapshot = mirvale::RDataBaseAgent::shareInstance().selectPersonInfoUserObjectId(user->objectId());
        return snapshot ? backend::Object::objectWithDictionary(*snapshot) : nullptr;
    }

    ::testing::AssertionResult windowShows(const QString& text) {
        // Polls until the HUD text matches. On a timeout the failure message carries the text
        // actually shown, which ASSERT_TRUE and EXPECT_TRUE then print.
        if (waitUntil([&] { return hudText(window.get()) == text; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window shows \"" << hudText(window.get()).toStdString() << "\"";
    }

    // A photo file whose bitmap is `size` with its top-left quarter red, as a
    // camera stores it with the orientation tag `transformation`.
    QString photo(const QString& name, QSize size, quint16 orientation = 1) {
        // The red quarter marks one corner, so later checks can see where the orientation handling
        // moved it. For 400 x 300 it covers x < 200 and y < 150; integer division rounds odd sizes
        // down.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width() / 2; ++x) image.setPixelColor(x, y, Qt::red);
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        // Encodes the JPEG at quality 95 in memory, because the EXIF segment has to be spliced in
        // before the bytes reach the file.
        EXPECT_TRUE(image.save(&jpeg, "jpeg", 95));
        const QString path = QDir(photos.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(withOrientation(jpeg.data(), orientation));
        return path;
    }

    // `jpeg` with an EXIF block whose orientation tag is `orientation`
    // (1 upright, 3 half round, 6 a quarter clockwise, 8 a quarter
    // anticlockwise, 2 mirrored), as a camera writes it.
    static QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation) {
        // A big-endian ("MM") TIFF header whose single directory starts at offset 8, right after
        // the header.
        QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
        // One 18-byte directory: a 2-byte entry count, then tag, type, value count and a 4-byte
        // value field (the SHORT sits in its first two bytes, padded), then a 4-byte zero
        // next-directory offset.
        const char entry[] = {0x00, 0x01,                          // one entry
                              0x01, 0x12, 0x00, 0x03,              // Orientation, SHORT
                              0x00, 0x00, 0x00, 0x01,              // one value
                              char(orientation >> 8), char(orientation & 0xff), 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00};             // no next directory
        tiff.append(entry, sizeof entry);
        // Worked size: 6 bytes of "Exif" prefix + 8 bytes of header + 18 bytes of directory gives
        // a 32-byte payload.
        const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
        // A JPEG segment length counts its own two length bytes but not the marker, so 32 + 2 =
        // 34.
        const int length = int(payload.size()) + 2;
        QByteArray segment("\xff\xe1", 2);
        // The length is written high byte first, as JPEG requires.
        segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
        // The segment goes right after the two-byte start-of-image marker, ahead of every segment
        // the encoder wrote.
        return jpeg.left(2) + segment + jpeg.mid(2);
    }

    // The loose thresholds absorb JPEG artefacts and scaling blur. Pure red (255, 0, 0) passes and
    // white fails, so the check tells the red quarter from the white ones.
    static bool reddish(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }

    QTemporaryDir photos;
    mirvale::VARQNavigationController* stack = nullptr;
};

}  // namespace

// With the approved demo doctor, checks the sections, the row titles, the values shown, and that a
// bare record shows empty rows.
TEST_F(PersonalInformation, RowsShowTheRecordAndEmptyValuesForWhatItLacks) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    ASSERT_NE(record, nullptr);
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("个人资料"));
    // Pointer equality: the editor works on the context's record itself.
    EXPECT_EQ(editor->doctorInfo(), record) << "the context's own record, not a copy";
    // Three sections with 2, 3 and 4 rows; IndexPath::forRow(row, section) below indexes into
    // these.
    EXPECT_EQ(editor->titleAry(), (QList<QStringList>{{"头像", "姓名"},
                                                      {"科室", "所在医院", "职级"},
                                                      {"一句话介绍", "擅长及诊所介绍", "医学教育背景", "学术成果、获奖介绍"}}));
    const auto department = record->objectForKey(key(mirvale::keys::doctor::kInDepartment)).toObject();
    ASSERT_NE(department, nullptr);
    // The department row shows the name field of the department object the record points to, not
    // the pointer itself.
    EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(0, 1)),
              department->objectForKey(QStringLiteral("name")).toString());
    EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(1, 0)),
              record->objectForKey(key(mirvale::keys::doctor::kName)).toString());
    // The head row's value is a file object, not text.
    ASSERT_NE(editor->valueAtIndexPath({0, 0}).toFile(), nullptr) << "the demo doctor has a head image";

    // A record without department, hospital, texts or head image: every row empty.
    auto bare = backend::Object::objectWithoutDataWithClassName(key(mirvale::keys::doctor::kClass), record->objectId());
    // Keeps the signed-in record's objectId but sets only the name, so every other row has nothing
    // to show.
    bare->setObject(QStringLiteral("李华"), key(mirvale::keys::doctor::kName));
    mirvale::VARQAPPContext::sharedAppContext().setCurrentUserInformation(bare);
    // A fresh editor is pushed to read the replaced record.
    auto* empty = new RPersonalInfomationController;
    stack->pushViewController(empty, false);
    empty->view();
    QCoreApplication::processEvents();
    for (int section = 0; section < 3; ++section) {
        for (int row = 0; row < empty->titleAry()[section].size(); ++row) {
            SCOPED_TRACE(empty->titleAry()[section][row].toStdString());
            // Only the name row should show text; the head row and every other row expect an empty
            // string.
            const QString expected = section == 0 && row == 1 ? QStringLiteral("李华") : QString();
            EXPECT_EQ(empty->getDescriptionAtIndexPath(IndexPath::forRow(row, section)), expected);
        }
    }
    // The cell actually laid out for the head row, cast so its image view and content label can be
    // checked.
    auto* head = qobject_cast<mirvale::RPersonalInfomationCell*>(empty->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(head, nullptr);
    // Without an image the head row keeps its fixed height.
    EXPECT_EQ(head->height(), RPersonalInfomationController::kHeadRowHeight) << "still 65 high without an image";
    EXPECT_TRUE(head->portraitImageView()->image().isNull());
    EXPECT_TRUE(head->contentLabel()->isHidden());
}

TEST_F(PersonalInformation, EachRowOpensItsEditorAndItsResultStaysOnTheScreenUntilSubmit) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    const QString savedName = record->objectForKey(key(mirvale::keys::doctor::kName)).toString();
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);

    // Name: the single-line screen titled 姓名 with the current name.
    editor->didSelectRowAtIndexPath(*editor->tableView(), IndexPath::forRow(1, 0));
    // Selecting the name row is expected to push the single-line input screen on top.
    auto* name = qobject_cast<mirvale::RInputTextController*>(stack->topViewController());
    ASSERT_NE(name, nullptr);
    name->view();
    EXPECT_EQ(name->title(), QStringLiteral("姓名"));
    EXPECT_EQ(name->textField()->text(), savedName);
    // The name screen reports a totalCount of 0, unlike the text screens' 50 and 500 below.
    EXPECT_EQ(name->totalCount(), 0);
    name->textField()->setText(QStringLiteral("王小明"));
    // The right navigation button confirms, and the input screen is expected to pop back to the
    // editor.
    name->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == editor; }));
    EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(1, 0)), QStringLiteral("王小明"));
    // Edits live only in the editor; the shared record changes only on submit.
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kName)).toString(), savedName)
        << "nothing reaches the record before submit";

    // The texts: 50 with the hint of its own for the first, 500 for the others.
    struct TextCase {
        // Row within section 2; row 2 is not part of this loop.
        int row;
        quint64 maximum;
        bool ownHint;
    } texts[] = {{0, 50, true}, {1, 500, false}, {3, 500, false}};
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.row);
        // Opens the multi-line screen for that text row; its title must be the row's title from
        // titleAry.
        editor->didSelectRowAtIndexPath(*editor->tableView(), IndexPath::forRow(c.row, 2));
        auto* describe = qobject_cast<mirvale::RPatientDescribeController*>(stack->topViewController());
        ASSERT_NE(describe, nullptr);
        EXPECT_EQ(describe->title(), editor->titleAry()[2][c.row]);
        EXPECT_EQ(describe->totalCount(), c.maximum);
        EXPECT_EQ(describe->placeHolder(),
                  c.ownHint ? QStringLiteral("请用一句话描述您擅长治疗的疾病，例如：\n胸闷、心功能不全、心绞痛、高血压等疾病有丰富的治疗经验")
                            : QString());
        describe->view();
        describe->textView()->setText(QStringLiteral("新的介绍"));
        describe->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == editor; }));
        EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(c.row, 2)), QStringLiteral("新的介绍"));
    }

    // Department, hospital, title: the list of types "1", "2", "3", with the
    // current choice ticked; a department comes back as the record itself.
    for (int row = 0; row < 3; ++row) {
        // Rows 0, 1 and 2 of section 1 map to list types "1", "2" and "3" through row + 1.
        SCOPED_TRACE(row);
        const QString current = editor->getDescriptionAtIndexPath(IndexPath::forRow(row, 1));
        editor->didSelectRowAtIndexPath(*editor->tableView(), IndexPath::forRow(row, 1));
        auto* list = qobject_cast<mirvale::RInfoSelectListController*>(stack->topViewController());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->type(), QString::number(row + 1));
        EXPECT_EQ(list->selectString(), current);
        // The list loads its rows from the service, so the test waits until at least two rows are
        // there and then picks the second one.
        ASSERT_TRUE(waitUntil([&] { return list->rowCount() > 1; }));
        const QString picked = list->rowText(1);
        list->didSelectRowAtIndexPath(*list->tableView(), IndexPath::forRow(1, 0));
        ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == editor; }));
        EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(row, 1)), picked);
        // Department and hospital keep an object as their value, not only text; the title row (row
        // 2) is checked by its text alone.
        if (row < 2) {
            ASSERT_NE(editor->valueAtIndexPath(IndexPath::forRow(row, 1)).toObject(), nullptr);
        }
    }
}

// Submits from editing mode and checks that every field reaches the service, the shared record and
// the local store, and that the editor closes.
TEST_F(PersonalInformation, SubmitSavesEveryFieldThenWritesTheLocalStoreAndGoesBack) {
    // The pending demo doctor has neither hospital nor texts: untouched text
    // rows go out as "", an unchosen hospital stays unset.
    const backend::ObjectPtr record = signIn(kPendingPhone);
    ASSERT_NE(record, nullptr);
    // Precondition for the hospital check at the end: the pending doctor starts with no hospital
    // set.
    ASSERT_TRUE(record->objectForKey(key(mirvale::keys::doctor::kInHospital)).isUndefined());
    // Kept to show that the untouched text row goes out with its old value.
    const backend::Value description = record->objectForKey(key(mirvale::keys::doctor::kDescription));
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    // Counts submitFinished emissions, so the double press can be checked.
    QSignalSpy finished(editor, &RPersonalInfomationController::submitFinished);
    // replaceSelectedData sets a row's value directly, without opening its screen: the name (1,0),
    // the title (2,1) and section 2 row 1, which the table below expects under kSpecialize.
    editor->replaceSelectedData(QStringLiteral("赵六"), IndexPath::forRow(1, 0));
    editor->replaceSelectedData(QStringLiteral("主任医师"), IndexPath::forRow(2, 1));
    editor->replaceSelectedData(QStringLiteral("心内科"), IndexPath::forRow(1, 2));

    editor->submitButton()->click();
    // The second press comes while the first save is running; exactly one finished signal proves
    // it was ignored.
    editor->submitButton()->click();  // one press until the save has ended
    ASSERT_TRUE(windowShows(QStringLiteral("修改个人资料成功")));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().first().toBool());
    // In editing mode, success pops back to the centre, which leaves one controller on the stack.
    ASSERT_TRUE(waitUntil([&] { return stack->viewControllers().size() == 1; })) << "editing mode goes back";

    using namespace mirvale::keys::doctor;
    const struct {
        const char* key;
        const char* value;
    } expected[] = {{kName, "赵六"}, {kLevel, "主任医师"}, {kSpecialize, "心内科"}, {kEducation, ""}, {kAchievement, ""}};
    const backend::ObjectPtr service = stored(), store = local();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(store, nullptr);
    for (const auto& e : expected) {
        // Each field is checked in all three places: the shared record, the service row and the
        // local store.
        SCOPED_TRACE(e.key);
        for (const backend::ObjectPtr& where : {record, service, store})
            EXPECT_EQ(where->objectForKey(key(e.key)), backend::Value(QString::fromUtf8(e.value)));
    }
    EXPECT_EQ(service->objectForKey(key(kDescription)), description) << "an untouched text goes out as it was";
    EXPECT_TRUE(service->objectForKey(key(kInHospital)).isUndefined());
    ASSERT_NE(service->objectForKey(key(kInDepartment)).toObject(), nullptr) << "the department stays";
}

TEST_F(PersonalInformation, FailedSubmitLeavesRecordAndStoreAsTheyWereAndKeepsWhatWasTyped) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    ASSERT_NE(record, nullptr);
    // The values before any edit; a refused save must leave the record exactly at these.
    const backend::Value nameBefore = record->objectForKey(key(mirvale::keys::doctor::kName));
    const backend::Value levelBefore = record->objectForKey(key(mirvale::keys::doctor::kLevel));
    const backend::Value hospitalBefore = record->objectForKey(key(mirvale::keys::doctor::kInHospital));
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    // Counts submitFinished emissions to check the refused press and the accepted one separately.
    QSignalSpy finished(editor, &RPersonalInfomationController::submitFinished);

    // Another hospital, a new name and title.
    editor->didSelectRowAtIndexPath(*editor->tableView(), IndexPath::forRow(1, 1));
    // The hospital list is expected on top after its row is tapped; the test waits for it to load
    // and then takes its second row.
    auto* list = qobject_cast<mirvale::RInfoSelectListController*>(stack->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() > 1; }));
    const QString hospital = list->rowText(1);
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath::forRow(1, 0));
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == editor; }));
    // Changes the name through its input screen, as a user would, rather than with
    // replaceSelectedData.
    editor->didSelectRowAtIndexPath(*editor->tableView(), IndexPath::forRow(1, 0));
    auto* input = qobject_cast<mirvale::RInputTextController*>(stack->topViewController());
    ASSERT_NE(input, nullptr);
    input->view();
    input->textField()->setText(QStringLiteral("王五"));
    input->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return stack->topViewController() == editor; }));
    // The title is set directly; together with the name and hospital, three fields are now
    // pending.
    editor->replaceSelectedData(QStringLiteral("住院医师"), IndexPath::forRow(2, 1));

    // The service refuses the save.
    auto refusing = std::make_shared<backend::AccessRuleTable>(*mirvale::RecordAccessRules::table());
    // Copies the installed rule table and replaces only the doctor class's save rule with one that
    // returns Forbidden. The refusal therefore happens on the service, not in the editor.
    refusing->classes[QStringLiteral("DoctorInformation")].save =
        [](const backend::RuleContext&, const backend::SaveOp&, const std::optional<backend::StoredRecord>&,
           const QString&) { return backend::Error::make(backend::Error::Forbidden); };
    // From here on, every save of that class through the service is refused, until install()
    // restores the normal rules.
    backend::AccessRules::setDefaultTable(refusing);
    editor->submitButton()->click();
    ASSERT_TRUE(windowShows(QStringLiteral("修改个人资料失败")));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    // A failed save keeps the editor open, so the user can retry.
    EXPECT_EQ(stack->topViewController(), editor) << "the screen stays";
    // The running flag is cleared on failure too, so the next press is not ignored.
    EXPECT_FALSE(editor->isRequestRunning());

    // The shared record (which the centre and the chat show) and the local
    // store are as before; the typed values are still on screen.
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kName)), nameBefore);
    // The shared record is unchanged, as is the local store read below, so the centre and other
    // screens still show the old values.
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kLevel)), levelBefore);
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kInHospital)), hospitalBefore);
    EXPECT_EQ(local()->objectForKey(key(mirvale::keys::doctor::kName)), nameBefore);
    // The typed name and the picked hospital stay in the editor's rows and in the cell's label.
    EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(1, 0)), QStringLiteral("王五"));
    EXPECT_EQ(editor->getDescriptionAtIndexPath(IndexPath::forRow(1, 1)), hospital);
    auto* nameCell = qobject_cast<mirvale::RPersonalInfomationCell*>(
        editor->tableView()->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
    ASSERT_NE(nameCell, nullptr);
    EXPECT_EQ(nameCell->contentLabel()->text(), QStringLiteral("王五"));

    // A second press, once the service takes it, saves what is on screen.
    mirvale::RecordAccessRules::install();
    time.advanceSeconds(1.1);
    // The second press sends what is on screen now, including the name that the failed attempt
    // kept.
    editor->submitButton()->click();
    ASSERT_TRUE(windowShows(QStringLiteral("修改个人资料成功")));
    // After success the shared record is updated in place.
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kName)).toString(), QStringLiteral("王五"));
    // The service now points at a hospital object, and that object's name is the row picked
    // earlier.
    const auto savedHospital = stored()->objectForKey(key(mirvale::keys::doctor::kInHospital)).toObject();
    ASSERT_NE(savedHospital, nullptr);
    EXPECT_EQ(savedHospital->objectForKey(QStringLiteral("name")).toString(), hospital);
    EXPECT_EQ(local()->objectForKey(key(mirvale::keys::doctor::kName)).toString(), QStringLiteral("王五"));
}

// The service ends the session (a reset on another phone) while a save is on
// its way: the app signs out to the sign-in screen with the service's line,
// and the save it cut short says nothing over it.
TEST_F(PersonalInformation, ASaveTheServicesSignOutCutShortSaysNothing) {
    // The test ends the session on the service during a save and expects a sign-out with no
    // failure caption over it.
    ASSERT_NE(signIn(kApprovedPhone), nullptr);
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    QSignalSpy finished(editor, &RPersonalInfomationController::submitFinished);
    // The client's session-ended callback is set to SignOut::sessionEnded, so the service ending
    // the session takes the app to sign-in.
    client()->setSessionEndedHandler(&mirvale::SignOut::sessionEnded);
    backend::Error error;
    // Opens the service engine directly on the shared data directory, so the session can be ended
    // outside the client.
    const auto service = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
    ASSERT_TRUE(service);
    // The client's own token is ended on the service; the client is not told, and its next request
    // meets the ended session.
    ASSERT_FALSE(service->logOut(client()->sessionToken()));

    editor->submitButton()->click();
    // The cut-short save still emits one finished signal, with false.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(editor->isRequestRunning());
    // The sign-out handler moved the app navigator to the login state.
    EXPECT_EQ(navigator().state(), mirvale::VARQAppNavigator::State::Login);
    // Drains pending events first, so any late failure caption would already be on screen when the
    // HUD text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(hudText(window.get()), QString()) << "no 修改个人资料失败";
    // Clears the handler so later tests on the same client are not signed out.
    client()->setSessionEndedHandler({});
}

// Pushes the editor in completion mode for the pending doctor and checks its header, that there is
// no way back, and where a submit leads.
TEST_F(PersonalInformation, CompletionModeHasItsHeaderNoWayBackAndLeadsToTheApprovalStatus) {
    signIn(kPendingPhone);
    // Completion mode: the editor is pushed directly with both flags set.
    auto* editor = showEditor(true);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->showTableHeader());
    EXPECT_TRUE(editor->canNotGoBack());
    // canNotGoBack shows up as a hidden back button on the navigation item.
    EXPECT_TRUE(editor->navigationItem()->hidesBackButton());
    QWidget* header = editor->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), RPersonalInfomationController::kHeaderHeight);
    QStringList lines;
    // Collects the texts of every label found under the header view.
    for (auto* label : header->findChildren<ui::Label*>()) lines << label->text();
    EXPECT_EQ(lines, (QStringList{"恭喜您，注册成功！", "请您继续完善信息", "您的信息越完善，越会吸引更多会员问诊"}));
    // A non-empty return is taken to mean the screenshot was written.
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_personal_information_completion").isEmpty());

    // Submits with no edits; in completion mode a successful save leads on to the status screen
    // instead of going back.
    editor->submitButton()->click();
    ASSERT_TRUE(windowShows(QStringLiteral("修改个人资料成功")));
    // The test waits until the status controller is on top of the stack.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController()); }));
    auto* status = qobject_cast<mirvale::RCheckStatusController*>(stack->topViewController());
    // No status value yet; textsForStatus maps that empty case to the headline checked below.
    EXPECT_FALSE(status->status().has_value());
    EXPECT_TRUE(status->canNotGoBack());
    EXPECT_EQ(mirvale::RCheckStatusController::textsForStatus(status->status()).headline,
              QStringLiteral("申请提交成功"));
    // The caption, still showing, leaves the status screen's texts and button readable.
    auto* hud = hudOn(window.get());
    // The success caption is still up when the status screen appears, and its box is checked
    // against the screen's parts.
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->detailsLabelText(), QStringLiteral("修改个人资料成功"));
    // The HUD box is mapped into window coordinates, so it can be compared with each part's
    // rectangle, also mapped to the window.
    const QRect box(hud->mapTo(window.get(), hud->boxRect().topLeft()), hud->boxRect().size());
    // Loading the status view first gives its empty view's labels and button their places.
    status->view();
    for (QWidget* part : QList<QWidget*>{status->emptyView()->hintLabel1(), status->emptyView()->hintLabel2(),
                                         status->emptyView()->hintButton()}) {
        // Each part's rectangle is taken in window coordinates; its accessible name identifies it
        // in a failure message.
        const QRect shown(part->mapTo(window.get(), QPoint(0, 0)), part->size());
        EXPECT_FALSE(box.intersects(shown)) << qPrintable(part->accessibleName());
    }
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_profile_saved_over_status").isEmpty());
}

// For each case, prepare() must turn the photo upright by its orientation tag, fit it to width 200
// and encode it as PNG.
TEST_F(PersonalInformation, HeadImageIsTurnedUprightFittedToWidth200AndEncodedAsPng) {
    // Expected sizes keep the width at 200 and scale the height, rounding. For 400 x 300 upright:
    // 200 x 150. With tag 6 or 8 the bitmap turns to 300 x 400, so 200 x 266.67, giving 267. A
    // square 100 x 100 is enlarged to 200 x 200.
    struct Case {
        const char* name;
        // Width and height of the bitmap as stored, before the orientation tag is applied.
        QSize stored;
        quint16 tag;  // EXIF orientation
        QSize expected;
        // Where the stored bitmap's red top-left quarter ends up.
        bool redLeft, redTop;
    } cases[] = {
        {"upright 400 x 300", {400, 300}, 1, {200, 150}, true, true},
        {"portrait photo turned a quarter", {400, 300}, 6, {200, 267}, false, true},
        {"upside down", {400, 300}, 3, {200, 150}, false, false},
        {"mirrored", {400, 300}, 2, {200, 150}, false, true},
        {"small and square: enlarged", {100, 100}, 1, {200, 200}, true, true},
        {"twelve megapixels", {4000, 3000}, 8, {200, 267}, true, false},
    };
    // Corners per case: tag 6 (quarter clockwise) moves the red top-left to the top right; tag 3
    // moves it to the bottom right; tag 2 (mirror) moves it to the top right; tag 8 (quarter
    // anticlockwise) moves it to the bottom left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = photo(QString::fromUtf8(c.name) + ".jpg", c.stored, c.tag);
        // A null QImage with a path makes prepare() read the file itself, tag included.
        const auto prepared = HeadImageUpload::prepare({QImage(), path}, HeadImageUpload::Shape::UprightFitted);
        ASSERT_FALSE(prepared.png.isEmpty());
        // These are the eight-byte signature every PNG file starts with.
        EXPECT_TRUE(prepared.png.startsWith("\x89PNG\r\n\x1a\n"));
        QBuffer buffer;
        buffer.setData(prepared.png);
        // The reader is told the format is PNG, so a payload in any other format fails to decode
        // instead of being taken as another format.
        QImageReader reader(&buffer, "png");
        const QImage decoded = reader.read();
        EXPECT_EQ(decoded.size(), c.expected);
        const int w = decoded.width(), h = decoded.height();
        // Samples at one eighth and seven eighths of each side, well inside each quarter and away
        // from the blurred edges. For 200 x 267 the samples are (25, 33), (175, 33) and (25, 233).
        const QColor topLeft = decoded.pixelColor(w / 8, h / 8), topRight = decoded.pixelColor(w * 7 / 8, h / 8),
                     bottomLeft = decoded.pixelColor(w / 8, h * 7 / 8);
        // Picks the corner that the case's redLeft and redTop flags say should be red; the last
        // branch reads the bottom-right corner.
        const QColor expectedRed = c.redTop ? (c.redLeft ? topLeft : topRight)
                                            : (c.redLeft ? bottomLeft : decoded.pixelColor(w * 7 / 8, h * 7 / 8));
        EXPECT_TRUE(reddish(expectedRed)) << qPrintable(expectedRed.name());
        // Exactly one of the four corners may be red, which catches a wrong turn that happens to
        // leave some red in the expected corner too.
        int reds = 0;
        for (const QColor& corner : {topLeft, topRight, bottomLeft, decoded.pixelColor(w * 7 / 8, h * 7 / 8)})
            reds += reddish(corner) ? 1 : 0;
        EXPECT_EQ(reds, 1) << "one quarter is red";
    }

    // As taken (the personal centre's own path): the bitmap unchanged.
    const QString tagged = photo("as-taken.jpg", {400, 300}, 6);
    // AsTaken ignores the tag and the width limit and keeps the stored 400 x 300.
    const auto asTaken = HeadImageUpload::prepare({QImage(), tagged}, HeadImageUpload::Shape::AsTaken);
    EXPECT_EQ(asTaken.image.size(), QSize(400, 300));
    // Not an image: nothing to upload.
    EXPECT_TRUE(HeadImageUpload::prepare({QImage(), photos.path() + "/missing.jpg"}, HeadImageUpload::Shape::UprightFitted)
                    .png.isEmpty());
}

// A photo picked in the editor must be uploaded and saved on the spot, independent of submit,
// under the name userheadimage.png.
TEST_F(PersonalInformation, NewHeadImageIsSavedAtOnceAsUserheadimagePng) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    // Watches the head image signal, not submitFinished.
    QSignalSpy finished(editor, &RPersonalInfomationController::headImageFinished);
    // The old file's URL, kept to show that a new file was stored.
    const auto before = record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile();
    ASSERT_NE(before, nullptr);

    // Calls the picker's result handler directly with a photo tagged 6, skipping the action sheet.
    editor->imagePickerController(nullptr, {QImage(), photo("portrait.jpg", {400, 300},
                                                                6)});
    // Read right after the call with no waiting: the uploading caption is already showing.
    EXPECT_EQ(hudText(window.get()), QStringLiteral("头像上传中..."));
    ASSERT_TRUE(windowShows(QStringLiteral("头像上传成功")));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().first().toBool());

    const auto file = record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile();
    ASSERT_NE(file, nullptr);
    // A new file, not the old one overwritten.
    EXPECT_NE(file->url(), before->url());
    EXPECT_EQ(file->name(), QStringLiteral("userheadimage.png"));
    EXPECT_EQ(file->mimeType(), QStringLiteral("image/png"));
    // The stored file reads back as 200 x 267: the portrait photo turned upright and fitted, as in
    // the prepare() cases.
    EXPECT_EQ(QImage(QUrl(file->url()).toLocalFile()).size(), QSize(200, 267));
    // The service and the local store both point at the same new file.
    const auto service = stored()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->url(), file->url());
    EXPECT_EQ(local()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), file->url());
    // The head cell now shows the uploaded bitmap.
    auto* head = qobject_cast<mirvale::RPersonalInfomationCell*>(editor->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->portraitImageView()->image().size(), QSize(200, 267));
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_personal_information").isEmpty());

    // Leaving without submitting keeps it: it was saved on its own.
    stack->popViewController(false);
    // Popping the editor without a submit leaves the saved image in place on the service.
    EXPECT_EQ(stored()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), file->url());
}

// A refused head-image save and a picked file that is no image must both leave the record, the
// store and the editor's row unchanged.
TEST_F(PersonalInformation, FailedHeadImageSaveLeavesTheRecordAndTheStoreAsTheyWere) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    QSignalSpy finished(editor, &RPersonalInfomationController::headImageFinished);
    // The URL before the attempt; every check below compares against it.
    const QString before = record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url();

    // The same refusal as in the failed-submit test: only the doctor class's save is made to
    // return Forbidden.
    auto refusing = std::make_shared<backend::AccessRuleTable>(*mirvale::RecordAccessRules::table());
    refusing->classes[QStringLiteral("DoctorInformation")].save =
        [](const backend::RuleContext&, const backend::SaveOp&, const std::optional<backend::StoredRecord>&,
           const QString&) { return backend::Error::make(backend::Error::Forbidden); };
    backend::AccessRules::setDefaultTable(refusing);
    // No orientation argument, so the default tag of 1 (upright) is used.
    editor->imagePickerController(nullptr, {QImage(), photo("refused.jpg", {400, 300})});
    ASSERT_TRUE(windowShows(QStringLiteral("头像上传失败")));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    // The shared record, the local store and the editor's own row value all keep the old URL.
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), before);
    EXPECT_EQ(local()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), before);
    EXPECT_EQ(editor->valueAtIndexPath({0, 0}).toFile()->url(), before);
    // The running flag is cleared after the failure, so a later pick can upload.
    EXPECT_FALSE(editor->isRequestRunning());

    // A file that is no image is no upload either.
    mirvale::RecordAccessRules::install();
    // With the normal rules back, any failure now comes from the missing file alone.
    editor->imagePickerController(nullptr, {QImage(), photos.path() + "/missing.jpg"});
    // Even with nothing to upload, the head image signal is emitted a second time and the failure
    // caption is shown.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(hudText(window.get()), QStringLiteral("头像上传失败"));
    EXPECT_EQ(record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), before);
}

// Checks the action sheet that the head row opens: its buttons, cancel, picking from the album,
// and the camera alert on a machine without a camera.
TEST_F(PersonalInformation, HeadImageSheetOffersCameraAndAlbumWithTheCameraRules) {
    signIn(kApprovedPhone);
    auto* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    using Picker = ui::ImagePickerController;
    // Read once; the camera branch at the end runs only on a machine without a camera.
    const bool hasCamera = Picker::isSourceTypeAvailable(Picker::SourceType::Camera);
    // Taps the head row and returns the sheet the editor keeps, which is null if none was
    // presented.
    const auto openSheet = [&] {
        editor->didSelectRowAtIndexPath(*editor->tableView(), {0, 0});
        QCoreApplication::processEvents();
        return editor->cameraActionSheet();
    };
    // Counts only the no-camera alert with its single confirm action, skipping any that are
    // already dismissing, so a closing alert is not counted twice.
    const auto cameraAlerts = [] {
        QList<ui::AlertController*> found;
        for (auto* alert : ui::AlertController::presentedAlerts())
            if (alert->title() == QStringLiteral("无法使用相机") && alert->actions().size() == 1 &&
                alert->actions().first().title == QStringLiteral("确定") && !alert->isDismissing())
                found << alert;
        return found;
    };
    // Returns the first visible file dialog under the window; the album picker is expected to show
    // as one.
    const auto openDialog = [&]() -> QFileDialog* {
        for (auto* found : window->findChildren<QFileDialog*>())
            if (found->isVisible()) return found;
        return nullptr;
    };

    ui::AlertController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    QStringList titles;
    for (const auto& action : sheet->actions()) titles << action.title;
    // The order of the titles must match the three index getters checked below.
    EXPECT_EQ(titles, (QStringList{"拍照", "从相册选取", "取消"}));
    EXPECT_EQ(editor->cameraButtonIndex(), 0);
    EXPECT_EQ(editor->photoAlbumButtonIndex(), 1);
    EXPECT_EQ(editor->cancelButtonIndex(), 2);

    // Cancel: nothing more.
    sheet->tapAction(editor->cancelButtonIndex());
    // After cancel no alert remains and no picker opened.
    ASSERT_TRUE(waitUntil([&] { return ui::AlertController::presentedAlerts().isEmpty(); }));
    EXPECT_EQ(openDialog(), nullptr);

    // The album opens its picker without a word about the camera: a machine
    // without one has refused nothing. A cancelled pick changes nothing, a
    // chosen photo is uploaded, and no alert is left over the editor.
    sheet = openSheet();
    // Second opening: the album picker is rejected, which must close everything and change
    // nothing.
    ASSERT_NE(sheet, nullptr);
    sheet->tapAction(editor->photoAlbumButtonIndex());
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    // Picking from the album never raises the camera alert, even on a machine without a camera.
    EXPECT_TRUE(cameraAlerts().isEmpty());
    openDialog()->reject();
    // Waits for both the sheet and the dialog to be gone before the sheet is opened again.
    ASSERT_TRUE(waitUntil([&] { return ui::AlertController::presentedAlerts().isEmpty() && !openDialog(); }));
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->tapAction(editor->photoAlbumButtonIndex());
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    // A 300 x 300 photo is written into the temporary folder and selected in the dialog.
    openDialog()->selectFile(photo("album.jpg", {300, 300}));
    // Accepting the dialog hands the file to the editor, which uploads it like a direct pick.
    static_cast<QDialog*>(openDialog())->accept();
    ASSERT_TRUE(windowShows(QStringLiteral("头像上传成功")));
    QCoreApplication::processEvents();
    // After the upload no alert and no dialog remain over the editor.
    EXPECT_TRUE(ui::AlertController::presentedAlerts().isEmpty());
    EXPECT_EQ(openDialog(), nullptr);

    // Only a machine without a camera reaches this check; with a camera, a real capture screen
    // would open instead.
    if (!hasCamera) {
        // No camera at all: choosing it shows the alert and opens nothing.
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->tapAction(editor->cameraButtonIndex());
        // Exactly one no-camera alert appears, and no picker dialog opens.
        ASSERT_TRUE(waitUntil([&] { return cameraAlerts().size() == 1; }));
        EXPECT_EQ(openDialog(), nullptr);
    }
}

// The personal centre's own upload keeps the photo as taken and saves it to the service, but
// leaves the local store as it was.
TEST_F(PersonalInformation, PersonalCentreUploadsThePhotoAsTakenWithoutWritingTheStore) {
    const backend::ObjectPtr record = signIn(kApprovedPhone);
    // The centre is built without showEditor, on a stack of its own.
    auto* centre = new mirvale::RPersonalCenterController;
    window->setRootViewController(new mirvale::VARQNavigationController(centre));
    centre->view();
    QCoreApplication::processEvents();
    QSignalSpy finished(centre, &mirvale::RPersonalCenterController::headImageFinished);
    // The local store's URL before the upload; it must still be there at the end.
    const QString storedBefore = local()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url();

    // The centre's edit action opens its own three-button sheet, which is then cancelled.
    centre->editHeadImageAction();
    QCoreApplication::processEvents();
    ASSERT_NE(centre->cameraActionSheet(), nullptr);
    EXPECT_EQ(centre->cameraActionSheet()->actions().size(), 3);
    centre->cameraActionSheet()->tapAction(centre->cancelButtonIndex());

    // A 640 x 480 photo with no tag goes straight to the centre's picker handler.
    centre->imagePickerController(nullptr, {QImage(), photo("centre.jpg", {640, 480})});
    ASSERT_TRUE(windowShows(QStringLiteral("头像上传成功")));
    ASSERT_EQ(finished.size(), 1);
    const auto file = record->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name(), QStringLiteral("userheadimage.png"));
    // AsTaken keeps the full 640 x 480 instead of fitting the width to 200.
    EXPECT_EQ(QImage(QUrl(file->url()).toLocalFile()).size(), QSize(640, 480));
    EXPECT_EQ(stored()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), file->url());
    // The service and the shared record have the new file, while the local store keeps the URL
    // from before.
    EXPECT_EQ(local()->objectForKey(key(mirvale::keys::doctor::kHeadImage)).toFile()->url(), storedBefore);
}
