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

}  // namespace screens
