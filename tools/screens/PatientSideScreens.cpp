#include "PatientSideScreens.h"

#include "patientside/CalendarHomeViewController.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"

namespace screens {

ui::ViewController* makeCalendarPicker() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    auto* picker = new mirvale::CalendarHomeViewController;
    picker->setCalendartitle(QStringLiteral("选择时间"));
    picker->setAirPlaneToDay(365, std::nullopt);
    stack->pushViewController(picker, false);
    return stack;
}

}  // namespace screens
