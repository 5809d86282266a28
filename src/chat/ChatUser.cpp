#include "chat/ChatUser.h"

#include <QJsonDocument>

#include "ui/Preferences.h"

namespace mirvale {

QString ChatUser::decodeString(const QJsonObject& coder, const char* key) {
    const QJsonValue value = coder.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

void ChatUser::encodeString(QJsonObject& coder, const char* key, const QString& value) {
    if (!value.isNull()) coder.insert(QLatin1String(key), value);
}

ChatUser::ChatUser(const QString& userId, const QString& name, const QUrl& avatarURL, const QString& clientId)
    : userId_(userId), name_(name), avatarURL_(avatarURL), clientId_(clientId) {}

ChatUser::ChatUser(const QString& userId, const QString& name, const QUrl& avatarURL)
    : ChatUser(userId, name, avatarURL, userId) {}

ChatUser::ChatUser(const QString& clientId) : clientId_(clientId) {}

ChatUser::ChatUser(const QJsonObject& coder)
    : userId_(decodeString(coder, kUserIdKey)),
      name_(decodeString(coder, kNameKey)),
      clientId_(decodeString(coder, kClientIdKey)) {
    const QString avatar = decodeString(coder, kAvatarURLKey);
    if (!avatar.isNull()) avatarURL_ = QUrl(avatar);
}

ChatUserPtr ChatUser::userWithUserId(const QString& userId, const QString& name, const QUrl& avatarURL,
                                     const QString& clientId) {
    return std::make_shared<ChatUser>(userId, name, avatarURL, clientId);
}

ChatUserPtr ChatUser::userWithUserId(const QString& userId, const QString& name, const QUrl& avatarURL) {
    return std::make_shared<ChatUser>(userId, name, avatarURL);
}

ChatUserPtr ChatUser::userWithClientId(const QString& clientId) { return std::make_shared<ChatUser>(clientId); }

bool ChatUser::isEqualToUer(const ChatUser& other) const {
    // Identity of the id string: a copy of a participant shares its data.
    return userId_.constData() == other.userId_.constData();
}

ChatUserPtr ChatUser::copy() const { return std::make_shared<ChatUser>(*this); }

void ChatUser::encodeWithCoder(QJsonObject& coder) const {
    encodeString(coder, kUserIdKey, userId_);
    encodeString(coder, kNameKey, name_);
    if (avatarURL_.isValid()) coder.insert(QLatin1String(kAvatarURLKey), avatarURL_.toString());
    encodeString(coder, kClientIdKey, clientId_);
}

QByteArray ChatUser::archivedData() const {
    QJsonObject coder;
    encodeWithCoder(coder);
    return QJsonDocument(coder).toJson(QJsonDocument::Compact);
}

ChatUserPtr ChatUser::unarchiveWithData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return nullptr;
    return std::make_shared<ChatUser>(document.object());
}

void ChatUser::saveToDiskWithKey(const QString& key) const {
    ui::Preferences& preferences = ui::Preferences::standard();
    preferences.setString(key, QString::fromUtf8(archivedData()));
    preferences.synchronize();
}

ChatUserPtr ChatUser::loadFromDiskWithKey(const QString& key) {
    ui::Preferences& preferences = ui::Preferences::standard();
    if (!preferences.contains(key)) return nullptr;
    return unarchiveWithData(preferences.stringForKey(key).toUtf8());
}

}  // namespace mirvale
