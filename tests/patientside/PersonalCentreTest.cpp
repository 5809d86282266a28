// The patient personal centre: its rows, the head row's membership texts, a
// sign-in first when nobody is signed in, and the avatar change against the
// embedded service.
#include <QSignalSpy>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "account/VARQLoginViewController.h"
#include "account/VARQSettingViewController.h"
#include "backend/File.h"
#include "chat/VARQNotificationViewController.h"
#include "patients/PatientSideFixture.h"
#include "patients/RMyFamilyListController.h"
#include "patients/VARQNBasicHealthInformationViewController.h"
#include "patientside/VARQPainterMessageViewController.h"
#include "patientside/VARQPersonalCenterMySubscribeViewController.h"
#include "patientside/VARQPersonalCenterViewController.h"
#include "ui/Image.h"
#include "widgets/VARQPersonalCenterCells.h"

namespace keys = mirvale::keys;
using mirvale::VARQPersonalCenterViewController;
using patientsidetest::PatientSideFixture;
using testsupport::waitUntil;

namespace {

// Fixture with no members of its own: the tests use PatientSideFixture's helpers (update,
// signInWithRecord, show, rowText, hudText, myRecord, stored), its `me` record, its `window` and
// its `time`.
class PersonalCentreTest : public PatientSideFixture {};

}  // namespace

// membershipText gives a label of its own only to the exact values "VIP1", "VIP2" and "VIP3".
// Everything else falls back to the non-member text: an empty string, a lower-case spelling, an
// unknown level, a missing key, a number, and a null record.
TEST_F(PersonalCentreTest, MembershipTextsByType) {
    // Each pair is the value stored under the patient type key and the label expected back.
    // backend::Value() marks the case where the key is never set at all.
    const std::pair<backend::Value, const char*> cases[] = {
        {QStringLiteral("VIP1"), "个人会员"}, {QStringLiteral("VIP2"), "个人至尊会员"}, {QStringLiteral("VIP3"), "家庭会员"},
        {QStringLiteral(""), "非会员"},       {QStringLiteral("vip1"), "非会员"},      {QStringLiteral("VIP4"), "非会员"},
        {backend::Value(), "非会员"},         {qint64(1), "非会员"}};
    for (const auto& [type, text] : cases) {
        auto record = backend::Object::objectWithClassName(keys::doctor::kClass);
        // An undefined value is skipped, so the record truly lacks the key. This keeps the "no
        // value" case apart from the empty-string case.
        if (!type.isUndefined()) record->setObject(type, keys::patient::kType);
        // Streaming the expected text names the failing case in the test output.
        EXPECT_EQ(VARQPersonalCenterViewController::membershipText(record), QString::fromUtf8(text)) << text;
    }
    EXPECT_EQ(VARQPersonalCenterViewController::membershipText(nullptr), "非会员");
}

