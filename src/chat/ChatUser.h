#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "chatkit/Participant.h"

namespace mirvale {

class ChatUser;
using ChatUserPtr = std::shared_ptr<ChatUser>;

// A chat participant as the program hands it to the chat component: the
// backend user behind a chat client id (a mobile number), with the name and
// avatar of its profile row. Absent fields are null strings / invalid URLs.
class ChatUser : public chatkit::Participant {
public:
    ChatUser(const QString& userId, const QString& name, const QUrl& avatarURL, const QString& clientId);
    // The client id is the user id.
    ChatUser(const QString& userId, const QString& name, const QUrl& avatarURL);
    // Only the client id.
    explicit ChatUser(const QString& clientId);
    // From a keyed archive (see encodeWithCoder).
    explicit ChatUser(const QJsonObject& coder);

    static ChatUserPtr userWithUserId(const QString& userId, const QString& name, const QUrl& avatarURL,
                                      const QString& clientId);
    static ChatUserPtr userWithUserId(const QString& userId, const QString& name, const QUrl& avatarURL);
    static ChatUserPtr userWithClientId(const QString& clientId);

    QString userId() const override { return userId_; }
    QString name() const override { return name_; }
    QUrl avatarURL() const override { return avatarURL_; }
    QString clientId() const override { return clientId_; }
    void setClientId(const QString& clientId) { clientId_ = clientId; }

    // True when both hold the very same user id string (shared data), not
    // merely an equal text.
    bool isEqualToUer(const ChatUser& other) const;
    ChatUserPtr copy() const;

    // The keyed archive: "userId", "name", "avatarURL", "clientId"; absent
    // fields are left out and read back as absent.
    void encodeWithCoder(QJsonObject& coder) const;
    QByteArray archivedData() const;
    // Nothing when the data is not an archive of a participant.
    static ChatUserPtr unarchiveWithData(const QByteArray& data);

    // Kept in the standard preferences under the key.
    void saveToDiskWithKey(const QString& key) const;
    // Nothing when nothing (or no participant) is stored under the key.
    static ChatUserPtr loadFromDiskWithKey(const QString& key);

private:
    static constexpr char kUserIdKey[] = "userId";
    static constexpr char kNameKey[] = "name";
    static constexpr char kAvatarURLKey[] = "avatarURL";
    static constexpr char kClientIdKey[] = "clientId";
    static QString decodeString(const QJsonObject& coder, const char* key);
    static void encodeString(QJsonObject& coder, const char* key, const QString& value);

    QString userId_;
    QString name_;
    QUrl avatarURL_;
    QString clientId_;
};

}  // namespace mirvale
