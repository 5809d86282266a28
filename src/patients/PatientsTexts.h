#pragma once

// Texts and image names of the patients screens, written once.
namespace mirvale::patients {

// Patients tab.
inline constexpr char kPatientsTitle[] = "患者";
inline constexpr char kPersonalCentreImage[] = "icon_182";
inline constexpr char kPortraitPlaceholder[] = "ren.png";
// A member row's title: the member's name and relation.
inline constexpr char kMemberTitleFormat[] = "%1-%2";
// The parts of a patient's description are joined by this.
inline constexpr char kDescriptionSeparator[] = ",";
inline constexpr char kNewRecordDotName[] = "新病历";

}  // namespace mirvale::patients
