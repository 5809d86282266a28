#include "realtime/Message.h"

#include <QJsonDocument>

#include "servicewatch/ServiceNesting.h"

namespace realtime {

namespace {
constexpr char kType[] = "type";
constexpr char kText[] = "text";
constexpr char kAttrs[] = "attrs";
constexpr char kFile[] = "file";
}  // namespace

Message Message::textMessage(const QString& text, const QJsonObject& attributes) {
    QJsonObject payload{{kType, kMediaTypeText}, {kText, text}};
    if (!attributes.isEmpty()) payload.insert(kAttrs, attributes);
    return typedMessage(kMediaTypeText, payload);
}

Message Message::imageMessage(const QString& text, const QString& attachedFilePath,
                              const QJsonObject& attributes) {
    QJsonObject payload{{kType, kMediaTypeImage}, {kText, text}};
    if (!attributes.isEmpty()) payload.insert(kAttrs, attributes);
    Message message = typedMessage(kMediaTypeImage, payload);
    message.localFilePath_ = attachedFilePath;
    return message;
}

Message Message::typedMessage(int mediaType, const QJsonObject& payload) {
    Message message;
    message.mediaType_ = mediaType;
    message.payload_ = payload;
    message.payload_.insert(kType, mediaType);
    return message;
}

Message Message::commonMessage(const QString& content) {
    Message message;
    message.content_ = content;
    return message;
}

Message Message::fromStored(int mediaType, const QString& content) {
    if (mediaType == 0) return commonMessage(content);
    const QJsonObject payload = QJsonDocument::fromJson(content.toUtf8()).object();
    return typedMessage(mediaType, payload);
}

QString Message::storedContent() const {
    if (!isTyped()) return content_;
    return QString::fromUtf8(QJsonDocument(payload_).toJson(QJsonDocument::Compact));
}

QString Message::text() const {
    return isTyped() ? payload_.value(kText).toString() : content_;
}

QJsonObject Message::attributes() const { return payload_.value(kAttrs).toObject(); }

bool Message::nestsDeeperThan(int levels) const {
    for (auto it = payload_.begin(); it != payload_.end(); ++it) {
        // The attributes' own object is no level of theirs.
        const int allowed = it.key() == QLatin1String(kAttrs) && it.value().isObject() ? levels + 1 : levels;
        if (servicewatch::ServiceNesting::deeperThan(it.value(), allowed)) return true;
    }
    return false;
}

QString Message::fileUrl() const {
    return payload_.value(kFile).toObject().value("url").toString();
}

double Message::width() const {
    return payload_.value(kFile).toObject().value("width").toDouble();
}

double Message::height() const {
    return payload_.value(kFile).toObject().value("height").toDouble();
}

void Message::setFile(const QString& url, double width, double height) {
    payload_.insert(kFile, QJsonObject{{"url", url}, {"width", width}, {"height", height}});
}

void Message::setStored(const QString& messageId, const QString& conversationId,
                        const QString& clientId, qint64 sendTimestamp, qint64 sequence) {
    messageId_ = messageId;
    conversationId_ = conversationId;
    clientId_ = clientId;
    sendTimestamp_ = sendTimestamp;
    sequence_ = sequence;
}

}  // namespace realtime
