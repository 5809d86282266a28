#include "PatientSideScreens.h"

#include <QPointer>

#include "backend/Object.h"
#include "backend/Query.h"
#include "patients/RMyFamilyAddController.h"
#include "patients/RMyFamilyListController.h"
#include "patients/VARQNBasicHealthInformationViewController.h"
#include "patientside/CalendarHomeViewController.h"
#include "patientside/VARQApplyForMembershipViewController.h"
#include "patientside/VARQChooseMinistrativeOfficeViewController.h"
#include "patientside/VARQChoseHospitalViewController.h"
#include "patientside/VARQLocationViewController.h"
#include "patientside/VARQNewsCenterViewController.h"
#include "patientside/VARQPainterMessageViewController.h"
#include "patientside/VARQPersonalCenterMySubscribeViewController.h"
#include "patientside/VARQPersonalCenterViewController.h"
#include "patientside/VARQSubscribeDetailViewController.h"
#include "patientside/VARQSubscribeViewController.h"
#include "records/RecordKeys.h"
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

// The centre at the root and `screen` pushed over it, as the centre's row would.
mirvale::VARQNavigationController* overCentre(ui::ViewController* screen) {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQPersonalCenterViewController);
    if (screen) stack->pushViewController(screen, false);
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

ui::ViewController* makePatientPersonalCenter() { return patientsidescreens::overCentre(nullptr); }

ui::ViewController* makeMySubscribe() {
    return patientsidescreens::overCentre(new mirvale::VARQPersonalCenterMySubscribeViewController);
}

ui::ViewController* makeSubscribeDetail() {
    auto* list = new mirvale::VARQPersonalCenterMySubscribeViewController;
    auto* stack = patientsidescreens::overCentre(list);
    QPointer<mirvale::VARQPersonalCenterMySubscribeViewController> shown(list);
    // The first listed order with a number, opened as a tap on its row would.
    QObject::connect(list, &mirvale::VARQPersonalCenterMySubscribeViewController::dataLoaded, list, [shown] {
        if (!shown || !shown->tableView()) return;
        for (int row = 0; row < shown->dataArray().size(); ++row) {
            if (shown->dataArray()[row]->objectForKey(QString::fromUtf8(mirvale::keys::order::kOrderId)).isNumber()) {
                shown->didSelectRowAtIndexPath(*shown->tableView(), ui::IndexPath::forRow(row, 0));
                return;
            }
        }
    });
    return stack;
}

ui::ViewController* makeVisitInformation() {
    return patientsidescreens::overCentre(new mirvale::VARQPainterMessageViewController);
}

ui::ViewController* makeFamilyList() { return patientsidescreens::overCentre(new mirvale::RMyFamilyListController); }

ui::ViewController* makeFamilyForm() {
    auto* stack = patientsidescreens::overCentre(new mirvale::RMyFamilyListController);
    stack->pushViewController(new mirvale::RMyFamilyAddController, false);
    return stack;
}

ui::ViewController* makeBasicHealthInformation() {
    return patientsidescreens::overCentre(new mirvale::VARQNBasicHealthInformationViewController);
}

ui::ViewController* makeNewsCentre() {
    // A root screen of its own, as the tabs that would hold it have it.
    return new mirvale::VARQNavigationController(new mirvale::VARQNewsCenterViewController);
}

ui::ViewController* makeBookingForm() {
    // A root screen of its own, as the tabs that would hold it have it.
    return new mirvale::VARQNavigationController(new mirvale::VARQSubscribeViewController);
}

ui::ViewController* makeDepartmentChooser() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    // The service's first hospital, handed over as the booking form would.
    QPointer<mirvale::VARQNavigationController> shown(stack);
    backend::Query(QString::fromUtf8(mirvale::keys::hospital::kClass))
        .getFirstObjectInBackground([shown](const backend::ObjectPtr& hospital, const backend::Error&) {
            if (!shown || !hospital) return;
            auto model = std::make_shared<mirvale::VARQSubscribeHospitalsModel>();
            model->name = hospital->objectForKey(QString::fromUtf8(mirvale::keys::hospital::kName)).toString();
            model->setObject(hospital);
            auto* chooser = new mirvale::VARQChooseMinistrativeOfficeViewController;
            chooser->setHospitalModel(model);
            shown->pushViewController(chooser, false);
        });
    return stack;
}

}  // namespace screens
