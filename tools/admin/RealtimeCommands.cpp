#include "RealtimeCommands.h"

#include <QDateTime>

#include <cstdio>

#include "realtime/OperatorConversations.h"

const char kRealtimeUsage[] =
    "  say --from CLIENT_ID (--peer CLIENT_ID | --conversation ID) (--text T | --image FILE)\n"
    "             post a message as CLIENT_ID (to the one-to-one chat with a peer, or\n"
    "             into a conversation CLIENT_ID belongs to)\n"
    "  conversations CLIENT_ID\n"
    "             list CLIENT_ID's conversations: id, name, members, last message, unread\n";

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "mirvale-admin: %s\n", qPrintable(message));
    return 1;
}

int usageError(const QString& message) {
    std::fprintf(stderr, "mirvale-admin: %s\n\n%s", qPrintable(message), kRealtimeUsage);
    return 2;
}

QString describe(const realtime::Message& message) {
    switch (message.mediaType()) {
    case realtime::kMediaTypeText: return message.text();
    case realtime::kMediaTypeImage: return QStringLiteral("[image] %1").arg(message.fileUrl());
    case 0: return message.content();
    default: return QStringLiteral("[type %1]").arg(message.mediaType());
    }
}

int say(const QStringList& args, const QString& dataDir) {
    QString from, peer, conversation, text, image;
    bool hasText = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& option = args[i];
        if (i + 1 >= args.size()) return usageError(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args[++i];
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
    if (hasText == !image.isEmpty())
        return usageError(QStringLiteral("say needs exactly one of --text and --image"));
    const realtime::Message message = image.isEmpty()
                                          ? realtime::Message::textMessage(text)
                                          : realtime::Message::imageMessage(QString(), image);
    realtime::Message stored;
    const realtime::Error error =
        realtime::OperatorConversations::say(dataDir, from, peer, conversation, message, &stored);
    if (error.isError()) return fail(QStringLiteral("%1 (%2)").arg(error.localizedDescription).arg(error.code));
    std::printf("%s %s\n", qPrintable(stored.conversationId()), qPrintable(stored.messageId()));
    return 0;
}

int conversations(const QStringList& args, const QString& dataDir) {
    if (args.size() != 2) return usageError(QStringLiteral("conversations needs one CLIENT_ID"));
    const QString clientId = args[1];
    QList<realtime::ConversationData> found;
    const realtime::Error error =
        realtime::OperatorConversations::conversationsOf(dataDir, clientId, 1000, &found);
    if (error.isError()) return fail(error.localizedDescription);
    for (const realtime::ConversationData& c : found) {
        QString last = QStringLiteral("-");
        if (c.lastMessage) {
            last = QStringLiteral("%1 %2: %3")
                       .arg(QDateTime::fromMSecsSinceEpoch(c.lastMessage->sendTimestamp())
                                .toString(Qt::ISODate),
                            c.lastMessage->clientId(), describe(*c.lastMessage));
        }
        std::printf("%s\t%s\t%s\t%s\tunread %d\n", qPrintable(c.conversationId),
                    qPrintable(c.name.isEmpty() ? QStringLiteral("-") : c.name),
                    qPrintable(c.members.join(',')), qPrintable(last), c.unreadMessagesCount);
    }
    return 0;
}

}  // namespace

int runRealtimeCommand(const QStringList& args, const QString& dataDir) {
    if (args.isEmpty()) return -1;
    if (args[0] == "say") return say(args, dataDir);
    if (args[0] == "conversations") return conversations(args, dataDir);
    return -1;
}
