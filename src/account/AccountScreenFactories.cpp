// The account screens the navigator places.
#include "account/RCheckStatusController.h"
#include "account/RIntroduceController.h"
#include "account/VARQLoginViewController.h"
#include "shell/ScreenFactories.h"

namespace mirvale {

// Each factory returns a newly made screen that the caller owns.
std::unique_ptr<ui::ViewController> makeIntroduceController() {
    return std::make_unique<RIntroduceController>();
}

std::unique_ptr<ui::ViewController> makeLoginViewController() {
    return std::make_unique<VARQLoginViewController>();
}

// The status and title are set before the screen is returned, so the caller gets it already
// configured.
std::unique_ptr<ui::ViewController> makeCheckStatusController(const QString& status, const QString& title) {
    auto screen = std::make_unique<RCheckStatusController>();
    screen->setStatus(status);
    screen->setTitle(title);
    return screen;
}

}  // namespace mirvale
