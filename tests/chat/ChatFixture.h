#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QJsonObject>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "chat/ChatServiceSetup.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/RealtimeFixture.h"
#include "setup/AppSettings.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Application.h"
#include "ui/MessageBar.h"
#include "ui/ImageLoader.h"
#include "ui/Preferences.h"
#include "ui/ProgressHud.h"
#include "ui/ScrollView.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

namespace chattest {

using namespace realtimetest;
using chatkit::ChatKit;
using mirvale::ChatServiceSetup;

// The component's text for a key, as the user sees it.
inline QString string(const char* key) { return chatkit::localizedString(QString::fromUtf8(key)); }

inline constexpr char kDoctor[] = "13800000001";
inline constexpr char kColleague[] = "13800000002";

// A participant as the profile lookup would hand it over.
class Person : public chatkit::Participant {
public:
    Person(QString clientId, QString name) : clientId_(std::move(clientId)), name_(std::move(name)) {}
    QString userId() const override { return QStringLiteral("u-") + clientId_; }
    QString name() const override { return name_; }
    QUrl avatarURL() const override { return {}; }
    QString clientId() const override { return clientId_; }

private:
    QString clientId_, name_;
};

// One message bar as it was shown.
struct Bar {
    QString title;
    QString description;
    ui::MessageBarStyle style;
};

// A fresh service folder, a fresh chat component and chat set-up, the app's
// window with the navigator's tab bar in it, and time that moves only when
// told (overlays and bars stay until the test moves it).
class ChatFixture : public RealtimeFixture {
protected:
    void SetUp() override {
        RealtimeFixture::SetUp();
        time.setAnimationsInstant(true);
        ui::ScrollView::setAnimationsEnabled(false);
        mirvale::AppSettings settings = mirvale::AppSettings::forFolders(dataDir(), deviceDir());
        mirvale::AppSettings::setCurrent(settings);
        ui::Preferences::setStandardFolder(deviceDir());
        // As the app: pictures on file come from the service's file store.
        ui::ImageLoader::shared().setLocalFolders({QDir(dataDir()).filePath(QStringLiteral("files"))});
        kit().setRealtimeConfiguration(configuration());
        kit().setDeviceFolder(deviceDir());
        app = std::make_unique<ui::Application>(nullptr);
        window = std::make_unique<ui::Window>();
        app->setKeyWindow(window.get());
        window->show();
        navigator().openMainViewController();
    }

    void TearDown() override {
        testsupport::resetProcessState();  // the chat component and set-up go before the window
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
        RealtimeFixture::TearDown();
    }

    static ChatKit& kit() { return ChatKit::sharedInstance(); }
    static ChatServiceSetup& setup() { return ChatServiceSetup::sharedInstance(); }
    static mirvale::VARQAppNavigator& navigator() { return mirvale::VARQAppNavigator::sharedInstance(); }
    // The stack of the selected tab.
    static ui::NavigationController* selectedStack() {
        return qobject_cast<ui::NavigationController*>(navigator().tabBarController()->selectedViewController());
    }

    // The chat sign-in as the app does it; true when it succeeded.
    bool signIn(const QString& clientId) {
        std::optional<bool> result;
        setup().invokeThisMethodAfterLoginSuccessWithClientId(
            clientId, [&] { result = true; }, [&](const QString&) { result = false; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    // Every message bar from the one on show on, each waited out in turn.
    std::vector<Bar> drainBars() {
        std::vector<Bar> bars;
        QPointer<ui::MessageBar> last;
        for (int i = 0; i < 200 && (ui::MessageBar::current() || ui::MessageBar::queuedCount() > 0); ++i) {
            ui::MessageBar* bar = ui::MessageBar::current();
            if (bar && bar != last) {
                bars.push_back({bar->title(), bar->description(), bar->style()});
                last = bar;
            }
            time.advanceSeconds(0.5);
            QCoreApplication::processEvents();
        }
        return bars;
    }

    static ui::ProgressHud* hudOn(QWidget* view) {
        const auto huds = ui::ProgressHud::allHudsForView(view);
        return huds.isEmpty() ? nullptr : huds.last();
    }

    // A conversation screen pushed on the selected tab and shown, its messages in.
    chatkit::ConversationViewController* pushAndLoad(chatkit::ConversationViewController* screen) {
        selectedStack()->pushViewController(screen, false);
        EXPECT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
        return screen;
    }

    // A small picture in the device folder.
    QString writeImage(const QString& name, QColor color = QColor(90, 160, 220), QSize size = {160, 120}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = QDir(deviceDir()).filePath(name);
        image.save(path, "PNG");
        return path;
    }

    ui::ManualTimeSource time;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::Window> window;
};

}  // namespace chattest
