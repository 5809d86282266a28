#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The patient-side screens, each as its opener shows it.
// The day picker as the booking form pushes it: 365 days from now.
ui::ViewController* makeCalendarPicker();
// The membership page and its area picker, on the agencies seed-demo adds.
ui::ViewController* makeMembership();
ui::ViewController* makeLocationPicker();
// The hospital chooser: every hospital of the service's catalogue.
ui::ViewController* makeHospitalChooser();
// The news centre: seed-demo's articles under their banner.
ui::ViewController* makeNewsCentre();
// The booking form "预约就医" and its department chooser (for the first hospital).
ui::ViewController* makeBookingForm();
ui::ViewController* makeDepartmentChooser();

// The patient side's screens over the patient personal centre, for the
// signed-in doctor (whose record serves as the patient-side user's record):
// the centre itself, my appointments, an order's detail (the first listed
// order), the visit information, the family members, the empty family
// member form, and the basic health information.
ui::ViewController* makePatientPersonalCenter();
ui::ViewController* makeMySubscribe();
ui::ViewController* makeSubscribeDetail();
ui::ViewController* makeVisitInformation();
ui::ViewController* makeFamilyList();
ui::ViewController* makeFamilyForm();
ui::ViewController* makeBasicHealthInformation();

}  // namespace screens
