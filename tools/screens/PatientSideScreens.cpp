#include "PatientSideScreens.h"

#include "patientside/CalendarHomeViewController.h"
#include "patientside/VARQApplyForMembershipViewController.h"
#include "patientside/VARQChoseHospitalViewController.h"
#include "patientside/VARQLocationViewController.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"

namespace screens {

namespace patientsidescreens {

// A stack whose first screen is a plain one, `screen` pushed on it: the
// patient-side screens all sit above a screen that opened them.
ui::ViewController* pushedOnAStack(ui::ViewController* screen) {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    stack->pushViewController(screen, false);
    return stack;
}

}  // namespace patientsidescreens

ui::ViewController* makeCalendarPicker() {
    auto* picker = new mirvale::CalendarHomeViewController;
    picker->setCalendartitle(QStringLiteral("选择时间"));
    picker->setAirPlaneToDay(365, std::nullopt);
    return patientsidescreens::pushedOnAStack(picker);
}

ui::ViewController* makeMembership() {
    return patientsidescreens::pushedOnAStack(new mirvale::VARQApplyForMembershipViewController);
}

ui::ViewController* makeLocationPicker() {
    return patientsidescreens::pushedOnAStack(new mirvale::VARQLocationViewController);
}

ui::ViewController* makeHospitalChooser() {
    return patientsidescreens::pushedOnAStack(new mirvale::VARQChoseHospitalViewController);
}

}  // namespace screens
