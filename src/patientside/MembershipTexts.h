#pragma once

// Texts of the membership page, its area picker and the news centre, written once.
namespace mirvale::membership {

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

}  // namespace mirvale::membership
