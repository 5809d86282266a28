/*
 * Builds screens for other parts of the app. The make functions return a new screen as a unique
 * pointer, after setting whatever that screen needs. The open functions create a screen with new,
 * configure it and push it, animated, on the given navigation stack. Every open function returns
 * without building anything when the stack is null, and openMemberArchive also does so when no
 * member is given.
 */
#include "shell/ScreenFactories.h"

#include "account/RCheckStatusController.h"
#include "account/RInfoSelectListController.h"
#include "account/RIntroduceController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQNewsDetailViewController.h"
#include "account/VARQLoginViewController.h"
#include "account/VARQSettingViewController.h"
#include "chat/RConversationListController.h"
#include "chat/VARQNotificationViewController.h"
#include "patients/RArchiveDetailController.h"
#include "patients/RMyFamilyListController.h"
#include "patients/RPatientListController.h"
#include "patients/VARQNBasicHealthInformationViewController.h"
#include "patientside/VARQPersonalCenterViewController.h"
#include "ui/NavigationController.h"

namespace mirvale {

std::unique_ptr<ui::ViewController> makeIntroduceController() {
    return std::make_unique<RIntroduceController>();
}

std::unique_ptr<ui::ViewController> makeLoginViewController(const QString& notice) {
    auto login = std::make_unique<VARQLoginViewController>();
    login->setNotice(notice);
    return login;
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
    // Both records are passed on exactly as the tab holds them; the patient becomes the archive's
    // user info.
    archive->setUserInfo(patient);
    archive->setMember(member);
    stack->pushViewController(archive, true);
}

void openDepartmentList(ui::NavigationController* stack, const QString& selected,
                        std::function<void(const backend::ObjectPtr&)> picked) {
    if (!stack) return;
    auto* list = new RInfoSelectListController;
    // The list learns which records to show from a type string taken from the list class itself.
    list->setType(QString::fromUtf8(RInfoSelectListController::kDepartmentType));
    list->setSelectString(selected);
    // The callback is moved into the list's content block, which owns it from here on.
    list->setContentBlock([picked = std::move(picked)](const RInfoSelectListController::Choice& choice) {
        // A choice of another alternative, a null record or a missing callback reaches nobody.
        const auto* record = std::get_if<backend::ObjectPtr>(&choice);
        if (record && *record && picked) picked(*record);
    });
    stack->pushViewController(list, true);
}

// This and the following open functions that take only a stack push a freshly made screen without
// configuring it.
void openPersonalCenter(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new RPersonalCenterController, true);
}


void openPatientPersonalCenter(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new VARQPersonalCenterViewController, true);
}

void openFamilyMemberPicker(ui::NavigationController* stack, std::shared_ptr<RSubscribePatientModel> chosen,
                            std::function<void(std::shared_ptr<RSubscribePatientModel>)> picked) {
    if (!stack) return;
    auto* list = new RMyFamilyListController;
    // The select state, the chosen model and the callback set this list apart from
    // openFamilyMemberList, which pushes the same list type with none of them.
    list->setSelectState(true);
    list->setPatientModel(std::move(chosen));
    list->setPatient(std::move(picked));
    stack->pushViewController(list, true);
}

void openFamilyMemberList(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new RMyFamilyListController, true);
}

void openBasicHealthInformation(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new VARQNBasicHealthInformationViewController, true);
}

void openSettings(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new VARQSettingViewController, true);
}

void openNotificationCenter(ui::NavigationController* stack) {
    if (!stack) return;
    stack->pushViewController(new VARQNotificationViewController, true);
}

void openNewsDetail(ui::NavigationController* stack, const QString& url) {
    if (!stack) return;
    auto* page = new VARQNewsDetailViewController;
    // Set before the push so the tab bar is already hidden when the page appears.
    page->setHidesBottomBarWhenPushed(true);
    page->setUrlStr(url);
    stack->pushViewController(page, true);
}

}  // namespace mirvale
