#include "shell/ScreenFactories.h"

#include "account/RCheckStatusController.h"
#include "account/RIntroduceController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQLoginViewController.h"
#include "chat/RConversationListController.h"
#include "patients/RPatientListController.h"
#include "ui/NavigationController.h"

namespace mirvale {

std::unique_ptr<ui::ViewController> makeIntroduceController() {
    return std::make_unique<RIntroduceController>();
}

std::unique_ptr<ui::ViewController> makeLoginViewController() {
    return std::make_unique<VARQLoginViewController>();
}

std::unique_ptr<ui::ViewController> makeCheckStatusController(const QString& status, const QString& title) {
    auto screen = std::make_unique<RCheckStatusController>();
    screen->setStatus(status);
    screen->setTitle(title);
    return screen;
}

std::unique_ptr<ui::ViewController> makeConversationListController() {
    return std::make_unique<RConversationListController>();
}

std::unique_ptr<ui::ViewController> makePatientListController() {
    return std::make_unique<RPatientListController>();
}

void openMemberArchive(ui::NavigationController* stack, const backend::ObjectPtr& patient,
                       const backend::ObjectPtr& member) {
    // The member archive is not in the app yet: until it is, a tap on a
    // member opens nothing. It is pushed here, and only here, once it exists.
    Q_UNUSED(stack);
    Q_UNUSED(patient);
    Q_UNUSED(member);
}

void openPersonalCenter(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new RPersonalCenterController, true);
}

}  // namespace mirvale
