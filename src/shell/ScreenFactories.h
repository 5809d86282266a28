#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "backend/Value.h"
#include "ui/ViewController.h"

namespace ui {
class NavigationController;
}

namespace mirvale {

// Every screen that one part of the app builds and another opens is made
// here, the one file that knows the screens of every subsystem. Each
// returns a new screen that the caller takes over.

// The introduction screen.
std::unique_ptr<ui::ViewController> makeIntroduceController();
// The returning doctor's sign-in screen, with a line that says why when given.
std::unique_ptr<ui::ViewController> makeLoginViewController(const QString& notice = QString());
// The approval-status screen with its status ("待审核" or "审核未通过") and
// screen title.
std::unique_ptr<ui::ViewController> makeCheckStatusController(const QString& status,
                                                              const QString& title);
// The conversation list of the first tab.
std::unique_ptr<ui::ViewController> makeConversationListController();
// The patient list of the second tab.
std::unique_ptr<ui::ViewController> makePatientListController();

// What a tap on a family member of the patients tab calls: the member's
// archive, for `patient` and `member` (the very records the tab holds),
// pushed on `stack`.
void openMemberArchive(ui::NavigationController* stack, const backend::ObjectPtr& patient,
                       const backend::ObjectPtr& member);

// The department list pushed on `stack`, the row named `selected` ticked;
// a pick hands the GeneralDepartment record to `picked` and the list goes
// back.
void openDepartmentList(ui::NavigationController* stack, const QString& selected,
                        std::function<void(const backend::ObjectPtr&)> picked);

// What every personal-centre button ("icon_182", "跳转到个人中心") calls:
// the personal centre pushed, animated, on `stack`.
void openPersonalCenter(ui::NavigationController* stack);

class RSubscribePatientModel;

// The patient side's personal-centre button: the patient personal centre
// pushed, animated, on `stack`.
void openPatientPersonalCenter(ui::NavigationController* stack);

// The signed-in user's family members pushed on `stack` to pick the patient
// of a booking: `chosen` (may be null) is ticked, and a tap hands the member
// to `picked` and the list goes back.
void openFamilyMemberPicker(ui::NavigationController* stack, std::shared_ptr<RSubscribePatientModel> chosen,
                            std::function<void(std::shared_ptr<RSubscribePatientModel>)> picked);
// The patient side's own screens of the patients part, pushed on `stack`:
// the family members, and the basic health information.
void openFamilyMemberList(ui::NavigationController* stack);
void openBasicHealthInformation(ui::NavigationController* stack);
// The settings (清除缓存, 退出登录) pushed on `stack`.
void openSettings(ui::NavigationController* stack);
// The patient's messages ("我的信息"), pushed on `stack`.
void openNotificationCenter(ui::NavigationController* stack);

// An article's page for `url` (the news centre's banner and rows), pushed,
// animated, on `stack` with the tab bar hidden.
void openNewsDetail(ui::NavigationController* stack, const QString& url);

}  // namespace mirvale
