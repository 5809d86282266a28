#pragma once

// Texts of the shell's shared screens, written once.
namespace mirvale::shell {

// Text-input screens.
inline constexpr char kSaveButton[] = "保存";
inline constexpr char kPleaseEnter[] = "请输入%1";
inline constexpr char kMaximumLength[] = "%1最大长度为%2";
inline constexpr char kCounter[] = "%1/%2";

// The personal-centre buttons: their picture, and what screen readers call them.
inline constexpr char kPersonalCenterImage[] = "icon_182";
inline constexpr char kPersonalCenterName[] = "个人中心";

}  // namespace mirvale::shell

namespace mirvale::shell {

// What screen readers say for a banner's dot row.
inline constexpr char kPageOfPages[] = "第%1页，共%2页";

}  // namespace mirvale::shell

namespace mirvale::shell {

// What screen readers say for the turning image of a list that reloads.
inline constexpr char kLoadingName[] = "正在加载";

}  // namespace mirvale::shell

namespace mirvale::shell {

// What an error shows.
inline constexpr char kSomethingWentWrong[] = "出错了~";
inline constexpr char kNetworkUnavailable[] = "网络不可用，请检查设置";
inline constexpr char kConnectionTimedOut[] = "连接超时";

}  // namespace mirvale::shell
