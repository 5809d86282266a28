#include "shell/AppDelegate.h"

#include <QDir>
#include <QUrl>

#include "account/SignOut.h"
#include "account/SignOutWatch.h"
#include "backend/Client.h"
#include "backend/Object.h"
#include "chat/ChatServiceSetup.h"
#include "chat/ChatTexts.h"
#include "chatkit/ChatKit.h"
#include "records/RecordAccessRules.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "shell/ApprovalRouting.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/StringMD5Ext.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/FirstFrame.h"
#include "ui/ImageLoader.h"
#include "ui/KeyValueCache.h"
#include "ui/NavigationController.h"
#include "ui/Preferences.h"
#include "ui/ProgressHud.h"
#include "ui/Tint.h"

namespace mirvale {

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunching(ui::Application&) {
    ui::Tint::setDefaultColor(palette::kBrandBlue);
    ChatServiceSetup::sharedInstance().invokeThisMethodInDidFinishLaunching();
    logging::setup();
    setUpServices();

    window_ = std::make_unique<ui::Window>();
    window_->setBackgroundColor(Qt::white);
    window_->makeKeyAndVisible();

    startHud_ = HudHelper::getInstance().showHudOnWindow(QString(), QImage(), true, 0);
    routeAtLaunch();

    if (auto* client = backend::Client::defaultClient()) {
        client->setRemoteNotificationHandler([](const QVariantMap& payload) {
            if (auto* app = ui::Application::shared()) app->didReceiveRemoteNotification(payload);
        });
    }
    registerForRemoteNotifications();
    return true;
}

QStringList AppDelegate::imagesOfFirstFrame() const {
    using Tab = VARQTabbarController::Tab;
    return {VARQTabbarController::titleOf(Tab::Consult), VARQTabbarController::titleOf(Tab::Patients),
            QString::fromUtf8(chattexts::kPersonalCenterImage)};
}

QString AppDelegate::textOfFirstFrame() const {
    using Tab = VARQTabbarController::Tab;
    return QString::fromUtf8(chattexts::kListTitle) + VARQTabbarController::titleOf(Tab::Consult) +
           VARQTabbarController::titleOf(Tab::Patients);
}

void AppDelegate::registerForRemoteNotifications() {
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    client->registerForRemoteNotifications([](const QByteArray& token) {
        if (auto* app = ui::Application::shared()) app->didRegisterForRemoteNotifications(token);
    });
}

void AppDelegate::setUpServices() {
    const AppSettings& settings = AppSettings::current();
    if (!backend::Client::defaultClient()) {
        // The service answers this client under the records' rules.
        RecordAccessRules::install();
        // The service is opened once: the client's open also moves lists
        // apart in a folder made before they were kept so.
        backend::Client::Configuration configuration{settings.applicationId, settings.clientKey, settings.dataDir,
                                                     settings.deviceDir, {}};
        configuration.engineOptions = ServiceFolderSetup::engineOptions();
        backend::Error error;
        auto client = backend::Client::create(configuration, &error);
        if (!client && error.code == backend::Error::NotInitialised) {
            // A fresh machine: the embedded service is made on the first start.
            if (const auto e = ServiceFolderSetup::initialiseFolderIfNeeded(settings.dataDir, settings.applicationId,
                                                                            settings.clientKey)) {
                logging::logger()->error("service set-up failed: {}", e.localizedDescription.toStdString());
            }
            client = backend::Client::create(configuration, &error);
        }
        if (client)
            backend::Client::setDefaultClient(std::move(client));
        else
            logging::logger()->error("backend client set-up failed: {}", error.localizedDescription.toStdString());
    }
    // One place acts on the service ending this device's session (209):
    // whichever request hears it first.
    if (auto* client = backend::Client::defaultClient()) client->setSessionEndedHandler(&SignOut::sessionEnded);
    ChatServiceSetup::sharedInstance().setUpAtLaunch();

    if (!ui::Preferences::hasStandard()) ui::Preferences::setStandardFolder(settings.deviceDir);
    ui::ImageLoader::setSharedDiskCacheFolder(QDir(settings.deviceDir).filePath("Library/Caches/images"));
    // Pictures on file come from the service's file store, and the app's own
    // from where a sent one waits; any other file:// address shows nothing.
    ui::ImageLoader::shared().setLocalFolders(
        {QDir(settings.dataDir).filePath("files"), chatkit::ChatKit::outboxFolder(settings.deviceDir)});
    ui::KeyValueCache::setSharedFolder(QDir(settings.deviceDir).filePath("Library/Caches/keyvalue"));
}

void AppDelegate::routeAtLaunch() {
    auto& context = VARQAPPContext::sharedAppContext();
    if (context.currentUser()) {
        context.syncUserInformationFromDB();
        ApprovalRouting::routeByApprovalStatus(context.currentUserInformation());
        context.saveInstallationInfo();
        // The root screen arrived after the overlay: keep the overlay on top.
        if (startHud_) startHud_->raise();
        // The refresh starts once the stored route is on screen: its answer,
        // taken in and routed on the GUI thread (a large group's record is
        // not small), would otherwise come before the first frame.
        // The service may end the session before the refresh has answered,
        // even before it starts (the chat sign-in hears it first): the
        // sign-in screen then says why, and "获取信息失败" would only add a
        // wrong word. A record read before the session ended and answered
        // after is no better: routing by it would leave the sign-in screen.
        const SignOutWatch signOut;
        ui::FirstFrame::after(window_.get(), [this, signOut] {
            if (signOut.cutShort()) return;
            VARQAPPContext::sharedAppContext().syncUserInformationFromNetwork([this, signOut](bool succeeded) {
                if (signOut.cutShort()) return;
                onRefreshed(succeeded);
            });
        });
        return;
    }
    auto& navigator = VARQAppNavigator::sharedInstance();
    if (ui::Preferences::standard().contains(QString::fromUtf8(kAppLoginStatusForStart)))
        navigator.openLoginViewController();
    else
        navigator.openStartupViewController();
    // Nothing will finish this start: the overlay must not cover the form.
    HudHelper::getInstance().hideHudInWindow();
}

void AppDelegate::onRefreshed(bool succeeded) {
    if (succeeded) {
        auto& context = VARQAPPContext::sharedAppContext();
        ApprovalRouting::routeByApprovalStatus(context.currentUserInformation());
        // The binding at launch may have had no stored record to point at.
        context.saveInstallationInfo();
        HudHelper::getInstance().hideHudInWindow();
    } else {
        ui::ProgressHud* failure = HudHelper::getInstance().showHudOnWindow(
            QString::fromUtf8(kFetchFailedText), QImage(), true, kFetchFailedSeconds);
        if (failure) failure->setOffset(QPoint(0, HudHelper::kStateMessageOffset));
    }
}

void AppDelegate::willResignActive(ui::Application& application) {
    ChatServiceSetup::sharedInstance().invokeThisMethodInApplicationWillResignActive(application);
}

void AppDelegate::willTerminate(ui::Application& application) {
    ChatServiceSetup::sharedInstance().invokeThisMethodInApplicationWillTerminate(application);
}

bool AppDelegate::isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& application, const QVariantMap& payload) {
    if (!payload.contains(QString::fromUtf8(kHref))) {
        ChatServiceSetup::sharedInstance().invokeThisMethodInApplicationDidReceiveRemoteNotification(
            application, payload);
        return;
    }
    if (!isWebAddress(payload.value(QString::fromUtf8(kHref)).toString())) {
        logging::logger()->warn("page notification ignored: its address is not a web address");
        return;
    }
    pushDictionary_ = payload;
    if (application.applicationState() != ui::ApplicationState::Active) launchPage(QString::fromUtf8(kPageWebView), {});
}

