#pragma once

#include <QString>

namespace ui {
class ViewController;
}

namespace screens {

// Brings up the backend client on the launcher's service and device folders
// (initialising a fresh service folder first), so screens that load records
// work as in the app. Empty on success, else what failed.
QString bringUpServices();
// Signs `phone` in on the launcher's device with `password` and loads the
// doctor's record into the context, as a sign-in in the app leaves them.
// Empty on success, else what failed.
QString signInForScreens(const QString& phone, const QString& password);

ui::ViewController* makeBaseScreen();
ui::ViewController* makeDragBackStack();
ui::ViewController* makeTabBar();
ui::ViewController* makePatientList();
ui::ViewController* makeWebScreen();
ui::ViewController* makeApplyForMember();
ui::ViewController* makeModalAlert();
ui::ViewController* makeInputText();
ui::ViewController* makeDescribeText();
ui::ViewController* makeAutoSlideBanner();
ui::ViewController* makePlaceholderTextView();
ui::ViewController* makePullAnimationView();
ui::ViewController* makeViewMakeRound();
ui::ViewController* makeBarButtonItemCustomImage();
ui::ViewController* makeAlertWrapper();

}  // namespace screens
