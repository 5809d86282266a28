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
inline constexpr char kRecordDeleted[] = "删除成功";
inline constexpr char kPhoto[] = "照片";

// Chat-group patient list.
inline constexpr char kGroupPatientsTitle[] = "患者病历";
// The member that is the patient: the archive a patient's row opens.
inline constexpr char kSelfRelationship[] = "自己";
inline constexpr char kNoOwnArchive[] = "该患者还没有本人档案";

// Patient side: family members (list and form).
inline constexpr char kFamilyTitle[] = "我的家庭成员";
inline constexpr char kFamilyAdd[] = "添加";
inline constexpr char kFamilyUpdate[] = "更新";
inline constexpr char kFamilyEmpty[] = "还没有家庭成员，现在就添加";
inline constexpr char kFamilyEmptyButton[] = "添加新成员";
inline constexpr char kFamilyEmptyImage[] = "familyHouse.png";
inline constexpr char kFamilyDeleteTitle[] = " 删除";
inline constexpr char kFamilyDeleted[] = "删除成功";
inline constexpr char kFamilyNameFormat[] = "%1-%2";
inline constexpr char kFamilyPicked[] = "docSelected.png";
inline constexpr char kFamilyNotPicked[] = "docNoSelected.png";
inline constexpr char kArrowImage[] = "icon_59";
inline constexpr char kFamilyNameTitle[] = "姓名";
inline constexpr char kFamilyPhoneTitle[] = "手机号";
inline constexpr char kFamilyIdTitle[] = "身份证号";
inline constexpr char kFamilyRelationTitle[] = "关系";
inline constexpr char kFamilyNamePlaceholder[] = "请输入姓名";
inline constexpr char kFamilyPhonePlaceholder[] = "请输入手机号";
inline constexpr char kFamilyIdPlaceholder[] = "请输入身份证号";
inline constexpr char kRelationSelf[] = "自己";
inline constexpr char kRelationHusband[] = "丈夫";
inline constexpr char kRelationWife[] = "妻子";
inline constexpr char kRelationFather[] = "父亲";
inline constexpr char kRelationMother[] = "母亲";
inline constexpr char kRelationSon[] = "儿子";
inline constexpr char kRelationDaughter[] = "女儿";
inline constexpr char kMissingPatientName[] = "请输入病人姓名";
inline constexpr char kMissingIdNumber[] = "请输入身份证号";
inline constexpr char kMissingPhone[] = "请输入电话号码";
inline constexpr char kMissingRelation[] = "请输入与病人关系";
inline constexpr char kInvalidPhone[] = "请输入正确电话号码";
inline constexpr char kInvalidIdNumber[] = "请输入正确身份证号";
inline constexpr char kSaved[] = "保存成功";
inline constexpr char kSaveFailed[] = "保存失败";

// Patient side: basic health information.
inline constexpr char kHealthTitle[] = "基础健康信息";
inline constexpr char kHealthEdit[] = "编辑";
inline constexpr char kHealthSubmit[] = "提交";
inline constexpr char kHealthEmpty1[] = "你还没有添加个人基础健康信息";
inline constexpr char kHealthEmpty2[] = "点击添加！";
inline constexpr char kHealthEmptyButton[] = "添加";
inline constexpr char kEmptyImage[] = "empty.png";
inline constexpr char kHealthName[] = "姓名";
inline constexpr char kHealthSex[] = "性别";
inline constexpr char kHealthBirthday[] = "生日";
inline constexpr char kHealthMarried[] = "婚否";
inline constexpr char kHealthHistory[] = "病史简述";
inline constexpr char kNotFilled[] = "未填写";
inline constexpr char kHistoryPlaceholder[] = "无";
inline constexpr char kMale[] = "男";
inline constexpr char kFemale[] = "女";
inline constexpr char kSecret[] = "保密";
inline constexpr char kMarried[] = "已婚";
inline constexpr char kUnmarried[] = "未婚";
inline constexpr char kDayFormat[] = "yyyy-MM-dd";
inline constexpr char kNameEditorTitle[] = "姓名";

