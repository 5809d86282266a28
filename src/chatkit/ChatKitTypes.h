#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "chatkit/Participant.h"
#include "realtime/Client.h"
#include "realtime/Message.h"
#include "ui/IndexPath.h"

namespace ui {
class ViewController;
}

namespace chatkit {

class ConversationListController;
class ConversationViewController;

// One entry of a message's long-press menu.
struct MenuItem {
    QString title;
    std::function<void()> action;
};

// One action of a swiped conversation-list row.
struct RowAction {
    QString title;
    std::function<void(ui::IndexPath)> handler;
};

struct Location {
    double latitude = 0;
    double longitude = 0;
};

// What the component asks of the program's overlay hook.
enum OverlayActionType : int {
    kOverlayShow = 0,
    kOverlayHide = 1,
    kOverlayError = 2,
    kOverlaySuccess = 3,
};

// Kinds of the component's notifications (0 and 1 are both plain information).
enum NotificationType : int {
    kNotificationDefault = 0,
    kNotificationInfo = 1,
    kNotificationError = 2,
    kNotificationSuccess = 3,
};

// Media type of location messages (not made by the component, only shown).
inline constexpr int kMediaTypeLocation = -5;

// The key under which the long-press hook's user information holds the
// conversation screen (a QObject*).
inline constexpr char kConversationViewControllerKey[] = "conversationViewController";

using ProfilesCompletion = std::function<void(QList<ParticipantPtr> participants, const realtime::Error& error)>;

// Called on a worker thread with a batch of client ids; the completion may be
// called on any thread, once.
using FetchProfilesHook = std::function<void(const QStringList& clientIds, ProfilesCompletion completion)>;
using ConversationSelectedHook =
    std::function<void(ui::IndexPath indexPath, realtime::ConversationPtr conversation,
                       ConversationListController* controller)>;
using ConversationDeletedHook = ConversationSelectedHook;
using ConversationInvalidHook =
    std::function<void(const QString& conversationId, ConversationViewController* controller,
                       ParticipantPtr administrator, const realtime::Error& error)>;
using LatestMessagesLoadedHook =
    std::function<void(ConversationViewController* controller, bool succeeded, const realtime::Error& error)>;
using LongPressMessageHook =
    std::function<QList<MenuItem>(const realtime::Message& message, const QVariantMap& userInfo)>;
using OverlayActionHook =
    std::function<void(ui::ViewController* controller, QWidget* view, const QString& title, int type)>;
using ShowNotificationHook =
    std::function<void(ui::ViewController* controller, const QString& title, const QString& subtitle, int type)>;
// std::nullopt keeps the component's own actions.
using ConversationEditActionsHook = std::function<std::optional<QList<RowAction>>(
    ui::IndexPath indexPath, const QList<RowAction>& defaultActions, realtime::ConversationPtr conversation,
    ConversationListController* controller)>;
using PreviewLocationMessageHook = std::function<void(const Location& location, const QString& text)>;
// The service ended the chat session for good (4114: the credential it
// carried was revoked): the component does not open it again.
using SessionEndedHook = std::function<void(const realtime::Error& error)>;
using ReconnectCallback = std::function<void(bool succeeded, const realtime::Error& error)>;
using ForceReconnectHook =
    std::function<void(const realtime::Error& error, bool granted, ConversationViewController* controller,
                       ReconnectCallback callback)>;
using MarkBadgeHook = std::function<void(int totalUnreadCount, ui::ViewController* controller)>;

}  // namespace chatkit
