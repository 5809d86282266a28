#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "backend/Client.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordAccessRules.h"
#include "setup/AppSettings.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "support/DemoService.h"
#include "support/ProcessReset.h"
#include "support/RecordingChat.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "ui/ImageLoader.h"
#include "ui/Preferences.h"
#include "ui/ProgressHud.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace accounttest {

using testsupport::RecordingChat;
using testsupport::waitUntil;

// One service folder seeded with the demo data for the whole program, and
// one device folder that every test's settings and client point at.
struct SharedService {
    QTemporaryDir root;
    QString dataDir;
    QString deviceDir;
    QString seedError;

    static SharedService& instance() {
        static SharedService service;
        return service;
    }

    // Points the process settings, the preferences and a fresh default client
    // at the folders; empty, or what failed.
    QString use() const {
        mirvale::AppSettings settings = mirvale::AppSettings::forFolders(dataDir, deviceDir);
        mirvale::AppSettings::setCurrent(settings);
        ui::Preferences::setStandardFolder(QDir(deviceDir).filePath(QStringLiteral("Preferences")));
        // As the app: pictures on file come from the service's file store.
        ui::ImageLoader::shared().setLocalFolders({QDir(dataDir).filePath(QStringLiteral("files"))});
        mirvale::RecordAccessRules::install();
        const backend::Error error =
            backend::Client::setApplicationId(settings.applicationId, settings.clientKey, dataDir, deviceDir);
        return error.isError() ? QStringLiteral("client: ") + error.localizedDescription : QString();
    }

private:
    SharedService() {
        dataDir = QDir(root.path()).filePath(QStringLiteral("service"));
        deviceDir = QDir(root.path()).filePath(QStringLiteral("device"));
        QDir().mkpath(dataDir);
        QDir().mkpath(deviceDir);
        seedError = testsupport::copyDemoService(dataDir);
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
        testsupport::resetProcessState();
        ASSERT_TRUE(SharedService::instance().seedError.isEmpty()) << qPrintable(SharedService::instance().seedError);
        const QString failure = SharedService::instance().use();
        ASSERT_TRUE(failure.isEmpty()) << qPrintable(failure);
        time.setAnimationsInstant(true);
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        mirvale::HudHelper::getInstance().setWindow(window.get());
        chat = RecordingChat::install();
        auto& prefs = ui::Preferences::standard();
        prefs.removeObjectForKey(QStringLiteral("kAppLoginStatusForStart"));
        prefs.removeObjectForKey(QStringLiteral("kAppLoginStatusForStartUrl"));
        client()->logOut();
        navigator().openMainViewController();
    }
    void TearDown() override {
        testsupport::resetProcessState();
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
    std::shared_ptr<RecordingChat::Log> chat;
};

}  // namespace accounttest
