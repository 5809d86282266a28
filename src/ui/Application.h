#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

namespace ui {

class Application;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// What the app plugs into the application's life cycle. Every callback runs on
// the GUI thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveRemoteNotification(Application&, const QVariantMap& /*payload*/) {}
    virtual void didRegisterForRemoteNotifications(Application&, const QByteArray& /*token*/) {}
    virtual bool openURL(Application&, const QUrl&) { return false; }
    // A link as it was given. QUrl folds the host to lower case and refuses
    // escapes there, so a delegate whose links carry their command in that
    // place reads the text; by default it goes to openURL.
    virtual bool openURLText(Application& application, const QString& link) {
        return openURL(application, QUrl(link));
    }
    // The delegate's window, the application's main window.
    virtual Window* window() const { return nullptr; }
    // What the launch's first frame shows: the named images are rendered,
    // and the fonts that stand in for characters the default font lacks in
    // the sample text are looked up, on threads beside the launch.
    virtual QStringList imagesOfFirstFrame() const { return {}; }
    virtual QString textOfFirstFrame() const { return {}; }
};

using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

// The one application object: owns the delegate, tracks the state from window
// activation and forwards life-cycle events.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(std::unique_ptr<ApplicationDelegate> delegate, QStringList arguments = {});
    ~Application() override;

    static Application* shared();

    ApplicationDelegate* delegate() const { return delegate_.get(); }
    ApplicationState applicationState() const { return state_; }
    // Launch arguments that were not settings.
    const QStringList& arguments() const { return arguments_; }

    // The window made key last (see Window::makeKeyAndVisible).
    Window* keyWindow() const;
    void setKeyWindow(Window* window);

    // Calls didFinishLaunching; returns its answer.
    bool finishLaunching();

    // The delegate's window, else the key window.
    static Window* mainWindow();

    // The state follows the key window's activation; the shell and tests may
    // also set it. The delegate hears every step of the way.
    void setApplicationState(ApplicationState state) { setState(state); }

    // A remote notification for this device: the delegate reads the state
    // from the application. Called by whatever polls the service.
    void didReceiveRemoteNotification(const QVariantMap& payload);
    // The device token this installation was registered with.
    void didRegisterForRemoteNotifications(const QByteArray& token);
    // A link given to the app; the delegate's answer.
    bool openURL(const QUrl& url);
    // A link as text, handed to the delegate unparsed.
    bool openURLText(const QString& link);
    // Opens every launch word that reads as a link ("scheme://..."); returns
    // how many there were.
    int openURLsFromArguments(const QStringList& arguments);
    static QStringList linksIn(const QStringList& arguments);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setState(ApplicationState state);

    std::unique_ptr<ApplicationDelegate> delegate_;
    QStringList arguments_;
    ApplicationState state_ = ApplicationState::Inactive;
    // Held as a plain widget: events still reach the filter while the
    // window is half destroyed, when it is no longer a Window.
    QPointer<QWidget> keyWindow_;
};

// Creates the Qt application, the Application with the delegate, launches it
// and runs the main loop; returns the exit status. `arguments` are the launch
// words left after the settings were taken out; links among them are opened
// once launched. With an `instanceFolder` (the device folder) only one
// instance runs per folder: a second launch hands its links to the first and
// returns 0 without launching. The first listens once its first frame is up.
int applicationMain(int argc, char** argv, const DelegateFactory& makeDelegate,
                    const QStringList& arguments = {}, const QString& instanceFolder = {});

}  // namespace ui
