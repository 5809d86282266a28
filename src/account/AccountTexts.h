/*
 * Gathers the account screens' shown texts, a preference key, image names and numeric limits as
 * inline constexpr constants, grouped by screen. Being inline, each has one definition across
 * every file that includes the header. Form checks such as firstFailure return these arrays
 * directly as their message pointers.
 */
#pragma once

// Texts and preference keys of the account screens, written once.
namespace mirvale::account {

// Preferences.
inline constexpr char kAppLoginStatusForStartUrl[] = "kAppLoginStatusForStartUrl";

// Sign-in.
inline constexpr char kLoginTitle[] = "登录";
// It has the same text as kLoginTitle but is a separate constant, so either can be changed without
// the other.
inline constexpr char kLoginButton[] = "登录";
inline constexpr char kRegisterButton[] = "注册";
// The trailing spaces belong to the string, so they set the gap after the link text; the returning
// variant differs only by its question mark.
inline constexpr char kForgetPasswordLink[] = "忘记密码  ";
inline constexpr char kForgetPasswordLinkReturning[] = "忘记密码？  ";
inline constexpr char kForgetPasswordLog[] = "忘记密码";
inline constexpr char kPhoneTitle[] = "手机号";
inline constexpr char kPasswordTitle[] = "密码";
inline constexpr char kPhonePlaceholder[] = "请输入手机号";
inline constexpr char kPasswordPlaceholder[] = "请输入密码";
inline constexpr char kInvalidMobile[] = "请输入正确的手机号码";
inline constexpr char kPasswordLengthRule[] = "请输入规定长度密码";
// Its text matches kPasswordPlaceholder; changing one does not change the other.
inline constexpr char kPasswordEmpty[] = "请输入密码";
inline constexpr char kSyncUserInformationFailed[] = "同步用户信息错误";
inline constexpr char kLoginSucceeded[] = "登录成功";
inline constexpr char kVerifyButton[] = "获取验证码";
// An image name, not a shown text.
inline constexpr char kPlaceholderPortrait[] = "ren";

// Registration.
inline constexpr char kRegistryTitle[] = "注册";
inline constexpr char kVerifyCodeTitle[] = "验证码";
inline constexpr char kVerifyCodePlaceholder[] = "请输入验证码";
inline constexpr char kRealNameTitle[] = "真实姓名";
inline constexpr char kRealNamePlaceholder[] = "请输入真实姓名";
inline constexpr char kDepartmentTitle[] = "选择科室";
inline constexpr char kDepartmentPlaceholder[] = "请选择科室";
// The 6 and 10 are written into the text, so changing kPasswordMinLength or kPasswordMaxLength
// leaves this placeholder and the reset one unchanged.
inline constexpr char kNewPasswordPlaceholder[] = "请设置6-10位密码";
inline constexpr char kInvalidVerifyCode[] = "请输入正确的验证码";
inline constexpr char kRealNameEmpty[] = "请输入真实姓名";
inline constexpr char kDepartmentEmpty[] = "请选择科室";
inline constexpr char kVerifyCodeSent[] = "验证码已发送";
inline constexpr char kVerifySucceeded[] = "验证成功";
inline constexpr char kSigningUp[] = "正在登录...";
// The code button's remaining seconds ("60s" … "1s").
inline constexpr char kCountdownFormat[] = "%1s";
// firstFailure compares the code's QString size with this, so a code of 5 or 7 characters fails
// with kInvalidVerifyCode.
inline constexpr int kVerifyCodeLength = 6;

// Password reset.
inline constexpr char kRetrieveTitle[] = "找回密码";
inline constexpr char kConfirmChange[] = "确认修改";
inline constexpr char kNewPasswordTitle[] = "新密码";
inline constexpr char kResetPasswordPlaceholder[] = "请设置6-10字符密码";
inline constexpr char kResetSucceeded[] = "重置密码成功";

// The two-step reset's first screen, and the reset screen built on a scroll view.
inline constexpr char kNextStep[] = "下一步";
inline constexpr char kAccountTitle[] = "账号";
inline constexpr char kRetrievePhonePlaceholder[] = "输入你的手机号";
inline constexpr char kRetrieveCodePlaceholder[] = "输入手机验证码";
inline constexpr char kRetrievePasswordPlaceholder[] = "输入你的新密码";
inline constexpr char kConfirmSubmitButton[] = "确认提交";
inline constexpr char kVerifyCodeEmpty[] = "请输入验证码";
// The phone number length in characters.
inline constexpr int kPhoneNumberLength = 11;

// The introduction pages: what screen readers call their invisible ways
// out, and the first-run pages' pictures.
inline constexpr char kSkipIntroName[] = "跳过";
inline constexpr char kStartIntroName[] = "立即体验";
// Three picture names in page order; the element count comes from the initializer.
inline constexpr const char* kStartPageImages[] = {"startPage1", "startPage2", "startPage3"};

// Seconds a backend failure of registration or reset shows its text.
inline constexpr double kFailureSeconds = 2.0;

// Approval status screen.
inline constexpr char kPendingHeadline[] = "信息审核中";
inline constexpr char kPendingSentence[] = "您的信息正在审核中，我们的工作人员会尽快与您联系";
inline constexpr char kRefusedHeadline[] = "信息审核未通过";
inline constexpr char kRefusedSentence[] = "很抱歉您的信息没有审核通过！";
inline constexpr char kSubmittedHeadline[] = "申请提交成功";
inline constexpr char kSubmittedSentence[] = "您信息已提交成功，我们的工作人员会尽快与您联系";
// These image names carry a file extension, while names such as kArticlesIcon and kSettingIcon do
// not.
inline constexpr char kExclamationImage[] = "excalmatoryMark.png";
inline constexpr char kRightMarkImage[] = "rightMark.png";
inline constexpr char kGotoPersonalCenter[] = "跳转到个人中心";

// Settings and sign-out.
inline constexpr char kSettingTitle[] = "设置";
inline constexpr char kClearCacheRow[] = "清除缓存";
inline constexpr char kLogoutRow[] = "退出登录";
inline constexpr char kClearCacheQuestion[] = "确定清除缓存？";
// Each question has its own confirm text, while kCancel serves both.
inline constexpr char kClearCacheConfirm[] = "确认";
inline constexpr char kLogoutQuestion[] = "确定退出登录？";
inline constexpr char kLogoutConfirm[] = "退出";
inline constexpr char kCancel[] = "取消";
inline constexpr char kLoggedOut[] = "已退出登录";
// Half a second, shorter than kMessageSeconds and kFailureSeconds.
inline constexpr double kLoggedOutSeconds = 0.5;

// Personal centre.
inline constexpr char kPersonalCenterTitle[] = "个人中心";
inline constexpr char kArticlesRow[] = "我的文章";
inline constexpr char kNotSignedIn[] = "未登录";
inline constexpr char kArticlesIcon[] = "icon_08";
inline constexpr char kSettingIcon[] = "setting";

// The doctor's articles and the article page.
inline constexpr char kArticleTitle[] = "文章";
inline constexpr char kNewsCenterTitle[] = "资讯中心";
inline constexpr char kArticlesFailed[] = "获取文章失败";
inline constexpr char kNoArticles[] = "还没有发表过文章";
inline constexpr char kNoArticlesImage[] = "familyHouse.png";
// A page whose address the app does not open.
inline constexpr char kPageLoadFailed[] = "加载失败";

// Personal information editor.
inline constexpr char kPersonalInfoTitle[] = "个人资料";
inline constexpr char kHeadImageRow[] = "头像";
inline constexpr char kNameRow[] = "姓名";
inline constexpr char kDepartmentRow[] = "科室";
inline constexpr char kHospitalRow[] = "所在医院";
inline constexpr char kLevelRow[] = "职级";
inline constexpr char kDescriptionRow[] = "一句话介绍";
inline constexpr char kSpecializeRow[] = "擅长及诊所介绍";
inline constexpr char kEducationRow[] = "医学教育背景";
inline constexpr char kAchievementRow[] = "学术成果、获奖介绍";
// The embedded newline splits the hint into two lines when shown.
inline constexpr char kDescriptionHint[] =
    "请用一句话描述您擅长治疗的疾病，例如：\n胸闷、心功能不全、心绞痛、高血压等疾病有丰富的治疗经验";
inline constexpr char kSubmitButton[] = "提交";
inline constexpr char kSkipButton[] = "以后再完善";
inline constexpr char kCompletionHeadline[] = "恭喜您，注册成功！";
inline constexpr char kCompletionSentence[] = "请您继续完善信息";
inline constexpr char kCompletionHint[] = "您的信息越完善，越会吸引更多会员问诊";
inline constexpr char kProfileSaved[] = "修改个人资料成功";
inline constexpr char kProfileSaveFailed[] = "修改个人资料失败";

// Head image: the action sheet, the camera alert and the upload.
inline constexpr char kCameraLog[] = "相机";
inline constexpr char kTakePhoto[] = "拍照";
inline constexpr char kPhotoAlbum[] = "从相册选取";
inline constexpr char kCameraUnavailable[] = "无法使用相机";
inline constexpr char kConfirm[] = "确定";
inline constexpr char kHeadImageUploading[] = "头像上传中...";
inline constexpr char kHeadImageUploaded[] = "头像上传成功";
inline constexpr char kHeadImageUploadFailed[] = "头像上传失败";
// The file name the head image is given for upload.
inline constexpr char kHeadImageFileName[] = "userheadimage.png";

// Introduction screen.
inline constexpr char kIntroduceTitle[] = "沐澜";
inline constexpr char kEnterButton[] = "现在进驻";
inline constexpr char kHaveAccountLink[] = "已有账号？  ";

// Password lengths on the form sign-in screen.
inline constexpr int kPasswordMinLength = 6;
// Together with kPasswordMinLength, this sets the bounds for form sign-in passwords.
inline constexpr int kPasswordMaxLength = 10;

// Seconds a failed check or request shows its text.
inline constexpr double kMessageSeconds = 1.0;

// Single-choice list.
inline constexpr char kSelectListTitle[] = "选择科室";
inline constexpr char kTickImage[] = "checkBox.png";
// The four choices in the order they are listed.
inline constexpr const char* kProfessionalTitles[] = {"主治医师", "副主任医师", "主任医师", "住院医师"};

}  // namespace mirvale::account