TEST_F(PersonalCentreTest, TheRowsOpenTheirScreens) {
    // The stored record gets "VIP2" before sign-in, because the head row is built from the
    // signed-in user's record.
    update(keys::doctor::kClass, me.recordId, {{keys::patient::kType, "VIP2"}});
    signInWithRecord(me);
    auto* centre = new VARQPersonalCenterViewController;
    auto* stack = show(centre);
    ui::TableView* table = centre->tableView();
    // Section 0 is the head row, section 1 holds the five feature rows and section 2 holds
    // settings. IndexPath::forRow takes (row, section).
    ASSERT_EQ(table->numberOfSections(), 3);
    // The head row joins the user's name and the membership text with a single space.
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(0, 0)), "王医生 个人至尊会员");
    // titles and imgs are parallel lists: row i of section 1 shows titles[i] with imgs[i]. Their
    // order matches the screens checked by the taps below.
    EXPECT_EQ(centre->titles(), (QStringList{"我的预约", "就诊信息", "我的家庭成员", "基础健康信息", "我的消息"}));
    EXPECT_EQ(centre->imgs(), (QStringList{"mySubscribe", "information", "myFamily", "baseHealthInforMation", "myMessage"}));
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(0, 2)), "设置");
    // Every icon name must resolve to a bundled image asset, or that row would show no icon.
    for (const QString& image : centre->imgs()) EXPECT_TRUE(ui::Image::hasAsset(image)) << image.toStdString();
    // The head row is 86 high and an ordinary row is 59. Section headers are 15 (section 1) and 20
    // (section 2).
    EXPECT_EQ(centre->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), 86);
    EXPECT_EQ(centre->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 1)), 59);
    EXPECT_EQ(centre->heightForHeaderInSection(*table, 1), 15);
    EXPECT_EQ(centre->heightForHeaderInSection(*table, 2), 20);

    // Taps a row, checks the type of the screen now on top, then pops back so the next tap starts
    // from the centre. The null pointer argument only carries the expected type.
    const auto opens = [&](ui::IndexPath path, auto* expected) {
        using Screen = std::remove_pointer_t<decltype(expected)>;
        centre->didSelectRowAtIndexPath(*table, path);
        const bool right = qobject_cast<Screen*>(stack->topViewController()) != nullptr;
        // Pops only when something was pushed; a tap that pushed nothing leaves the centre on top,
        // and the type check has already failed.
        if (stack->topViewController() != centre) stack->popToViewController(centre, false);
        return right;
    };
    EXPECT_TRUE(opens(ui::IndexPath::forRow(0, 1), static_cast<mirvale::VARQPersonalCenterMySubscribeViewController*>(nullptr)));
    EXPECT_TRUE(opens(ui::IndexPath::forRow(1, 1), static_cast<mirvale::VARQPainterMessageViewController*>(nullptr)));
    EXPECT_TRUE(opens(ui::IndexPath::forRow(2, 1), static_cast<mirvale::RMyFamilyListController*>(nullptr)));
    EXPECT_TRUE(opens(ui::IndexPath::forRow(3, 1), static_cast<mirvale::VARQNBasicHealthInformationViewController*>(nullptr)));
    EXPECT_TRUE(opens(ui::IndexPath::forRow(4, 1), static_cast<mirvale::VARQNotificationViewController*>(nullptr)));
    EXPECT_TRUE(opens(ui::IndexPath::forRow(0, 2), static_cast<mirvale::VARQSettingViewController*>(nullptr)));
    // The comma operator selects the family row first and then reads the new top controller.
    auto* list = qobject_cast<mirvale::RMyFamilyListController*>(
        (centre->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(2, 1)), stack->topViewController()));
    ASSERT_NE(list, nullptr);
    // Opened from the centre, the family list is not in its selection mode.
    EXPECT_FALSE(list->selectState());
}

TEST_F(PersonalCentreTest, NobodySignedInSeesNotSignedInAndEveryTapAsksForASignIn) {
    // logOut clears the backend user and resetContext clears the app context's cached user, so the
    // centre sees nobody.
    backend::Client::defaultClient()->logOut();
    resetContext();
    auto* centre = new VARQPersonalCenterViewController;
    auto* stack = show(centre);
    ui::TableView* table = centre->tableView();
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(0, 0)), "未登录 非会员");
    // Tapping settings while signed out pushes nothing. The centre stays on top and a sign-in is
    // presented over it instead.
    centre->didSelectRowAtIndexPath(*table, ui::IndexPath::forRow(0, 2));
    EXPECT_EQ(stack->topViewController(), centre);
    // The sign-in is presented asynchronously, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return stack->presentedViewController() != nullptr; }));

    // The sign-in shows over the centre, which stays the window's; after it
    // the centre goes on with the user signed in.
    EXPECT_EQ(window->rootViewController(), stack);
    auto* signInStack = qobject_cast<ui::NavigationController*>(stack->presentedViewController());
    ASSERT_NE(signInStack, nullptr);
    auto* signIn = qobject_cast<mirvale::VARQLoginViewController*>(signInStack->topViewController());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->window(), window.get());
    signIn->userNameTextField()->setText(me.phone);
    signIn->passwordTextField()->setText(QStringLiteral("secret1"));
    signIn->loginButton()->click();
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    // The context gains user information only once the sign-in request completes.
    ASSERT_TRUE(waitUntil([&] { return context.currentUserInformation() != nullptr; }));
    EXPECT_EQ(window->rootViewController(), stack);
    // The fixture clock moves on 1.5 s so the confirmation finishes and the sign-in dismisses
    // itself.
    time.advanceSeconds(1.5);  // the confirmation is read
    ASSERT_TRUE(waitUntil([&] { return !stack->presentedViewController(); }));
    EXPECT_EQ(window->rootViewController(), stack);
    EXPECT_EQ(stack->topViewController(), centre);
    // The head row is refreshed after the dismissal. The record here has no type set, so the label
    // is the non-member text.
    EXPECT_EQ(rowText(table, ui::IndexPath::forRow(0, 0)), "王医生 非会员");
}

