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

// Member archive and record detail.
inline constexpr char kArchiveTitle[] = "患者医疗档案";
inline constexpr char kOthersRecordsTitle[] = "患者档案";
inline constexpr char kOwnRecordsTitle[] = "患者病历";
inline constexpr char kAddRecord[] = "添加患者病历";
inline constexpr char kDepartmentFormat[] = "-%1";

inline constexpr char kRecordDetailTitle[] = "档案详情";
inline constexpr char kDefaultRecordType[] = "病例";
inline constexpr char kRemarkTitle[] = "备注";
inline constexpr char kConsult[] = "发起会诊";
inline constexpr char kLoadFailed[] = "加载失败";
inline constexpr char kConsultFailed[] = "咨询失败";
inline constexpr char kPhoto[] = "照片";

// Chat-group patient list.
inline constexpr char kGroupPatientsTitle[] = "患者病历";
// The member that is the patient: the archive a patient's row opens.
inline constexpr char kSelfRelationship[] = "自己";
inline constexpr char kNoOwnArchive[] = "该患者还没有本人档案";

}  // namespace mirvale::patients
