#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The chat component's screens on sample data of their own (a temporary
// service folder, removed when the launcher quits): the conversation list
// with last messages and unread badges, and a one-to-one conversation with
// text and image messages from two people with names and avatars.
ui::ViewController* makeChatList();
ui::ViewController* makeChatConversation();

}  // namespace screens

namespace screens {

// The patient-side consultation screens on the service folder, with the
// signed-in doctor's record as the patient's (sign in with --sign-in):
// the menu, the department grid, the doctors of 内科, a doctor's page, the
// department chooser and the history.
ui::ViewController* makeConsultMenu();
ui::ViewController* makeDepartmentSelect();
ui::ViewController* makeDoctorSelect();
ui::ViewController* makeDoctorDetail();
ui::ViewController* makeConsultChooseDepartment();
ui::ViewController* makeConsultHistory();
// A new consultation with a department, a text and a photo entered.
ui::ViewController* makeMyConsult();
// The demo consultation (the user's latest) with its question and answer.
ui::ViewController* makeConsultDetail();
// "我的信息" on its 咨询 segment: the user's consultations with a new answer.
ui::ViewController* makeMyMessages();

}  // namespace screens
