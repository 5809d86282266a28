/*
 * Holds, as compile-time constants in one namespace, the visible texts of the booking flow
 * together with the cell identifiers, image names, page paths, formats and limits it uses. They
 * are grouped by screen: the choosers, the booking form, the membership alert, the form's checks
 * and the confirmation sheet. Nothing here runs; each screen reads the constant it needs, so a
 * wording changes in one place.
 */
#pragma once

// Texts of the booking form, its choosers and its confirmation sheet, written once.
namespace mirvale::booking {

// Choosers.
inline constexpr char kChooseHospitalTitle[] = "选择医院";
inline constexpr char kHospitalCellId[] = "VARQChoseHospitalViewControllerId";
inline constexpr char kChooseDepartmentTitle[] = "选择科室";
inline constexpr char kThemeCellId[] = "VARQChooseMinistrativeOfficeThemeCellId";
inline constexpr char kDetailCellId[] = "VARQChooseMinistrativeOfficeDetailCellId";

// The booking form.
inline constexpr char kSubscribeTitle[] = "预约就医";
inline constexpr char kApplyMember[] = "申请会员";
// A row of the form's chooser list: the text it shows and the name of the image beside it.
struct ChoiceRow {
    const char* title;
    const char* image;
};
// Seven rows in this order: patient, hospital, department, time, card number, card phone and
// illness description.
inline constexpr ChoiceRow kChoiceRows[] = {
    {"选择患者", "choosePatient"},   {"选择医院", "chooseHospital"}, {"选择科室", "choosekeshi"},
    {"选择时间", "chooseDate"},      {"就诊卡号码", "seeDoctorNumber"}, {"就诊卡预留电话", "seeDoctorPhone"},
    {"病情描述", "stateDescribe"}};
inline constexpr char kChoiceCellId[] = "VARQSubscribeTableViewCellId";
inline constexpr char kOptionCellId[] = "VARQSubscribeOptionTableViewCellId";
inline constexpr char kDoctorNameCellId[] = "VARQSubscribeDoctorNameTableViewCellId";
inline constexpr char kDoctorOption[] = "是否指定医生";
inline constexpr char kOptionImage[] = "setting";
inline constexpr char kDoctorNamePlaceholder[] = "请输入医生姓名";
inline constexpr char kDoctorNameName[] = "医生姓名";
inline constexpr char kSubmitButton[] = "提交预约";
inline constexpr char kBannerText[] = "三小时内回复，当天下午三点截止";
inline constexpr char kRulesTitle[] = "预约";
inline constexpr char kRulesPage[] = "/appointmentrules.html";
inline constexpr char kApplyPage[] = "/apply.html";
inline constexpr char kApplyPageIdQuery[] = "?id=";
inline constexpr char kCalendarTitle[] = "选择时间";
inline constexpr int kBookableDays = 365;
// %1, %2 and %3 take the year, month and day through QString::arg, in that order, as the
// characters after them show.
inline constexpr char kDayFormat[] = "%1年%2月%3日";
// The same three parts joined with hyphens, for the confirmation sheet.
inline constexpr char kSheetDayFormat[] = "%1-%2-%3";
inline constexpr char kIllnessPlaceholder[] = "请输入病情描述";
inline constexpr int kIllnessLimit = 500;

// Membership alert.
inline constexpr char kNotMember[] = "您并非我们的会员，申请成为会员后才能预约就医";
inline constexpr char kLookAgain[] = "再看看";

// Checks, in the order they run.
inline constexpr char kChooseHospitalFirst[] = "请选择医院";
inline constexpr char kVisitIncomplete[] = "请完善就诊信息";
inline constexpr char kHealthIncomplete[] = "请完善基础健康信息";
inline constexpr char kNoPatient[] = "请选择患者";
inline constexpr char kNoHospital[] = "请选择就诊医院";
inline constexpr char kNoDepartment[] = "请选择就诊科室";
inline constexpr char kNoDay[] = "请选择就诊日期";
inline constexpr char kNoCardNumber[] = "请填写就诊卡号码";
inline constexpr char kNoCardPhone[] = "请填写就诊卡预留电话";
inline constexpr char kBadCardPhone[] = "请填写正确的就诊卡预留电话";
inline constexpr char kNoIllness[] = "请填写病情描述";
inline constexpr double kCheckSeconds = 1.0;

// The confirmation sheet.
inline constexpr char kSheetTitle[] = "请确认预约信息";
inline constexpr char kSheetDate[] = "就诊时间：";
inline constexpr char kSheetDoctor[] = "就诊医生：";
inline constexpr char kSheetHospital[] = "就诊医院：";
inline constexpr char kSheetPatient[] = "就诊人：";
inline constexpr char kSheetTel[] = "联系电话：";
inline constexpr char kSheetIdCard[] = "身份证号：";
inline constexpr char kSheetCancel[] = "取消";
inline constexpr char kSheetConfirm[] = "确认";
inline constexpr char kSaveFailed[] = "保存失败";

}  // namespace mirvale::booking
