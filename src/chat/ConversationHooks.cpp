#include "chat/ConversationHooks.h"

#include <QPointer>

#include "chat/ChatHUD.h"
#include "chat/ChatServiceSetup.h"
#include "chat/ChatTexts.h"
#include "chat/ChatUtil.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Conversation.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/ProgressHud.h"

namespace mirvale {

void ConversationHooks::conversationSelected(ui::IndexPath, realtime::ConversationPtr conversation,
                                             chatkit::ConversationListController* controller) {
    if (!conversation) return;
    // A one-to-one conversation has no name of its own: its chat takes the
    // title its row shows (the peer's name) rather than an empty bar.
    const QString name = conversation->name().isEmpty() && controller
                             ? controller->titleForConversation(conversation)
                             : conversation->name();
    ChatServiceSetup::exampleOpenConversationViewControllerWithConversaionId(
        conversation->conversationId(), name, controller ? controller->navigationController() : nullptr);
}

void ConversationHooks::conversationDeleted(ui::IndexPath, realtime::ConversationPtr,
                                            chatkit::ConversationListController*) {}

void ConversationHooks::conversationInvalid(const QString&, chatkit::ConversationViewController* controller,
                                            chatkit::ParticipantPtr administrator, const realtime::Error& error) {
    if (error.code == realtime::kErrorConversationInvalid) {
        if (controller && controller->navigationController())
            controller->navigationController()->popToRootViewController(true);
        QString name = administrator ? administrator->name() : QString();
        if (name.isEmpty() && administrator) name = administrator->clientId();
        ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kJoinFailed),
                                            QString::fromUtf8(chattexts::kContactAdministratorFormat).arg(name),
                                            ChatUtil::kTypeError);
    } else if (error.code == realtime::kErrorConversationFull) {
        ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kGroupFull), QString(), ChatUtil::kTypeError);
    }
}

void ConversationHooks::latestMessagesLoaded(chatkit::ConversationViewController* controller, bool,
                                             const realtime::Error&) {
    if (controller) ChatHUD::chatHideHUDForView(controller->view());
}

QList<chatkit::MenuItem> ConversationHooks::longPressMenu(const realtime::Message& message,
                                                          const QVariantMap& userInfo) {
    if (message.mediaType() != realtime::kMediaTypeText) return {};
    QPointer<chatkit::ConversationViewController> controller = qobject_cast<chatkit::ConversationViewController*>(
        userInfo.value(QString::fromUtf8(chatkit::kConversationViewControllerKey)).value<QObject*>());
    const QString copied = message.text();
    return {
        chatkit::MenuItem{chatkit::localizedString(QString::fromUtf8(chatkit::strings::kCopy)),
                          [copied] { ui::Pasteboard::general().setString(copied); }},
        chatkit::MenuItem{
            chatkit::localizedString(QString::fromUtf8(chatkit::strings::kTranspond)),
            [message, controller] { ChatServiceSetup::sharedInstance().transpondMessage(message, controller); }},
    };
}

void ConversationHooks::overlayAction(ui::ViewController*, QWidget* view, const QString& title, int type) {
    switch (type) {
        case chatkit::kOverlayShow:
            ChatHUD::chatShowMessage(title, view);
            break;
        case chatkit::kOverlayHide:
            ChatHUD::chatHideHUDForView(view);
            break;
        case chatkit::kOverlayError:
            ChatHUD::chatShowError(title, view);
            break;
        case chatkit::kOverlaySuccess:
            ChatHUD::chatShowSuccess(title, view);
            break;
        default:
            break;
    }
}

realtime::Error ConversationHooks::notGrantedError() { return chattexts::setupError(chattexts::kNotGranted); }

void ConversationHooks::forceReconnect(const realtime::Error& error, bool granted,
                                       chatkit::ConversationViewController* controller,
                                       chatkit::ReconnectCallback callback) {
    if (!granted) {
        if (callback) callback(false, notGrantedError());
        return;
    }
    QWidget* view = controller ? controller->view() : nullptr;
    // Its own overlay goes when the reopening answers (a screen gone meanwhile took it along).
    QPointer<ui::ProgressHud> overlay = ChatHUD::chatShowOwnedMessage(
        QString::fromUtf8(error.code == realtime::kErrorSessionKicked ? chattexts::kForcedLogin : chattexts::kReconnecting), view);
    chatkit::ChatKit& chat = chatkit::ChatKit::sharedInstance();
    chat.openWithClientId(chat.clientId(), true, [overlay, callback](bool succeeded, const realtime::Error& openError) {
        ChatHUD::chatHideOwnedHUD(overlay);
        if (callback) callback(succeeded, openError);
    });
}

}  // namespace mirvale
