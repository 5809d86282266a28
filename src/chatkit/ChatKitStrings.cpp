#include "chatkit/ChatKitStrings.h"

#include <QHash>

namespace chatkit {

QString localizedString(const QString& key) {
    static const QHash<QString, QString> table = {
        {QString::fromUtf8(strings::kCopy), QStringLiteral("复制")},
        {QString::fromUtf8(strings::kTranspond), QStringLiteral("转发")},
        {QString::fromUtf8(strings::kDelete), QStringLiteral("删除")},
        {QString::fromUtf8(strings::kSend), QStringLiteral("发送")},
        {QString::fromUtf8(strings::kCamera), QStringLiteral("拍摄")},
        {QString::fromUtf8(strings::kPhotos), QStringLiteral("照片")},
        {QString::fromUtf8(strings::kLoading), QStringLiteral("加载中...")},
        {QString::fromUtf8(strings::kSendFailed), QStringLiteral("发送失败")},
        {QString::fromUtf8(strings::kLoadFailed), QStringLiteral("会话加载失败")},
        {QString::fromUtf8(strings::kImagePreview), QStringLiteral("[图片]")},
        {QString::fromUtf8(strings::kLocationPreview), QStringLiteral("[位置]")},
        {QString::fromUtf8(strings::kUnsupported), QStringLiteral("[暂不支持的消息]")},
        {QString::fromUtf8(strings::kDone), QStringLiteral("确定")},
        {QString::fromUtf8(strings::kCancel), QStringLiteral("取消")},
        {QString::fromUtf8(strings::kKickedTitle), QStringLiteral("下线通知")},
        {QString::fromUtf8(strings::kKickedMessage), QStringLiteral("你的账号在其他地方登录")},
        {QString::fromUtf8(strings::kReconnect), QStringLiteral("重新登录")},
        {QString::fromUtf8(strings::kHoldToTalk), QStringLiteral("按住 说话")},
        {QString::fromUtf8(strings::kNotConfigured), QStringLiteral("聊天组件尚未配置")},
    };
    return table.value(key);
}

}  // namespace chatkit
