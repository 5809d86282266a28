#pragma once

// Texts, image names and reuse identifiers of the patient-side consultation
// screens, written once.
namespace mirvale::consulttexts {

// Menu.
inline constexpr char kConsultTitle[] = "咨询";
inline constexpr char kApplyForMember[] = "申请会员";
inline constexpr char kBannerText[] = "专家组为您及时答疑解惑";
inline constexpr char kRulesPage[] = "/consultingrules.html";
inline constexpr char kApplyPage[] = "/apply.html";
inline constexpr char kApplyPageIdQuery[] = "?id=";
inline constexpr char kWantConsultImage[] = "want_consult_icon.png";
inline constexpr char kWantConsultTitle[] = "我要咨询";
inline constexpr char kWantConsultContent[] = "有疑惑,找专家组";
inline constexpr char kHistoryImage[] = "consult_history_icon.png";
inline constexpr char kHistoryTitle[] = "历史咨询";
inline constexpr char kHistoryContent[] = "咨询记录都在这";
inline constexpr char kChatGroupImage[] = "chat_group_icon.png";
inline constexpr char kChatGroupTitle[] = "热聊群";
inline constexpr char kChatGroupContent[] = "每个科室的热聊群都在这";
inline constexpr char kMembershipAlert[] = "您并非我们的会员，申请成为会员后才能预约就医";
inline constexpr char kLookAgain[] = "再看看";
inline constexpr char kNetworkFailure[] = "网络异常";
inline constexpr char kConsultCellIdentifier[] = "consultCellIdentifier";
inline constexpr char kTipText[] =
    "请详细描述您的症状、疾病和身体状况，我们会为您匹配相应的专家并保证您的隐私安全";
inline constexpr char kTipCellIdentifier[] = "VARQConsultTipCell";

// Department grid and doctor list.
inline constexpr char kChooseDepartmentFindDoctor[] = "选择科室找医生";
inline constexpr char kDepartmentCellIdentifier[] = "RDepartmentSelectCellID";
inline constexpr char kDoctorCellIdentifier[] = "RDoctorSelectCellID";
inline constexpr char kDoctorPlaceholder[] = "text_subcrible@2x.jpg";
inline constexpr char kNoIntroduction[] = "暂无介绍";
inline constexpr int kDoctorPageSize = 10;

// Doctor detail (sample content).
inline constexpr char kDetailHeaderCellIdentifier[] = "RDoctorDetailHeaderCellID";
inline constexpr char kDetailCellIdentifier[] = "RDoctorDetailCellID";
inline constexpr char kSampleDoctorName[] = "林文博";
inline constexpr char kSampleDepartment[] = "内科";
inline constexpr char kSampleLevel[] = "副主任医师";
inline constexpr char kSampleHospital[] = "市第一人民医院";
inline constexpr char kSampleServiceNumber[] = "120";
inline constexpr char kServiceCaption[] = "服务人次";
inline constexpr char kIntroductionTip[] = "一句话介绍";
inline constexpr char kIntroductionSentence[] = "我是一句话介绍";

// Department chooser.
inline constexpr char kChooseDepartmentTitle[] = "选择科室";

// New consultation.
inline constexpr char kMyConsultTitle[] = "我要咨询";
inline constexpr char kSubmit[] = "提交";
inline constexpr char kPleaseChoose[] = "请选择";
inline constexpr char kHeaderIndicator[] = "header_indicator2";
inline constexpr char kChooseDepartmentFirst[] = "请选择科室";
inline constexpr char kEnterConsultContent[] = "请输入咨询内容";
inline constexpr char kSendSucceeded[] = "发送成功";
inline constexpr char kConsultFailed[] = "咨询失败";
inline constexpr char kPhotoMessageText[] = "图片";
inline constexpr char kDeleteItem[] = "删除";
inline constexpr char kContentCellIdentifier[] = "VARQConsultContentCell";

// Input bar and photos.
inline constexpr char kCameraImage[] = "camera";
inline constexpr char kTakePhoto[] = "拍照";
inline constexpr char kFromAlbum[] = "从相册选区";
inline constexpr char kCancel[] = "取消";
inline constexpr char kNoCamera[] = "无法使用相机";
inline constexpr char kConfirm[] = "确定";
inline constexpr char kCameraLog[] = "相机";
inline constexpr char kPhotoFileFormat[] = "%1.png";
inline constexpr char kInputFieldName[] = "输入咨询内容";
// The bar's camera button, named by what it does: "拍照" is the sheet's first choice.
inline constexpr char kCameraButtonName[] = "添加图片";

// Consultation detail and bubbles.
inline constexpr char kDetailTitle[] = "咨询详情";
inline constexpr char kMyCellIdentifier[] = "VARQMyConsultCell";
inline constexpr char kAnswerCellIdentifier[] = "VARQConsultAnswerCell";
inline constexpr char kExpertGroupName[] = "沐澜专家组";
inline constexpr char kOwnBubble[] = "chatBG3.png";
inline constexpr char kAnswerBubble[] = "chatBG4.png";
inline constexpr char kOwnAvatarPlaceholder[] = "icon_defaults_2";
// The own avatar's accessible name when the user's record has no name.
inline constexpr char kOwnAvatarName[] = "头像";
inline constexpr char kImagePlaceholder[] = "image_placeholder";
inline constexpr char kExpertIcon[] = "icon";
inline constexpr char kSendLog[] = "发送信息";
inline constexpr char kSendFailed[] = "发送失败";

// Relative times.
inline constexpr char kJustNow[] = "刚刚";
inline constexpr char kMinutesAgo[] = "%1分钟前";
inline constexpr char kHoursAgo[] = "%1小时前";
inline constexpr char kWithinYearFormat[] = "MM月dd日 HH:mm";
inline constexpr char kOlderFormat[] = "yyyy年MM月dd日";

// History.
inline constexpr char kHistoryCellIdentifier[] = "VARQConsultHistoryCell";
inline constexpr char kNewReplyMark[] = "●有新答复";
inline constexpr char kDepartmentTimeFormat[] = "%1  |  %2";

// My messages.
inline constexpr char kMyMessagesTitle[] = "我的信息";
inline constexpr char kNotificationsSegment[] = "通知";
inline constexpr char kConsultSegment[] = "咨询";
inline constexpr char kNotificationCellIdentifier[] = "VARQNotificationCell";

}  // namespace mirvale::consulttexts
