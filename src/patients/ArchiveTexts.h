/*
 * Holds the Chinese display texts of the archive and record-detail screens as UTF-8 character
 * arrays; kDepartmentFormat carries a %1 marking where a value is inserted.
 */
#pragma once

// Texts of the member archive and the record detail.
namespace mirvale::patients {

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

}  // namespace mirvale::patients
