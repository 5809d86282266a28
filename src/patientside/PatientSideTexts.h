#pragma once

// Texts and image names of the patient-side service screens, written once,
// grouped by screen.
namespace mirvale::patientside {

// Visit information.
inline constexpr char kVisitTitle[] = "就诊信息";
inline constexpr char kVisitNameTitle[] = "姓名";
inline constexpr char kVisitPhoneTitle[] = "联系方式";
inline constexpr char kVisitIdTitle[] = "身份证";
inline constexpr char kVisitNamePlaceholder[] = "输入你的姓名";
inline constexpr char kVisitPhonePlaceholder[] = "输入你的电话";
inline constexpr char kVisitIdPlaceholder[] = "输入你的身份证号";
inline constexpr char kVisitEmpty[] = "您还没有添加个人就诊信息，点击添加";
inline constexpr char kVisitEmptyButton[] = "添加";
inline constexpr char kEmptyImage[] = "empty.png";
inline constexpr char kEdit[] = "编辑";
inline constexpr char kSubmit[] = "提交";
inline constexpr char kMissingVisitName[] = "请输入就诊人姓名";
inline constexpr char kMissingVisitPhone[] = "请输入就诊人手机号码";
inline constexpr char kMissingVisitId[] = "请输入就诊人身份证号码";
inline constexpr char kSaved[] = "保存成功";
inline constexpr char kSaveFailed[] = "保存失败";
inline constexpr double kMessageSeconds = 1.0;
inline constexpr double kCheckSeconds = 1.5;

// Appointment detail and my appointments.
inline constexpr char kDetailTitle[] = "预约详情";
inline constexpr char kOrderNumberFormat[] = "预约订单号：%1";
inline constexpr char kVisitTime[] = "就诊时间";
inline constexpr char kVisitDoctor[] = "就诊医师";
inline constexpr char kVisitHospital[] = "就诊医院";
inline constexpr char kVisitPatient[] = "就诊病人";
inline constexpr char kVisitContact[] = "联系方式";
inline constexpr char kVisitIdNumber[] = "身份证号";
inline constexpr char kStepCommitted[] = "提交预约";
inline constexpr char kStepBooked[] = "预约成功";
inline constexpr char kStepDone[] = "完成就诊";
inline constexpr char kStepFailed[] = "预约失败";
inline constexpr char kStepDoneMark[] = "lightGreen";
inline constexpr char kStepOpenMark[] = "small_gray";
inline constexpr char kLineOpen[] = "grayLine";
inline constexpr char kLineDone[] = "greenLine";
inline constexpr char kMySubscribeTitle[] = "我的预约";
inline constexpr char kTimeCaption[] = "就诊时间：";
inline constexpr char kDoctorCaption[] = "就诊医师：";
inline constexpr char kHospitalCaption[] = "就诊医院：";
inline constexpr char kDayFormat[] = "yyyy-MM-dd";

// Patient personal centre.
inline constexpr char kCentreTitle[] = "个人中心";
inline constexpr char kRowSubscribe[] = "我的预约";
inline constexpr char kRowVisit[] = "就诊信息";
inline constexpr char kRowFamily[] = "我的家庭成员";
inline constexpr char kRowHealth[] = "基础健康信息";
inline constexpr char kRowMessages[] = "我的消息";
inline constexpr char kRowSetting[] = "设置";
inline constexpr char kIconSubscribe[] = "mySubscribe";
inline constexpr char kIconVisit[] = "information";
inline constexpr char kIconFamily[] = "myFamily";
inline constexpr char kIconHealth[] = "baseHealthInforMation";
inline constexpr char kIconMessages[] = "myMessage";
inline constexpr char kIconSetting[] = "setting";
inline constexpr char kPortraitPlaceholder[] = "ren";
inline constexpr char kNotSignedIn[] = "未登录";
inline constexpr char kNoMembership[] = "非会员";
inline constexpr char kVip1[] = "VIP1";
inline constexpr char kVip2[] = "VIP2";
inline constexpr char kVip3[] = "VIP3";
inline constexpr char kVip1Text[] = "个人会员";
inline constexpr char kVip2Text[] = "个人至尊会员";
inline constexpr char kVip3Text[] = "家庭会员";
inline constexpr char kTakePhoto[] = "拍照";
inline constexpr char kFromAlbum[] = "从相册选取";
inline constexpr char kCancel[] = "取消";
inline constexpr char kNoCamera[] = "无法使用相机";
inline constexpr char kConfirm[] = "确定";
inline constexpr char kAvatarFileName[] = "userheadimage.png";
inline constexpr char kAvatarUploading[] = "头像上传中...";
inline constexpr char kAvatarUploaded[] = "头像上传成功";
inline constexpr char kAvatarFailed[] = "头像上传失败";

// Hospital and department choosers.
inline constexpr char kChooseHospitalTitle[] = "选择医院";
inline constexpr char kHospitalCellId[] = "VARQChoseHospitalViewControllerId";
inline constexpr char kChooseDepartmentTitle[] = "选择科室";
inline constexpr char kThemeCellId[] = "VARQChooseMinistrativeOfficeThemeCellId";
inline constexpr char kDetailCellId[] = "VARQChooseMinistrativeOfficeDetailCellId";

// The booking form (预约就医).
inline constexpr char kSubscribeTitle[] = "预约就医";
inline constexpr char kApplyMember[] = "申请会员";
struct ChoiceRow {
    const char* title;
    const char* image;
};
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
inline constexpr char kBookingDayFormat[] = "%1年%2月%3日";
inline constexpr char kSheetDayFormat[] = "%1-%2-%3";
inline constexpr char kIllnessPlaceholder[] = "请输入病情描述";
inline constexpr int kIllnessLimit = 500;

// Membership alert.
inline constexpr char kNotMember[] = "您并非我们的会员，申请成为会员后才能预约就医";
inline constexpr char kLookAgain[] = "再看看";

// The booking form's checks, in the order they run.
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
inline constexpr double kBookingCheckSeconds = 1.0;

// The booking confirmation sheet.
inline constexpr char kSheetTitle[] = "请确认预约信息";
inline constexpr char kSheetDate[] = "就诊时间：";
inline constexpr char kSheetDoctor[] = "就诊医生：";
inline constexpr char kSheetHospital[] = "就诊医院：";
inline constexpr char kSheetPatient[] = "就诊人：";
inline constexpr char kSheetTel[] = "联系电话：";
inline constexpr char kSheetIdCard[] = "身份证号：";
inline constexpr char kSheetCancel[] = "取消";
inline constexpr char kSheetConfirm[] = "确认";

// The calendar and its date picker.
inline constexpr char kDateFormat[] = "yyyy-MM-dd";

inline constexpr char kToday[] = "今天";
inline constexpr char kTomorrow[] = "明天";
inline constexpr char kDayAfterTomorrow[] = "后天";

// Weekday names, Sunday first.
inline constexpr const char* kWeekNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

// Lunar months 1 to 12, the leap month's prefix, and the days 1 to 30.
inline constexpr const char* kLunarMonthNames[] = {"正", "二", "三", "四", "五", "六",
                                                   "七", "八", "九", "十", "十一", "腊"};
inline constexpr char kLeapMonthFormat[] = "闰%1";
inline constexpr const char* kLunarDayNames[] = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
inline constexpr char kLunarSeparator[] = "-";

// Festivals: lunar month text, lunar day text, name; the first match wins.
struct Festival {
    const char* month;
    const char* day;
    const char* name;
};
inline constexpr Festival kFestivals[] = {
    {"正", "初一", "春节"}, {"正", "十五", "元宵"}, {"二", "初二", "龙抬头"}, {"五", "初五", "端午"},
    {"七", "初七", "七夕"}, {"八", "十五", "中秋"}, {"九", "初九", "重阳"},   {"腊", "初八", "腊八"},
    {"腊", "廿四", "小年"}, {"腊", "三十", "除夕"}};

// The date picker.
inline constexpr char kPickerTitle[] = "选择日期";
inline constexpr char kMonthTitleFormat[] = "%1年%2月";
inline constexpr char kHeaderMonthTitleFormat[] = "%1年 %2月";
inline constexpr const char* kHeaderDayNames[] = {"日", "一", "二", "三", "四", "五", "六"};
inline constexpr char kPreviousMonth[] = "上个月";
inline constexpr char kNextMonth[] = "下个月";
inline constexpr char kBack[] = "返回";
inline constexpr char kPreviousImage[] = "goPrevious";
inline constexpr char kNextImage[] = "goNext";
inline constexpr char kBackImage[] = "goBack2";
inline constexpr char kHeaderButtonImage[] = "goBack.png";
inline constexpr char kDayCellId[] = "DayCell";
inline constexpr char kMonthHeaderId[] = "MonthHeaderView";
inline constexpr char kMonthArrayLog[] = "NSLog monthArray : {}";

// Membership page and its area picker.
inline constexpr char kApplyTitle[] = "申请会员";
inline constexpr char kDefaultArea[] = "北京";
inline constexpr char kReminder[] = "请选择您所在的区域，以便为您提供相应的加入会员的方式！";
inline constexpr char kPhoneFormat[] = "申请会员电话为：%1";
inline constexpr char kCallButton[] = "马上拨打";
inline constexpr char kTelScheme[] = "tel";
inline constexpr char kAreaRowName[] = "选择地区：%1";
inline constexpr char kDisclosureImage[] = "arrow_right";
inline constexpr double kNumberSeconds = 2.0;

inline constexpr char kLocationTitle[] = "选择地区";
inline constexpr char kLocationCellId[] = "GradientCell";

// The news centre.
inline constexpr char kNewsTitle[] = "资讯中心";
inline constexpr char kNewsCellId[] = "VARQNewsItemTableViewCell";
inline constexpr char kCoverPlaceholder[] = "ren";
inline constexpr char kBannerPageName[] = "推荐文章 %1";

}  // namespace mirvale::patientside
