#include "shell/ScreenFactories.h"

#include "account/RCheckStatusController.h"
#include "account/RIntroduceController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQLoginViewController.h"
#include "chat/RConversationListController.h"
#include "patients/RArchiveDetailController.h"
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
    // Nothing is asked without a member: the archive's queries would match
    // every record that names none.
    if (!stack || !member) return;
    auto* archive = new RArchiveDetailController;
    archive->setUserInfo(patient);
    archive->setMember(member);
    stack->pushViewController(archive, true);
}

void openPersonalCenter(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new RPersonalCenterController, true);
}

}  // namespace mirvale
