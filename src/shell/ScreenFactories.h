#pragma once

#include <QString>
#include <memory>

#include "ui/ViewController.h"

namespace mirvale {

// The screens the navigator places but other parts of the app build. Each
// returns a new screen that the caller takes over.

// The introduction screen.
std::unique_ptr<ui::ViewController> makeIntroduceController();
// The returning doctor's sign-in screen.
std::unique_ptr<ui::ViewController> makeLoginViewController();
// The approval-status screen with its status ("待审核" or "审核未通过") and
// screen title.
std::unique_ptr<ui::ViewController> makeCheckStatusController(const QString& status,
                                                              const QString& title);
// The conversation list of the first tab.
std::unique_ptr<ui::ViewController> makeConversationListController();
// The personal centre; null while the app has none.
std::unique_ptr<ui::ViewController> makePersonalCenterController();

}  // namespace mirvale
