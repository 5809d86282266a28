#pragma once

#include <memory>

#include "ui/Application.h"
#include "ui/Window.h"

namespace mirvale {

// The application delegate: starts the app and reacts to its life cycle.
class AppDelegate : public ui::ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool didFinishLaunching(ui::Application& application) override;

    ui::Window* window() const override { return window_.get(); }
    // The window of the running application's delegate.
    static ui::Window* mainWindow();

private:
    std::unique_ptr<ui::Window> window_;
};

}  // namespace mirvale
