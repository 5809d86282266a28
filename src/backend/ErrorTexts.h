#pragma once

// Every text an error of this client can carry. The screens show them as they
// are, so they are written for the person using the app.
namespace backend::texts {

inline constexpr char kWrongPassword[] = "密码错误";
inline constexpr char kNoSuchUser[] = "用户不存在";
inline constexpr char kUsernameTaken[] = "用户名已被占用";
inline constexpr char kMobileTaken[] = "手机号已被注册";
inline constexpr char kCodeWrongOrExpired[] = "验证码错误或已过期";
inline constexpr char kTooManyTries[] = "尝试次数过多，请稍后再试";
inline constexpr char kSendTooOften[] = "发送过于频繁，请稍后再试";
// A lane locked by wrong passwords: waiting never opens it, a reset does.
inline constexpr char kAccountLocked[] = "密码错误次数过多，账号已锁定，请通过忘记密码重设密码";
// A day's codes spent; %1: when the next code can come ("12月16日 04:53").
// A number with an account (a reset code) may also be opened by the operator.
inline constexpr char kNumberCodesUsedUpFormat[] = "该手机号今日验证码已达上限，请于%1后再试";
inline constexpr char kAccountCodesUsedUpFormat[] = "该手机号今日验证码已达上限，请于%1后再试，或联系客服解锁账号";
inline constexpr char kDeviceCodesUsedUpFormat[] = "本设备今日验证码已达上限，请于%1后再试";
inline constexpr char kMobileNotVerified[] = "手机号未验证";
inline constexpr char kUsernameNotMobile[] = "用户名必须是验证过的手机号";
inline constexpr char kNetworkError[] = "网络错误";
inline constexpr char kInvalidMobile[] = "手机号码格式不正确";
inline constexpr char kEmptyPassword[] = "密码不能为空";
inline constexpr char kPasswordTooShort[] = "请输入规定长度密码";
inline constexpr char kEmptyUsername[] = "用户名不能为空";
inline constexpr char kNotSignedIn[] = "请先登录";
inline constexpr char kSessionInvalid[] = "登录已失效，请重新登录";
inline constexpr char kForbidden[] = "没有权限执行此操作";
inline constexpr char kObjectNotFound[] = "对象不存在";
inline constexpr char kInvalidName[] = "类名或字段名不合法";
inline constexpr char kInvalidQuery[] = "查询条件不合法";
inline constexpr char kInvalidValue[] = "字段值不合法";
inline constexpr char kValueTooLong[] = "内容超出长度上限";
inline constexpr char kInvalidCharacters[] = "含有不允许的字符";
inline constexpr char kUnsavedFile[] = "文件尚未保存";
inline constexpr char kFileFailed[] = "文件保存失败";
inline constexpr char kFileTooLarge[] = "文件过大";
inline constexpr char kBadCredentials[] = "应用标识或客户端密钥不匹配";
inline constexpr char kNotInitialised[] = "服务目录尚未初始化";
inline constexpr char kNotSetUp[] = "客户端尚未初始化";
inline constexpr char kServiceError[] = "服务内部错误";

}  // namespace backend::texts
