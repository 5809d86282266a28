#include "shell/AppDelegate.h"

#include "shell/Logging.h"

namespace mirvale {

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunching(ui::Application&) {
    logging::setup();
    window_ = std::make_unique<ui::Window>();
    window_->setBackgroundColor(Qt::white);
    window_->makeKeyAndVisible();
    return true;
}

ui::Window* AppDelegate::mainWindow() {
    auto* app = ui::Application::shared();
    auto* delegate = app ? dynamic_cast<AppDelegate*>(app->delegate()) : nullptr;
    return delegate ? delegate->window() : nullptr;
}

}  // namespace mirvale
