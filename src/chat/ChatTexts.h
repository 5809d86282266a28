#pragma once

#include <QString>
#include <QVariantMap>

#include "realtime/Error.h"

// Texts, keys and names of the chat glue, kept in one place.
namespace mirvale::chattexts {

inline constexpr char kChatUserIdKey[] = "CHAT_KEY_USERID";
// Domain of the errors the chat set-up makes itself.
inline constexpr char kChatServiceSetupDomain[] = "ChatServiceSetup";
// Domain of the chat glue's own errors (ChatUtil::errorWithText).
inline constexpr char kChatUtilDomain[] = "ChatUtil";
// Domain of errors of the network loading layer.
inline constexpr char kNetworkErrorDomain[] = "NetworkErrorDomain";
inline constexpr char kCodeKey[] = "code";

inline constexpr char kLoginSucceeded[] = "登陆成功";
inline constexpr char kLoginUserIdFormat[] = "User Id 是 : %1";
inline constexpr char kLoginFailed[] = "登陆失败";
inline constexpr char kLogoutSucceeded[] = "退出成功";
inline constexpr char kLogoutFailed[] = "退出失败";
inline constexpr char kPeerChatTitle[] = "会诊";
inline constexpr char kClosingClient[] = "close client ...";
inline constexpr char kSettingGroupAvatar[] = "正在设置群头像";
inline constexpr char kBadgeOverflow[] = "···";

inline constexpr char kJoinFailed[] = "进群失败！";
inline constexpr char kContactAdministratorFormat[] = "请联系管理员%1";
inline constexpr char kGroupFull[] = "群已满";
inline constexpr char kLocationTitleFormat[] = "打开地理位置：%1";
inline constexpr char kLocationSubtitleFormat[] = "纬度：%1\n经度：%2";
inline constexpr char kForcedLogin[] = "正在强制登录...";
inline constexpr char kReconnecting[] = "正在重连聊天服务...";
inline constexpr char kNotGranted[] = "not granted";
inline constexpr char kUserIdsNil[] = "User ids is nil";
// Profile lookups stopped as the app quits; never shown.
inline constexpr char kLookupsCancelled[] = "Lookups cancelled";
inline constexpr char kMarkUnread[] = "标记为未读";
inline constexpr char kMarkRead[] = "标记为已读";
inline constexpr char kOwnProfileTitleFormat[] = "打开自己的主页 \nClientId是 : %1";
inline constexpr char kOwnProfileSubtitleFormat[] = "我自己的name是 : %1";
inline constexpr char kProfileTitleFormat[] = "打开用户主页 \nClientId是 : %1";
inline constexpr char kProfileSubtitleFormat[] = "name是 : %1";

inline constexpr char kForwardingFormat[] = "%1...";
inline constexpr char kForwardDone[] = "转发完成";
inline constexpr char kForwardFailedFormat[] = "转发失败 %1/%2";

inline constexpr char kNetworkErrorText[] = "网络连接发生错误";

inline constexpr char kListTitle[] = "会诊";
inline constexpr char kPersonalCenterImage[] = "icon_182";
inline constexpr char kBackImage[] = "goBack2";
inline constexpr char kMoreCameraTitle[] = "拍摄";
inline constexpr char kMorePhotoTitle[] = "照片";
inline constexpr char kMoreCameraImage[] = "chat_bar_icons_camera";
inline constexpr char kMorePhotoImage[] = "chat_bar_icons_pic";

inline constexpr char kSuccessIcon[] = "success.png";
inline constexpr char kErrorIcon[] = "error.png";

// An error the chat glue makes itself: its domain, code 0, and the code
// repeated in the user information under "code".
inline realtime::Error glueError(const char* domain, const QString& description) {
    return realtime::Error::make(QString::fromUtf8(domain), 0, description,
                                 QVariantMap{{QString::fromUtf8(kCodeKey), 0}});
}

// One of the chat set-up's own.
inline realtime::Error setupError(const char* description) {
    return glueError(kChatServiceSetupDomain, QString::fromUtf8(description));
}

}  // namespace mirvale::chattexts