void AppDelegate::didRegisterForRemoteNotifications(ui::Application&, const QByteArray& token) {
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    const auto installation = client->currentInstallation();
    if (!installation) return;
    backend::Client::setDeviceTokenFromData(installation, token);
    installation->setObject(QString::fromUtf8(keys::installation::kDeviceProfileValue),
                            QString::fromUtf8(keys::installation::kDeviceProfile));
    client->saveObject(installation);
    client->handOverDeviceToken(token);
}

bool AppDelegate::openURL(ui::Application&, const QUrl& url) {
    return handleCallBack(url.toString(QUrl::FullyEncoded));
}

bool AppDelegate::openURLText(ui::Application&, const QString& link) { return handleCallBack(link); }

bool AppDelegate::handleCallBack(const QString& link) {
    if (!link.startsWith(QLatin1String("mirvale"))) return false;
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    const QString command = colon < 0 ? QString() : link.mid(colon + 3);
    handleString(StringMD5Ext::stringByDecodingURLFormat(command));
    return true;
}

void AppDelegate::handleString(const std::optional<QString>& text) {
    if (!text) return;  // a malformed escape: nothing to open
    const qsizetype question = text->indexOf(QLatin1Char('?'));
    if (question < 0) {
        launchPage(*text, {});
        return;
    }
    launchPage(text->left(question), text->mid(question + 1).split(QLatin1Char('&')));
}

void AppDelegate::launchPage(const QString& page, const QStringList&) {
    if (page == QString::fromUtf8(kPagePrevious)) {
        popViewController();
    } else if (page == QString::fromUtf8(kPageWebView)) {
        // Before any page notification there is no page to open.
        const QString href = pushDictionary_.value(QString::fromUtf8(kHref)).toString();
        if (!isWebAddress(href)) return;
        auto* screen = new VARQApplyForMemberViewController(href);
        screen->setTitle(pushDictionary_.value(QString::fromUtf8(kTitle)).toString());
        pushViewController(screen);
    }
}

void AppDelegate::popViewController() {
    auto* tabs = VARQAppNavigator::sharedInstance().tabBarController();
    auto* stack = tabs ? qobject_cast<ui::NavigationController*>(tabs->selectedViewController()) : nullptr;
    if (stack) stack->popViewController(true);
}

void AppDelegate::pushViewController(ui::ViewController* screen) {
    auto* root = VARQAppNavigator::sharedInstance().mainNav();
    if (root) root->pushViewController(screen, true);
    else delete screen;
}

ui::Window* AppDelegate::mainWindow() {
    auto* app = ui::Application::shared();
    auto* delegate = app ? dynamic_cast<AppDelegate*>(app->delegate()) : nullptr;
    return delegate ? delegate->window() : nullptr;
}

}  // namespace mirvale
