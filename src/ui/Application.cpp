#include "ui/Application.h"

#include <QApplication>
#include <QEvent>

#include "ui/FirstPaintProbe.h"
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
    if (state == state_ || !delegate_) {
        state_ = state;
        return;
    }
    const ApplicationState old = state_;
    if (old == ApplicationState::Active) delegate_->willResignActive(*this);
    if (state == ApplicationState::Background) {
        state_ = state;
        delegate_->didEnterBackground(*this);
        return;
    }
    if (old == ApplicationState::Background) delegate_->willEnterForeground(*this);
    state_ = state;
    if (state == ApplicationState::Active) delegate_->didBecomeActive(*this);
}

int applicationMain(int argc, char** argv, const DelegateFactory& makeDelegate,
                    const QStringList& arguments) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvale"));
    Application app(makeDelegate ? makeDelegate() : nullptr, arguments);
    FirstPaintProbe::installIfRequested();
    if (!app.finishLaunching()) return 1;
    return QApplication::exec();
}

}  // namespace ui
