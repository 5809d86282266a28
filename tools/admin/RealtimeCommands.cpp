// The realtime commands of mirvale-admin: `say` and `conversations`.
#include <QDateTime>

#include "AdminTool.h"
#include "realtime/OperatorConversations.h"

namespace mirvale::admin {

QString AdminTool::describeMessage(const realtime::Message& message) {
    switch (message.mediaType()) {
    case realtime::kMediaTypeText: return message.text();
    case realtime::kMediaTypeImage: return QStringLiteral("[image] %1").arg(message.fileUrl());
    case 0: return message.content();
    default: return QStringLiteral("[type %1]").arg(message.mediaType());
    }
}

int AdminTool::say(const QStringList& args) {
    QString from, peer, conversation, text, image;
    bool hasText = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (i + 1 >= args.size()) return usageError(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args[++i];
        // An empty id given is refused as such, not taken for a missing option.
        if ((option == "--from" || option == "--peer") && !checkClientId(value)) return 2;
        if (option == "--from") from = value;
        else if (option == "--peer") peer = value;
        else if (option == "--conversation") conversation = value;
        else if (option == "--text") { text = value; hasText = true; }
        else if (option == "--image") image = value;
        else return usageError(QStringLiteral("unknown option %1").arg(option));
    }
    if (from.isEmpty()) return usageError(QStringLiteral("say needs --from"));
    if (peer.isEmpty() == conversation.isEmpty())
        return usageError(QStringLiteral("say needs exactly one of --peer and --conversation"));
    if (hasText == !image.isEmpty()) return usageError(QStringLiteral("say needs exactly one of --text and --image"));
    if (hasText && !checkText(QStringLiteral("the text"), text, kMaximumTextLength, true)) return 2;
    if (!openService()) return 1;
    for (QString* id : {&from, &peer})
        if (!id->isEmpty())
            if (int code = chatIdOf(*id, id)) return code;
    engine_.reset();  // the message goes through the realtime service's own connection
    const realtime::Message message =
        image.isEmpty() ? realtime::Message::textMessage(text) : realtime::Message::imageMessage(QString(), image);
    realtime::Message stored;
    const realtime::Error error =
        realtime::OperatorConversations::say(settings_.dataDir, from, peer, conversation, message, &stored);
    if (error.isError()) return fail(QStringLiteral("%1 (%2)").arg(error.localizedDescription).arg(error.code));
    out_ << stored.conversationId() << " " << stored.messageId() << "\n";
    return 0;
}

int AdminTool::conversations(const QStringList& args) {
    if (args.size() != 1) return usageError(QStringLiteral("conversations needs one CLIENT_ID"));
    if (!checkClientId(args[0])) return 2;
    if (!openService()) return 1;
    QString clientId;
    if (int code = chatIdOf(args[0], &clientId)) return code;
    QList<realtime::ConversationData> found;
    // Read on the service's read-only connection: no lock is taken.
    const realtime::Error error =
        realtime::OperatorConversations::conversationsOf(engine_->database(), settings_.dataDir, clientId, 1000, &found);
    if (error.isError()) return fail(error.localizedDescription);
    for (const realtime::ConversationData& c : found) {
        QString last = QStringLiteral("-");
        if (c.lastMessage) {
            last = QStringLiteral("%1 %2: %3")
                       .arg(QDateTime::fromMSecsSinceEpoch(c.lastMessage->sendTimestamp()).toString(Qt::ISODate),
                            shown(c.lastMessage->clientId()), shown(describeMessage(*c.lastMessage)));
        }
        QStringList members;
        for (const QString& member : c.members) members << shown(member);
        out_ << shown(c.conversationId) << "\t" << (c.name.isEmpty() ? QStringLiteral("-") : shown(c.name)) << "\t"
             << members.join(',') << "\t" << last << "\tunread " << c.unreadMessagesCount << "\n";
    }
    return 0;
}

}  // namespace mirvale::admin
