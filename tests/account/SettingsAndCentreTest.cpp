// Settings (clearing the image cache, signing out in its order) and the
// personal centre, against the embedded service.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RCheckStatusController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQLoginViewController.h"
#include "account/VARQSettingTableViewCell.h"
#include "account/VARQSettingViewController.h"
#include "backend/File.h"
#include "chat/VARQMessageManager.h"
#include "records/RecordKeys.h"
#include "shell/RDataBaseAgent.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQAlertController.h"
#include "support/Screenshot.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "widgets/VARQPersonalCenterCells.h"

using namespace accounttest;
using mirvale::RPersonalCenterController;
using mirvale::VARQAlertController;
using mirvale::VARQSettingViewController;
using State = mirvale::VARQAppNavigator::State;

namespace {

// Two distinct addresses let the sign-out test tell whether the stored start address was rewritten
// from the record's head image or left as seeded.
constexpr char kHeadImageUrl[] = "http://files.invalid/userheadimage.png";
constexpr char kEarlierUrl[] = "http://files.invalid/earlier.png";

// A chat set-up that notes, at the moment the chat is signed out, what the
// earlier steps have done and the later ones not yet.
class OrderChat : public RecordingChat {
public:
    // Snapshot taken at the moment the chat signs out. It is shared with the test, so it outlives
    // the chat object handed to setSharedInstance.
    struct Seen {
        bool called = false;
        QString storedUrl;
        bool backendSignedIn = false;
        bool contextHasRecord = false;
    };
    OrderChat(std::shared_ptr<Log> log, std::shared_ptr<Seen> seen) : RecordingChat(std::move(log)), seen_(std::move(seen)) {}
    // Calls RecordingChat first so the shared log still records the call. It then notes the stored
    // start address, whether the backend still has a user and whether the context still holds a
    // record. These three show which sign-out steps ran before the chat's.
    void invokeThisMethodBeforeLogoutSuccess(Success success, Failure failed) override {
        RecordingChat::invokeThisMethodBeforeLogoutSuccess(success, failed);
        seen_->called = true;
        seen_->storedUrl = ui::Preferences::standard().stringForKey(QStringLiteral("kAppLoginStatusForStartUrl"));
        seen_->backendSignedIn = backend::Client::defaultClient()->currentUser() != nullptr;
        seen_->contextHasRecord = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation() != nullptr;
    }

private:
    std::shared_ptr<Seen> seen_;
};

// Helpers shared by the tests below: signing in with a locally built doctor record, showing the
// settings screen, and reading the alert a screen presents.
class SettingsAndCentre : public AccountFixture {
protected:
    // Signs `phone` in at the service and gives the context a record for it
    // (with or without a head image), which the local store then holds.
    backend::ObjectPtr signInWithRecord(const char* phone, bool withHeadImage) {
        backend::ObjectPtr user;
        bool done = false;
        // Signs in with the demo password; the callback only fills user and done, and the error is
        // ignored, so a refused sign-in shows up as the null check below.
        client()->logInWithUsername(QString::fromUtf8(phone), QString::fromUtf8(kDemoPassword),
                                    [&](const backend::ObjectPtr& u, const backend::Error&) {
                                        user = u;
                                        done = true;
                                    });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        EXPECT_NE(user, nullptr);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(user);
        // The doctor record is built locally, not fetched. Only with withHeadImage does it carry a
        // file whose address is kHeadImageUrl.
        auto record = backend::Object::objectWithClassName(QString::fromUtf8(mirvale::keys::doctor::kClass));
        record->setObject(QStringLiteral("张明"), QString::fromUtf8(mirvale::keys::doctor::kName));
        if (withHeadImage)
            record->setObject(backend::File::fileWithId(QStringLiteral("f1"), QStringLiteral("userheadimage.png"),
                                                        QString::fromUtf8(kHeadImageUrl)),
                              QString::fromUtf8(mirvale::keys::doctor::kHeadImage));
        context.setCurrentUserInformation(record);
        return user;
    }

