#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "backend/Value.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace ui {
class ProgressHud;
class ViewController;
}  // namespace ui

namespace mirvale {

// The application delegate: starts the app (chat launch hook, logging,
// backend and chat set-up, the window, the start overlay, routing, remote
// notifications), restores and refreshes a signed-in doctor, and opens the
// pages that links and remote notifications name.
class AppDelegate : public ui::ApplicationDelegate {
public:
    // The preference holding the user name of the last sign-in or
    // registration; any value, even empty, sends a start to the sign-in.
    static constexpr char kAppLoginStatusForStart[] = "kAppLoginStatusForStart";
    static constexpr char kFetchFailedText[] = "获取信息失败";
    static constexpr double kFetchFailedSeconds = 0.5;

    AppDelegate();
    ~AppDelegate() override;

    bool didFinishLaunching(ui::Application& application) override;
    void willResignActive(ui::Application& application) override;
    void willTerminate(ui::Application& application) override;
    void didReceiveRemoteNotification(ui::Application& application, const QVariantMap& payload) override;
    void didRegisterForRemoteNotifications(ui::Application& application, const QByteArray& token) override;
    bool openURL(ui::Application& application, const QUrl& url) override;
    bool openURLText(ui::Application& application, const QString& link) override;

    ui::Window* window() const override { return window_.get(); }
    // The tab bar's images and titles, and the conversation list's button.
    QStringList imagesOfFirstFrame() const override;
    QString textOfFirstFrame() const override;
    // The window of the running application's delegate.
    static ui::Window* mainWindow();

    // A link of the app's scheme (its text begins with "mirvale"): decoded
    // and launched; false for anything else.
    bool handleCallBack(const QString& link);
    // Page name and items of a decoded command text.
    void handleString(const std::optional<QString>& text);
    void launchPage(const QString& page, const QStringList& items);
    // The selected tab's stack goes back one screen.
    void popViewController();
    // Onto the root stack, above the tab bar.
    void pushViewController(ui::ViewController* screen);

    // The last page notification kept (only one with an http(s) "href").
    QVariantMap pushDictionary() const { return pushDictionary_; }

    // Asks the backend client for remote notifications; the token goes to
    // the application's delegate. Nothing before the backend client exists.
    static void registerForRemoteNotifications();
    // Whether a notification page address may be opened.
    static bool isWebAddress(const QString& address);

    // The backend client, the chat set-up and the local folders of the
    // current settings, as a start has them; the screens launcher shares it.
    static void setUpServices();

private:
    static constexpr char kHref[] = "href";
    static constexpr char kTitle[] = "title";
    static constexpr char kPagePrevious[] = "previous";
    static constexpr char kPageWebView[] = "webView";

    void routeAtLaunch();
    void onRefreshed(bool succeeded);

    std::unique_ptr<ui::Window> window_;
    QVariantMap pushDictionary_;
    QPointer<ui::ProgressHud> startHud_;
};

}  // namespace mirvale
