#include "ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <future>

#include "ui/BackgroundTasks.h"
#include "ui/FirstFrame.h"
#include "ui/FirstPaintProbe.h"
#include "ui/Image.h"
#include "ui/InstanceChannel.h"
#include "ui/QtTranslations.h"
#include "ui/TerminationSignals.h"
#include "ui/Window.h"

namespace ui {
namespace {
Application* gShared = nullptr;
}

Application::Application(std::unique_ptr<ApplicationDelegate> delegate, QStringList arguments)
    : delegate_(std::move(delegate)), arguments_(std::move(arguments)) {
    gShared = this;
    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (delegate_) delegate_->willTerminate(*this);
        });
    }
}

Application::~Application() {
    // No application is left in the background.
    if (state_ == ApplicationState::Background) BackgroundTasks::shared().applicationWillEnterForeground();
    if (gShared == this) gShared = nullptr;
}

Application* Application::shared() { return gShared; }

Window* Application::keyWindow() const { return qobject_cast<Window*>(keyWindow_.data()); }

void Application::setKeyWindow(Window* window) {
    if (keyWindow_.data() == window) return;
    if (keyWindow_) keyWindow_->removeEventFilter(this);
    keyWindow_ = window;
    if (window) window->installEventFilter(this);
}

bool Application::finishLaunching() {
    return delegate_ ? delegate_->didFinishLaunching(*this) : true;
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched == keyWindow_.data()) {
        switch (event->type()) {
        case QEvent::WindowActivate: setState(ApplicationState::Active); break;
        case QEvent::WindowDeactivate: setState(ApplicationState::Inactive); break;
        case QEvent::Hide: setState(ApplicationState::Background); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Application::setState(ApplicationState state) {
    if (state == state_) return;
    const ApplicationState old = state_;
    if (old == ApplicationState::Active && delegate_) delegate_->willResignActive(*this);
    if (state == ApplicationState::Background) {
        state_ = state;
        if (delegate_) delegate_->didEnterBackground(*this);
        BackgroundTasks::shared().applicationDidEnterBackground();
        return;
    }
    if (old == ApplicationState::Background) {
        BackgroundTasks::shared().applicationWillEnterForeground();
        if (delegate_) delegate_->willEnterForeground(*this);
    }
    state_ = state;
    if (state == ApplicationState::Active && delegate_) delegate_->didBecomeActive(*this);
}

Window* Application::mainWindow() {
    Application* app = shared();
    if (!app) return nullptr;
    if (app->delegate_) {
        if (Window* w = app->delegate_->window()) return w;
    }
    return app->keyWindow();
}

void Application::didReceiveRemoteNotification(const QVariantMap& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::didRegisterForRemoteNotifications(const QByteArray& token) {
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, token);
}

bool Application::openURL(const QUrl& url) {
    if (!url.isValid() || !delegate_) return false;
    return delegate_->openURL(*this, url);
}

bool Application::openURLText(const QString& link) {
    if (link.isEmpty() || !delegate_) return false;
    return delegate_->openURLText(*this, link);
}

QStringList Application::linksIn(const QStringList& arguments) {
    QStringList links;
    for (const QString& word : arguments) {
        const auto sep = word.indexOf(QLatin1String("://"));
        if (sep > 0 && !word.startsWith(QLatin1Char('-'))) links << word;
    }
    return links;
}

int Application::openURLsFromArguments(const QStringList& arguments) {
    const QStringList links = linksIn(arguments);
    for (const QString& link : links) openURLText(link);
    return static_cast<int>(links.size());
}

int applicationMain(int argc, char** argv, const DelegateFactory& makeDelegate,
                    const QStringList& arguments, const QString& instanceFolder) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvale"));
    InstanceChannel channel;
    QString channelName;
    if (!instanceFolder.isEmpty()) {
        // The folder exists from here on, so every launch names it the same way.
        // It is the app's own, as a sandbox is: only its user enters it.
        QDir().mkpath(instanceFolder);
        QFile::setPermissions(instanceFolder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        channelName = InstanceChannel::serverNameFor(instanceFolder);
        if (InstanceChannel::forward(channelName, Application::linksIn(arguments))) return 0;
    }
    // Caught from here on: a request to end during the launch waits for the loop.
    TerminationSignals::install();
    std::unique_ptr<ApplicationDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
    // The font database is filled on a thread of its own while the launch
    // opens its services: the first text laid out would otherwise wait for the
    // whole of it (every font configuration file read) on this thread. The
    // stand-in fonts of the first frame's text are looked up there too: that
    // list is kept for the whole process, whichever thread asks first. Font
    // functions may be called from any thread, but only while the application
    // exists: every way out of here waits for these threads first.
    const QString firstText = delegate ? delegate->textOfFirstFrame() : QString();
    const std::future<void> fonts = std::async(std::launch::async, [firstText] {
        QFontDatabase::families();
        if (!firstText.isEmpty()) QFontMetrics(QGuiApplication::font()).boundingRect(firstText);
    });
    const QStringList firstImages = delegate ? delegate->imagesOfFirstFrame() : QStringList();
    const std::future<void> images =
        firstImages.isEmpty() ? std::future<void>()
                              : std::async(std::launch::async, [firstImages] { Image::preload(firstImages); });
    Application app(std::move(delegate), arguments);
    QObject::connect(&channel, &InstanceChannel::linksReceived, &app, [&app](const QStringList& links) {
        if (Window* w = Application::mainWindow()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
        for (const QString& link : links) app.openURLText(link);
    });
    // Later launches find this one once its first frame is up; opening the
    // socket needs libraries that frame does not.
    if (!channelName.isEmpty())
        FirstFrame::after(&channel, [&channel, channelName] { channel.listen(channelName); });
    // Qt's own texts in the app's language, off the launch's way to its first frame.
    FirstFrame::after(&app, [] { QtTranslations::install(); });
    FirstPaintProbe::installIfRequested();
    FirstFrame::awaitLaunchFrame();
    if (!app.finishLaunching()) return 1;
    app.openURLsFromArguments(arguments);
    // Asked to end (by the session, a service manager, Ctrl+C): the app quits
    // as it does when its window is closed, saving and stopping on the way.
    TerminationSignals termination([](int) {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

}  // namespace ui
