#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The photo viewer open on a sample record photo: the screen behind holds
// the thumbnail; tapping or dragging the photo down closes the viewer, and
// tapping the thumbnail opens a new one.
ui::ViewController* makePagedImageViewer();
// The demo doctor's first patient's first member: the archive, and a record of it.
ui::ViewController* makeMemberArchive();
ui::ViewController* makeRecordDetail();
// The signed-in doctor's group as plain rows; a row opens the patient's own archive.
ui::ViewController* makeGroupPatientList();
// The new record form over that archive, as "添加患者病历" opens it.
ui::ViewController* makeNewRecordForm();
// The signed-in user's own archive (the demo doctor's, as patient-side user),
// and its form on a sample photo.
ui::ViewController* makeOwnArchive();
ui::ViewController* makeNewArchiveForm();

}  // namespace screens
