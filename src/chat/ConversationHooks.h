#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "chatkit/ChatKitTypes.h"

namespace mirvale {

// What the program answers when the chat component asks: a conversation
// chosen, deleted or found invalid, the latest messages loaded, the
// long-press menu, overlay requests and a forced reconnection. Installed by
// ChatServiceSetup::exampleInit; all run on the GUI thread.
class ConversationHooks {
public:
    static void conversationSelected(ui::IndexPath indexPath, realtime::ConversationPtr conversation,
                                     chatkit::ConversationListController* controller);
    static void conversationDeleted(ui::IndexPath indexPath, realtime::ConversationPtr conversation,
                                    chatkit::ConversationListController* controller);
    // 4401: back to the root and "进群失败！"; 4304: "群已满"; other codes nothing.
    static void conversationInvalid(const QString& conversationId, chatkit::ConversationViewController* controller,
                                    chatkit::ParticipantPtr administrator, const realtime::Error& error);
    static void latestMessagesLoaded(chatkit::ConversationViewController* controller, bool succeeded,
                                     const realtime::Error& error);
    // Copy and forward for text messages; nothing for the others.
    static QList<chatkit::MenuItem> longPressMenu(const realtime::Message& message, const QVariantMap& userInfo);
    static void overlayAction(ui::ViewController* controller, QWidget* view, const QString& title, int type);
    // Reopens the chat session with force under an overlay; refused: the "not granted" error.
    static void forceReconnect(const realtime::Error& error, bool granted,
                               chatkit::ConversationViewController* controller, chatkit::ReconnectCallback callback);
    static realtime::Error notGrantedError();
};

}  // namespace mirvale