    // Makes a settings screen the root of a fresh navigation stack on the window. It then loads
    // the view and runs pending events so the table is ready for taps.
    VARQSettingViewController* showSettings() {
        auto* settings = new VARQSettingViewController;
        window->setRootViewController(new mirvale::VARQNavigationController(settings));
        settings->view();
        QCoreApplication::processEvents();
        return settings;
    }

    // Gives null when nothing is presented or when the presented screen is not a
    // VARQAlertController.
    static VARQAlertController* alertOn(mirvale::VARQBaseViewController* screen) {
        return qobject_cast<VARQAlertController*>(screen->presentedViewController());
    }

    // Collects the alert's button titles in item order, so button index n is titles[n].
    static QStringList itemTitles(const VARQAlertController* alert) {
        QStringList titles;
        for (const auto& item : alert->itemsArray()) titles << item.title;
        return titles;
    }

    static QString stored(const char* key) { return ui::Preferences::standard().stringForKey(QString::fromUtf8(key)); }
};

}  // namespace

TEST_F(SettingsAndCentre, SignOutRunsItsStepsInOrderAndKeepsTheStoredRow) {
    struct Case {
        const char* name;
        bool withHeadImage;
        const char* urlAfter;
    } cases[] = {
        {"with head image", true, kHeadImageUrl},
        {"without head image: the earlier address stays", false, kEarlierUrl},
    };
    // SetUp and TearDown are called per case on top of the ones gtest runs around the test body,
    // so each case starts from a fresh fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto seen = std::make_shared<OrderChat::Seen>();
        // The OrderChat shares the fixture's chat log, so the log and the snapshot see the same
        // sign-out.
        mirvale::ChatServiceSetup::setSharedInstance(std::make_unique<OrderChat>(chat, seen));
        auto& prefs = ui::Preferences::standard();
        // Seeds the stored phone and an earlier address. Without a head image, the case expects
        // that earlier address to survive sign-out.
        prefs.setString(QStringLiteral("kAppLoginStatusForStart"), QString::fromUtf8(kApprovedPhone));
        prefs.setString(QStringLiteral("kAppLoginStatusForStartUrl"), QString::fromUtf8(kEarlierUrl));
        const backend::ObjectPtr user = signInWithRecord(kApprovedPhone, c.withHeadImage);
        ASSERT_NE(user, nullptr);
        auto& context = mirvale::VARQAPPContext::sharedAppContext();

        // A consultation screen of this session listens to the consultation client.
        mirvale::VARQMessageManagerDelegate consultationScreen;
        auto* consultations = mirvale::VARQMessageManager::sharedManager();
        consultations->setDelegate(&consultationScreen);

        auto* settings = showSettings();
        // Index path {0, 1} is the row that opens the sign-out confirmation; the next test uses
        // {0, 0} for clearing the cache.
        settings->didSelectRowAtIndexPath(*settings->tableView(), {0, 1});
        auto* alert = alertOn(settings);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->content(), QStringLiteral("确定退出登录？"));
        EXPECT_EQ(itemTitles(alert), (QStringList{"退出", "取消"}));
        // Button 1 is the second item, the cancel title. Nothing may be signed out, and the
        // consultation delegate must stay in place.
        alert->buttonAction(1);
        ASSERT_TRUE(waitUntil([&] { return settings->presentedViewController() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(seen->called) << "取消 signs nobody out";
        EXPECT_NE(client()->currentUser(), nullptr);
        EXPECT_EQ(consultations->delegate(), &consultationScreen);

        bool loginOpened = false;
        // Connected before confirming, with settings as context, so a Login state reached any time
        // later is caught. The OR keeps the flag set once it has been seen.
        QObject::connect(&navigator(), &mirvale::VARQAppNavigator::stateChanged, settings,
                         [&](State state) { loginOpened = loginOpened || state == State::Login; });
        settings->didSelectRowAtIndexPath(*settings->tableView(), {0, 1});
        alert = alertOn(settings);
        ASSERT_NE(alert, nullptr);
        // Button 0 confirms. The caption appearing marks the end of the sign-out steps the
        // snapshot and the checks below cover.
        alert->buttonAction(0);
        ASSERT_TRUE(waitUntil([&] { return hudText(settings->view()) == QStringLiteral("已退出登录"); }));

        ASSERT_TRUE(seen->called);
        EXPECT_EQ(seen->storedUrl, QString::fromUtf8(c.urlAfter)) << "the address is stored before the chat signs out";
        EXPECT_TRUE(seen->backendSignedIn) << "the chat signs out before the backend";
        EXPECT_TRUE(seen->contextHasRecord) << "the chat signs out before the context forgets";
        EXPECT_EQ(consultations->delegate(), nullptr) << "the consultation client is closed for this user";
        EXPECT_EQ(client()->currentUser(), nullptr);
        EXPECT_EQ(context.currentUserInformation(), nullptr);
        EXPECT_EQ(context.currentUser(), nullptr);
        EXPECT_TRUE(mirvale::RDataBaseAgent::shareInstance().selectPersonInfoUserObjectId(user->objectId()).has_value())
            << "the local store keeps the doctor's row";
        EXPECT_EQ(stored("kAppLoginStatusForStartUrl"), QString::fromUtf8(c.urlAfter));
        EXPECT_EQ(stored("kAppLoginStatusForStart"), QString::fromUtf8(kApprovedPhone));

        // The sign-in state only once the caption has been up for 0.5 s.
        time.advanceSeconds(0.4);
        QCoreApplication::processEvents();
        EXPECT_FALSE(loginOpened);
        EXPECT_EQ(hudText(settings->view()), QStringLiteral("已退出登录"));
        // 0.4 s plus 0.2 s is 0.6 s, which crosses the 0.5 s mark, so the Login state must now
        // arrive.
        time.advanceSeconds(0.2);
        ASSERT_TRUE(waitUntil([&] { return loginOpened; }));
        EXPECT_EQ(navigator().state(), State::Login);
        EXPECT_NE(qobject_cast<mirvale::VARQLoginViewController*>(navigator().mainNav()->topViewController()), nullptr);
        // Ends this case's fixture before the next case calls SetUp.
        TearDown();
    }
}

TEST_F(SettingsAndCentre, ClearCacheEmptiesTheImageMemoryCacheOnlyWhenConfirmed) {
    // Writes a real 8x8 PNG into a temporary folder the loader may read. Loading it puts it in the
    // loader's memory cache, which the test then watches.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("avatar.png"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    const QUrl url = QUrl::fromLocalFile(path);
    auto& loader = ui::ImageLoader::shared();
    loader.setLocalFolders({dir.path()});
    bool loaded = false;
    loader.loadImage(url, [&](const QImage&, const QString&) { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_FALSE(loader.cachedImage(url).isNull());

    auto* settings = showSettings();
    // Cancel (1) runs first and must leave the image cached. Confirm (0) runs second and must
    // clear it, so cachedImage is null only after button 0.
    for (int button : {1, 0}) {
        settings->didSelectRowAtIndexPath(*settings->tableView(), {0, 0});
        auto* alert = alertOn(settings);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->content(), QStringLiteral("确定清除缓存？"));
        EXPECT_EQ(itemTitles(alert), (QStringList{"确认", "取消"}));
        alert->buttonAction(button);
        ASSERT_TRUE(waitUntil([&] { return settings->presentedViewController() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(loader.cachedImage(url).isNull(), button == 0) << "button " << button;
    }
    EXPECT_EQ(hudOn(settings->view()), nullptr) << "nothing is shown after clearing";
}

TEST_F(SettingsAndCentre, AccountWithoutDoctorRecordReachesSettingsAndSignsOut) {
    // A patient account signs in, so the context ends up with a user but no doctor record.
    bool done = false;
    client()->logInWithUsername(QString::fromUtf8(kPatientPhone), QString::fromUtf8(kDemoPassword),
                                [&](const backend::ObjectPtr&, const backend::Error&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    context.setCurrentUser(client()->currentUser());
    ASSERT_NE(context.currentUser(), nullptr);
    ASSERT_EQ(context.currentUserInformation(), nullptr);

    // Where such an account lands: the approval-status state.
    navigator().openCheckStatusController(QStringLiteral("待审核"));
    auto* tab = qobject_cast<ui::NavigationController*>(navigator().tabBarController()->viewControllers().value(0));
    ASSERT_NE(tab, nullptr);
    auto* status = qobject_cast<mirvale::RCheckStatusController*>(tab->topViewController());
    ASSERT_NE(status, nullptr);
    status->view();
    // Called with no sender, the status screen's right navigation button pushes the personal
    // centre onto the same tab's stack.
    status->navigationRightButtonAction(nullptr);
    QCoreApplication::processEvents();
    auto* centre = qobject_cast<RPersonalCenterController*>(tab->topViewController());
    ASSERT_NE(centre, nullptr) << "icon_182 opens the personal centre";
    centre->view();
    QCoreApplication::processEvents();
    auto* head = qobject_cast<mirvale::VARQpersonalCenterHeadTableViewCell*>(
        centre->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(head, nullptr);
    // With no record, the head cell falls back to its placeholder name, an empty status and the
    // image named ren.
    EXPECT_EQ(head->name()->text(), QStringLiteral("未登录"));
    EXPECT_EQ(head->status()->text(), QString());
    EXPECT_EQ(head->headView()->image(), ui::Image::named(QStringLiteral("ren")));

    // With a user present, the {1, 1} row pushes settings onto the tab's stack. The next test
    // shows the same row presenting sign-in when nobody is signed in.
    centre->didSelectRowAtIndexPath(*centre->tableView(), {1, 1});
    QCoreApplication::processEvents();
    auto* settings = qobject_cast<VARQSettingViewController*>(tab->topViewController());
    ASSERT_NE(settings, nullptr) << "设置 opens with a user and no record";
    EXPECT_EQ(centre->presentedViewController(), nullptr);
    settings->view();
    // signOut is called directly, skipping the confirmation alert, and the chat must record
    // exactly one signOut.
    settings->signOut();
    ASSERT_TRUE(waitUntil([&] { return hudText(settings->view()) == QStringLiteral("已退出登录"); }));
    EXPECT_EQ(chat->calls.count(QStringLiteral("signOut")), 1);
    EXPECT_EQ(client()->currentUser(), nullptr);
    // 0.6 s passes the 0.5 s caption delay measured in the first sign-out test.
    time.advanceSeconds(0.6);
    ASSERT_TRUE(waitUntil([&] { return navigator().state() == State::Login; }));
}

// headTexts is static, so three records are checked without a screen. A null record gives the
// placeholder name with empty status and address; a record with neither department nor head image
// gives a name only.
TEST_F(SettingsAndCentre, CentreShowsTheRecordAndAsksForSignInWithoutAUser) {
    auto department = backend::Object::objectWithClassName(QString::fromUtf8(mirvale::keys::department::kClass));
    department->setObject(QStringLiteral("内科"), QString::fromUtf8(mirvale::keys::department::kName));
    auto full = backend::Object::objectWithClassName(QString::fromUtf8(mirvale::keys::doctor::kClass));
    full->setObject(QStringLiteral("张明"), QString::fromUtf8(mirvale::keys::doctor::kName));
    full->setObject(department, QString::fromUtf8(mirvale::keys::doctor::kInDepartment));
    full->setObject(backend::File::fileWithId(QStringLiteral("f1"), QStringLiteral("userheadimage.png"),
                                              QString::fromUtf8(kHeadImageUrl)),
                    QString::fromUtf8(mirvale::keys::doctor::kHeadImage));
    auto bare = backend::Object::objectWithClassName(QString::fromUtf8(mirvale::keys::doctor::kClass));
    bare->setObject(QStringLiteral("李华"), QString::fromUtf8(mirvale::keys::doctor::kName));
    struct Case {
        const char* name;
        backend::ObjectPtr record;
        const char* shownName;
        const char* shownStatus;
        const char* url;
    } cases[] = {
        {"no record", nullptr, "未登录", "", ""},
        {"full record", full, "张明", "内科", kHeadImageUrl},
        {"no department, no head image", bare, "李华", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = RPersonalCenterController::headTexts(c.record);
        EXPECT_EQ(texts.name, QString::fromUtf8(c.shownName));
        EXPECT_EQ(texts.status, QString::fromUtf8(c.shownStatus));
        EXPECT_EQ(texts.headImageUrl, QString::fromUtf8(c.url));
    }

    // Nobody signed in: a row tap presents the sign-in screen in a stack of its own.
    auto* centre = new RPersonalCenterController;
    auto* stack = new mirvale::VARQNavigationController(centre);
    window->setRootViewController(stack);
    centre->view();
    QCoreApplication::processEvents();
    // Only the first two titles are pinned, and section 1 must have exactly two rows.
    EXPECT_EQ(centre->titles().mid(0, 2), (QStringList{"我的文章", "设置"}));
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(1), 2);
    // Nobody is signed in here, so this is the same row that pushed settings in the previous test,
    // now presenting sign-in instead.
    centre->didSelectRowAtIndexPath(*centre->tableView(), {1, 1});
    QCoreApplication::processEvents();
    auto* presented = qobject_cast<ui::NavigationController*>(stack->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_NE(qobject_cast<mirvale::VARQLoginViewController*>(presented->topViewController()), nullptr);
    EXPECT_EQ(stack->topViewController(), centre) << "the centre stays beneath";
}

TEST_F(SettingsAndCentre, SizesFollowTheScreenWidth) {
    struct Case {
        int width, settingRow, settingFont, headName, headStatus;
    } cases[] = {{320, 50, 15, 15, 13}, {375, 59, 18, 18, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(VARQSettingViewController::rowHeight(c.width), c.settingRow);
        EXPECT_EQ(mirvale::VARQSettingTableViewCell::titleFontSize(c.width), c.settingFont);
        EXPECT_EQ(mirvale::VARQpersonalCenterHeadTableViewCell::nameFontSize(c.width), c.headName);
        EXPECT_EQ(mirvale::VARQpersonalCenterHeadTableViewCell::statusFontSize(c.width), c.headStatus);
    }
}

TEST_F(SettingsAndCentre, Screenshots) {
    // Signs in without a head image, then adds a department to the context's record, so the
    // centre's head has a name and a department for the first screenshot.
    signInWithRecord(kApprovedPhone, false);
    auto department = backend::Object::objectWithClassName(QString::fromUtf8(mirvale::keys::department::kClass));
    department->setObject(QStringLiteral("内科"), QString::fromUtf8(mirvale::keys::department::kName));
    mirvale::VARQAPPContext::sharedAppContext().currentUserInformation()->setObject(
        department, QString::fromUtf8(mirvale::keys::doctor::kInDepartment));
    auto* centre = new RPersonalCenterController;
    window->setRootViewController(new mirvale::VARQNavigationController(centre));
    centre->view();
    QCoreApplication::processEvents();
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_personal_centre").isEmpty());

    auto* settings = showSettings();
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_settings").isEmpty());
    // The third shot is taken with the sign-out alert presented over the settings screen.
    settings->didSelectRowAtIndexPath(*settings->tableView(), {0, 1});
    QCoreApplication::processEvents();
    ASSERT_NE(alertOn(settings), nullptr);
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_settings_sign_out_alert").isEmpty());
}
