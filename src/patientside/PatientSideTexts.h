#pragma once

// Texts and image names of the patient-side service screens, written once.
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

}  // namespace mirvale::patientside