// Both patient-side forms show a text overlay this long.
inline constexpr double kMessageSeconds = 1.0;

// New record form.
inline constexpr char kNewRecordTitle[] = "新增医疗档案";
inline constexpr char kTitleRow[] = "标题";
inline constexpr char kDepartmentRow[] = "科室";
inline constexpr char kPhotosRow[] = "诊断图片";
inline constexpr char kSave[] = "保存";
inline constexpr char kTakePhoto[] = "拍照";
inline constexpr char kPickFromAlbum[] = "从相册选取";
inline constexpr char kCancel[] = "取消";
inline constexpr char kNoCamera[] = "无法使用相机";
inline constexpr char kConfirm[] = "确定";
// The counter of a library pick's uploads: the photo being stored, of how many.
inline constexpr char kUploadingCounter[] = "图片上传中...(%1/%2)";
inline constexpr char kUploading[] = "图片上传中...";
inline constexpr char kUploadFailed[] = "图片上传失败";
inline constexpr char kEnterTitle[] = "请输入标题";
inline constexpr char kTitleTooLong[] = "标题长度不能超过20个字";
inline constexpr char kChooseDepartment[] = "请选择科室";
inline constexpr char kEnterRemark[] = "请输入备注";
// The photo file's name in the service.
inline constexpr char kPhotoFileName[] = "document";
inline constexpr char kRemovePhotoImage[] = "deletePhoto";
// What screen readers say for a held photo and its remove button.
inline constexpr char kPhotoNumber[] = "诊断图片%1";
inline constexpr char kRemovePhoto[] = "删除诊断图片%1";

// The patient's own archive and the form that adds a record to it.
inline constexpr char kOwnArchiveTitle[] = "医疗档案";
inline constexpr char kAddArchive[] = "新增";
inline constexpr char kEmptyArchiveImage[] = "empty";
inline constexpr char kEmptyArchiveLine1[] = "你还没有医疗档案，开始上传";
inline constexpr char kEmptyArchiveLine2[] = "你的档案吧";
inline constexpr char kCameraUpload[] = "拍照上传";
inline constexpr char kCameraUnavailable[] = "无法使用相机";
inline constexpr char kArchivePhotoPlaceholder[] = "tupian";
inline constexpr char kArchiveCardTypeSample[] = "病历";
inline constexpr char kArchiveCardTimeSample[] = "2015.06.15 15:00";
inline constexpr char kArchiveRemarkCaption[] = "备注:";
inline constexpr char kDeleteArchiveImage[] = "deleteBtn";
inline constexpr char kDeleteArchiveQuestion[] = "确定删除档案?";
inline constexpr char kDelete[] = "删除";
inline constexpr char kDeleteFailed[] = "删除失败";
// Notification a saved record posts; the archive reloads when next shown.
inline constexpr char kRefreshArchiveNotification[] = "refreshArchiveViewController";

inline constexpr char kSubmit[] = "提交";
inline constexpr char kArchiveTypeCase[] = "病例";
inline constexpr char kArchiveTypeCheckup[] = "体检报告";
inline constexpr char kArchiveTypeOther[] = "其他";
inline constexpr char kTypeUnselectedImage[] = "icon_56";
inline constexpr char kTypeSelectedImage[] = "icon_58";
inline constexpr char kRemarkPanelCaption[] = "备注";
inline constexpr char kRemarkPlaceholder[] = "如有，请填写备注";
inline constexpr char kPromptTitle[] = "提示";
inline constexpr char kChooseArchiveType[] = "请选择档案类型";
inline constexpr char kSaving[] = "正在保存";
inline constexpr char kArchiveSaved[] = "档案保存成功";

}  // namespace mirvale::patients