TEST_F(PersonalCentreTest, ThePickedAvatarIsUploadedUprightAndARefusedSaveChangesNothing) {
    // A photo stored sideways with a tag that says to turn it a quarter clockwise.
    QTemporaryDir dir;
    const QString path = dir.filePath("sideways.jpg");
    {
        // A 40×20 image is used because a quarter turn gives 20×40, so a rotated upload can be
        // told apart from an unrotated one.
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(wide.save(&buffer, "JPG"));
        // An Exif block right after the start marker: orientation 6, "turn a quarter clockwise".
        const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00,
                                      0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00,
                                      0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        // Inserting at offset 2 puts the block right after the two-byte start marker, ahead of the
        // segments Qt wrote.
        jpeg.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
        // The QFile closes at the end of this scope, so the bytes are on disk before the image is
        // loaded.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
    }
    ui::ImageOrientation orientation = ui::ImageOrientation::Up;
    // Image::load reports the tag's orientation but returns the pixels as stored (still 40×20).
    // Turning the image upright is therefore left to the upload.
    const QImage loaded = ui::Image::load(path, &orientation);
    ASSERT_NE(orientation, ui::ImageOrientation::Up);  // the tag made it to the file
    ASSERT_EQ(loaded.size(), QSize(40, 20));
    auto* centre = new VARQPersonalCenterViewController;
    show(centre);
    // headImageSaved's first argument is whether the save succeeded.
    QSignalSpy saved(centre, &VARQPersonalCenterViewController::headImageSaved);
    // The picked image is passed together with its source path.
    centre->imagePickerDidFinishPicking({loaded, path});
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    ASSERT_TRUE(saved.first().first().toBool());
    EXPECT_EQ(hudText(window.get()), "头像上传成功");
    const backend::FilePtr file = myRecord()->objectForKey(keys::patient::kHeadImage).toFile();
    ASSERT_TRUE(file);
    // The stored file name does not depend on the source file's name or format.
    EXPECT_EQ(file->name(), "userheadimage.png");
    EXPECT_TRUE(stored(keys::doctor::kClass, me.recordId).contains(keys::patient::kHeadImage));
    // What was stored stands upright: turned a quarter, as the tag said.
    const QImage uploaded(QUrl(file->url()).toLocalFile());
    // 20×40 shows the quarter turn was applied before upload.
    EXPECT_EQ(uploaded.size(), QSize(20, 40));

    // Signed out meanwhile: nothing is stored and the record keeps its avatar.
    backend::Client::defaultClient()->logOut();
    // The second pick has no path; with nobody signed in the save is refused.
    centre->imagePickerDidFinishPicking({QImage(10, 10, QImage::Format_RGB32), QString()});
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_FALSE(saved.last().first().toBool());
    EXPECT_EQ(hudText(window.get()), "头像上传失败");
    // The record still holds the same file object as after the first upload.
    EXPECT_EQ(myRecord()->objectForKey(keys::patient::kHeadImage).toFile(), file);
    // The request flag is cleared after a failure, so later picks are not blocked.
    EXPECT_FALSE(centre->isRequestRunning());
}
