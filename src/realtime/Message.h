#pragma once

#include <QJsonObject>
#include <QString>

namespace realtime {

// Media types of typed messages. Any other negative type is carried untouched.
inline constexpr int kMediaTypeText = -1;
inline constexpr int kMediaTypeImage = -2;

// One message of a conversation. Typed messages (text, image, other kinds)
// carry a JSON payload; common messages carry a plain string.
class Message {
public:
    Message() = default;

    static Message textMessage(const QString& text, const QJsonObject& attributes = {});
    // The file is uploaded when the message is sent; its URL, width and height
    // are filled in then.
    static Message imageMessage(const QString& text, const QString& attachedFilePath,
                                const QJsonObject& attributes = {});
    // Any other typed kind: the payload travels as given, with its media type.
    static Message typedMessage(int mediaType, const QJsonObject& payload);
    static Message commonMessage(const QString& content);

    // As stored: media type 0 for a common message.
    static Message fromStored(int mediaType, const QString& content);
    QString storedContent() const;

    bool isTyped() const { return mediaType_ != 0; }
    int mediaType() const { return mediaType_; }
    QString text() const;
    QJsonObject attributes() const;
    // Whether an attribute, or another part of a typed message's payload (its
    // file, a kind's own data), goes more than `levels` deep; each is at level
    // 1, as a conversation's attributes are.
    bool nestsDeeperThan(int levels) const;
    QJsonObject payload() const { return payload_; }
    QString content() const { return content_; }

    // Image messages.
    QString localFilePath() const { return localFilePath_; }
    QString fileUrl() const;
    double width() const;
    double height() const;
    void setFile(const QString& url, double width, double height);

    // Set by the service when the message is stored.
    QString messageId() const { return messageId_; }
    QString conversationId() const { return conversationId_; }
    QString clientId() const { return clientId_; }
    qint64 sendTimestamp() const { return sendTimestamp_; }
    qint64 sequence() const { return sequence_; }
    void setStored(const QString& messageId, const QString& conversationId,
                   const QString& clientId, qint64 sendTimestamp, qint64 sequence);

private:
    int mediaType_ = 0;
    QJsonObject payload_;
    QString content_;
    QString localFilePath_;
    QString messageId_;
    QString conversationId_;
    QString clientId_;
    qint64 sendTimestamp_ = 0;
    qint64 sequence_ = 0;
};

}  // namespace realtime
