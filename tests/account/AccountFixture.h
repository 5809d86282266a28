#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "backend/Client.h"
#include "chat/ChatServiceSetup.h"
#include "setup/AppSettings.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Application.h"
#include "ui/Preferences.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"
#include "records/RecordAccessRules.h"

namespace accounttest {

// A chat set-up that records what the account screens ask of it and answers
// sign-ins as told, later, as the real one does.
class RecordingChatService : public mirvale::ChatServiceSetup {
public:
    struct Log {
        QStringList signIns;           // client ids
        QStringList fetchedConversations;
        bool succeed = true;
    };
    explicit RecordingChatService(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void invokeThisMethodInDidFinishLaunching() override {}
    void invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId, Success success,
                                                       Failure failed) override {
        log_->signIns << clientId;
        const bool ok = log_->succeed;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ok, success, failed] {
                if (ok && success) success();
                if (!ok && failed) failed(QStringLiteral("chat refused"));
            },
            Qt::QueuedConnection);
    }
    void invokeThisMethodBeforeLogoutSuccess(Success, Failure) override {}
    void invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application&, const QVariantMap&) override {}
    void invokeThisMethodInApplicationWillResignActive(ui::Application&) override {}
    void invokeThisMethodInApplicationWillTerminate(ui::Application&) override {}
    void exampleOpenConversationViewControllerWithPeerId(const QString&, ui::NavigationController*) override {}
    void fetchConversation(const QString& conversationId) override { log_->fetchedConversations << conversationId; }

private:
    std::shared_ptr<Log> log_;
};

// Pumps events until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    return QTest::qWaitFor(done, milliseconds);
}

inline QString adminTool() {
    return QStringLiteral(MIRVALE_BINARY_DIR) + QStringLiteral("/tools/admin/mirvale-admin");
}

// One service folder seeded with the demo data for the whole program, and
// one device folder: the process-wide local store and client stay on it.
struct SharedService {
    QTemporaryDir root;
    QString dataDir;
    QString deviceDir;
    QString seedError;

    static SharedService& instance() {
        static SharedService service;
        return service;
    }

private:
    SharedService() {
        dataDir = QDir(root.path()).filePath(QStringLiteral("service"));
        deviceDir = QDir(root.path()).filePath(QStringLiteral("device"));
        QDir().mkpath(dataDir);
        QDir().mkpath(deviceDir);
        for (const QStringList& command : {QStringList{"init"}, QStringList{"seed-demo"}}) {
            QProcess process;
            process.start(adminTool(), QStringList{"--data", dataDir} + command);
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                seedError = QStringLiteral("mirvale-admin %1 failed: %2")
                                .arg(command.join(' '), QString::fromLocal8Bit(process.readAllStandardError()));
                return;
            }
        }
        mirvale::AppSettings settings;
        settings.dataDir = dataDir;
        settings.deviceDir = deviceDir;
        settings.applicationId = QString::fromUtf8(mirvale::kDefaultApplicationId);
        settings.clientKey = QString::fromUtf8(mirvale::kDefaultClientKey);
        mirvale::AppSettings::setCurrent(settings);
        ui::Preferences::setStandardFolder(QDir(deviceDir).filePath(QStringLiteral("Preferences")));
        mirvale::RecordAccessRules::install();
        const backend::Error error =
            backend::Client::setApplicationId(settings.applicationId, settings.clientKey, dataDir, deviceDir);
        if (error.isError()) seedError = QStringLiteral("client: ") + error.localizedDescription;
    }
};

inline constexpr char kDemoPassword[] = "demo1234";
inline constexpr char kApprovedPhone[] = "13800000001";
inline constexpr char kPendingPhone[] = "13800000003";
inline constexpr char kRefusedPhone[] = "13800000004";
inline constexpr char kPatientPhone[] = "13900000001";

// A window the navigator builds into, a manual clock, a recording chat
// set-up, and nobody signed in.
class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedService::instance().seedError.isEmpty()) << qPrintable(SharedService::instance().seedError);
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        mirvale::HudHelper::getInstance().setWindow(window.get());
        chat = std::make_shared<RecordingChatService::Log>();
        mirvale::ChatServiceSetup::setSharedInstance(std::make_unique<RecordingChatService>(chat));
        auto& prefs = ui::Preferences::standard();
        prefs.removeObjectForKey(QStringLiteral("kAppLoginStatusForStart"));
        prefs.removeObjectForKey(QStringLiteral("kAppLoginStatusForStartUrl"));
        client()->logOut();
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(nullptr);
        navigator().openMainViewController();
    }
    void TearDown() override {
        mirvale::HudHelper::getInstance().setWindow(nullptr);
        mirvale::ChatServiceSetup::setSharedInstance(nullptr);
        if (auto* c = client()) c->waitForIdle();
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    static backend::Client* client() { return backend::Client::defaultClient(); }
    static mirvale::VARQAppNavigator& navigator() { return mirvale::VARQAppNavigator::sharedInstance(); }

    // The overlay on `view` now, or null.
    static ui::ProgressHud* hudOn(QWidget* view) {
        const auto huds = ui::ProgressHud::allHudsForView(view);
        return huds.isEmpty() ? nullptr : huds.last();
    }
    static QString hudText(QWidget* view) {
        auto* hud = hudOn(view);
        return hud ? hud->detailsLabelText() : QString();
    }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
    std::shared_ptr<RecordingChatService::Log> chat;
};

}  // namespace accounttest
