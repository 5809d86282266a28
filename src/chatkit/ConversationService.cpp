#include "chatkit/ConversationService.h"

#include <QTimer>

#include "chatkit/ChatKit.h"
#include "realtime/Conversation.h"

namespace chatkit {

namespace {
// Completions always come later than the call, as the realtime client's do.
void failLater(QObject* context, const realtime::ConversationCallback& callback, int code, const QString& text) {
    if (!callback) return;
    QTimer::singleShot(0, context, [callback, code, text] { callback(nullptr, realtime::Error::make(code, text)); });
}
}  // namespace

ConversationService::ConversationService(ChatKit& kit, QObject* parent) : QObject(parent), kit_(kit) {}

void ConversationService::fetchConversationWithConversationId(const QString& conversationId,
                                                              realtime::ConversationCallback callback) {
    if (!kit_.isOpened()) {
        failLater(this, callback, realtime::kErrorClientNotOpened, QStringLiteral("the chat session is not open"));
        return;
    }
    kit_.client()->fetchConversation(conversationId, std::move(callback));
}

void ConversationService::fetchConversationWithPeerId(const QString& peerId, realtime::ConversationCallback callback) {
    if (!kit_.isOpened()) {
        failLater(this, callback, realtime::kErrorClientNotOpened, QStringLiteral("the chat session is not open"));
        return;
    }
    if (peerId.isEmpty() || peerId == kit_.clientId()) {
        failLater(this, callback, realtime::kErrorInvalidArgument, QStringLiteral("no peer to talk to"));
        return;
    }
    realtime::ConversationOptions options;
    options.unique = true;
    kit_.client()->createConversation(QString(), {kit_.clientId(), peerId}, QJsonObject(), options,
                                      std::move(callback));
}

void ConversationService::insertRecentConversation(const realtime::ConversationPtr& conversation) {
    kit_.insertRecentConversation(conversation);
}

bool ConversationService::isGroupConversation(const realtime::ConversationPtr& conversation) const {
    if (!conversation) return false;
    return !(conversation->isUnique() && conversation->members().size() <= 2);
}

QString ConversationService::peerIdOfConversation(const realtime::ConversationPtr& conversation) const {
    if (!conversation || isGroupConversation(conversation)) return {};
    for (const QString& member : conversation->members())
        if (member != kit_.clientId()) return member;
    return {};
}

}  // namespace chatkit
