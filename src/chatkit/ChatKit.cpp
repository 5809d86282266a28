#include "chatkit/ChatKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>
#include <utility>

#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Conversation.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/MessageBar.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/ProgressHud.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace chatkit {

namespace {

std::unique_ptr<ChatKit>& instance() {
    static std::unique_ptr<ChatKit> kit;
    return kit;
}

// Seconds the component's own notifications and result overlays stay.
constexpr double kNotificationSeconds = 1.0;
constexpr double kResultOverlaySeconds = 1.0;

void later(QObject* context, std::function<void()> call) { QTimer::singleShot(0, context, std::move(call)); }

}  // namespace

ChatKit& ChatKit::sharedInstance() {
    auto& kit = instance();
    if (!kit) kit.reset(new ChatKit());
    return *kit;
}

void ChatKit::destroySharedInstance() { instance().reset(); }

ChatKit::ChatKit()
    : service_(std::make_unique<ConversationService>(*this)),
      requests_(std::make_shared<ProfileRequests>()),
      profileWorker_(std::make_unique<QThreadPool>()),
      profileBatchWorkers_(std::make_unique<QThreadPool>()),
      alive_(std::make_shared<bool>(true)),
      recentChangeTimer_(new QTimer(this)),
      recentListSaveTimer_(new QTimer(this)),
      recentListWriter_(std::make_unique<QThreadPool>()) {
    // Asks are sorted into batches one after the other, in the order they came;
    // lookups of one batch wait on each other in the program, and a few
    // batches go at once.
    profileWorker_->setMaxThreadCount(1);
    profileBatchWorkers_->setMaxThreadCount(kProfileBatchesAtOnce);
    // One writer: the writes of the recent list happen in the order they were queued.
    recentListWriter_->setMaxThreadCount(1);
    recentChangeTimer_->setSingleShot(true);
    recentChangeTimer_->setInterval(kRecentChangeDelayMs);
    connect(recentChangeTimer_, &QTimer::timeout, this, &ChatKit::flushRecentChange);
    recentListSaveTimer_->setSingleShot(true);
    connect(recentListSaveTimer_, &QTimer::timeout, this, [this] {
        if (recentListWrites_ == 0 && recentListDirty_) queueRecentListWrite();
    });
    // The last list reaches its file before the program ends.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ChatKit::finishRecentListWrites);
}

ChatKit::~ChatKit() {
    *alive_ = false;
    // A change still waiting for its save is not lost.
    finishRecentListWrites();
    waitForProfileWorker();
    if (client_) delete client_.data();
}

void ChatKit::waitForProfileWorker() {
    // A lookup in flight waits for an answer posted to the GUI thread (this
    // one): hand those over while waiting, or neither side would go on.
    // The sorting worker first: it may still queue batches.
    for (QThreadPool* pool : {profileWorker_.get(), profileBatchWorkers_.get()}) {
        while (!pool->waitForDone(5)) {
            if (QCoreApplication::instance())
                QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
    }
}

void ChatKit::stopProfileLookups() {
    profileLookupsStopped_ = true;
    {
        // The running ask starts no further batch.
        std::lock_guard lock(requests_->mutex);
        requests_->stopped = true;
    }
    profileWorker_->clear();
    profileBatchWorkers_->clear();
    waitForProfileWorker();
}

void ChatKit::setAppId(const QString& appId, const QString& clientKey) {
    appId_ = appId;
    clientKey_ = clientKey;
}

void ChatKit::setRealtimeConfiguration(const realtime::ClientConfiguration& configuration) {
    configuration_ = configuration;
    configuration_->tag = QString::fromUtf8(kClientTag);
    // A delivery is taken once the recent list and its counts are written.
    configuration_->appAcknowledgesDeliveries = true;
}

void ChatKit::setDeviceFolder(const QString& folder) { deviceFolder_ = folder; }

QString ChatKit::outboxFolder(const QString& deviceFolder) {
    return QDir(deviceFolder).filePath(QStringLiteral("chatkit/outbox"));
}

bool ChatKit::isOpened() const { return client_ && client_->status() == realtime::ClientStatus::Opened; }

ConversationService& ChatKit::conversationService() { return *service_; }

void ChatKit::openWithClientId(const QString& clientId, bool force, realtime::BooleanCallback callback) {
    if (appId_.isEmpty() || clientKey_.isEmpty() || !configuration_) {
        later(this, [callback] {
            if (callback)
                callback(false, realtime::Error::make(realtime::kErrorInvalidArgument,
                                                      localizedString(QString::fromUtf8(strings::kNotConfigured))));
        });
        return;
    }
    if (isOpened() && client_->clientId() == clientId) {
        later(this, [callback] {
            if (callback) callback(true, realtime::Error::none());
        });
        return;
    }
    // The same id asked again while its session opens (the app signs in to
    // chat again when a refreshed record confirms the stored one): one
    // session, and both callers hear its answer.
    if (client_ && clientId_ == clientId && client_->status() == realtime::ClientStatus::Opening) {
        openWaiters_.append(std::move(callback));
        return;
    }
    // Waiters of an opening session for another id: that session goes, and they hear so.
    if (!openWaiters_.isEmpty()) {
        later(this, [waiters = std::exchange(openWaiters_, {})] {
            const auto error = realtime::Error::make(realtime::kErrorClientNotOpened,
                                                     QStringLiteral("replaced by a sign-in for another id"));
            for (const auto& waiter : waiters)
                if (waiter) waiter(false, error);
        });
    }
    // A fresh session each time: the previous client may be closed, kicked or another id's.
    if (client_) retireClient(client_);
    const bool anotherId = clientId != clientId_;
    if (anotherId) {
        // The list of the id before is written as it stands, and no change of
        // it is left to write under the next id's name.
        const bool changePending = std::exchange(recentChangePending_, false);
        recentChangeTimer_->stop();
        if (changePending || recentListDirty_) queueRecentListWrite();
        if (changePending) unreadChanged();
        clearRecentList();
        clearUnread();
        taken_.clear();
        movedAt_.clear();
        emit recentConversationsChanged();
    }
    // Badges must survive a restart: only the service's counts (read marks
    // included) know what earlier sessions received and never read.
    realtime::ClientOptions options = realtime::Client::userOptions();
    if (!options.unreadCountsEnabled) {
        options.unreadCountsEnabled = true;
        realtime::Client::setUserOptions(options);
    }
    client_ = new realtime::Client(*configuration_, this);
    ++session_;
    clientId_ = clientId;
    if (anotherId) restoreKeptList();
    attachClient();
    QPointer<realtime::Client> opening = client_;
    client_->open(clientId, force, [this, opening, callback](bool succeeded, const realtime::Error& error) {
        QList<realtime::BooleanCallback> waiters;
        if (opening == client_) {
            waiters.swap(openWaiters_);
            if (succeeded) {
                forgetTakenIdsTheLogHas();
                loadRecentList();
            }
            emit sessionChanged();
        }
        if (callback) callback(succeeded, error);
        for (const auto& waiter : waiters)
            if (waiter) waiter(succeeded, error);
        // A reconnection or a late sign-in the service refused for good.
        if (!succeeded && error.code == realtime::kErrorSessionRevoked && opening == client_ && sessionEnded_)
            sessionEnded_(error);
    });
}

void ChatKit::closeWithCallback(realtime::BooleanCallback callback) {
    if (!client_) {
        clientId_.clear();
        later(this, [callback] {
            if (callback) callback(true, realtime::Error::none());
        });
        return;
    }
    QPointer<realtime::Client> closing = client_;
    client_->close([this, closing, callback](bool succeeded, const realtime::Error& error) {
        if (closing == client_ && succeeded) {
            recentChangeTimer_->stop();
            if (std::exchange(recentChangePending_, false) || recentListDirty_) queueRecentListWrite();
            clientId_.clear();
            clearRecentList();
            clearUnread();
            taken_.clear();
            movedAt_.clear();
            emit recentConversationsChanged();
            unreadChanged();
            emit sessionChanged();
        }
        if (callback) callback(succeeded, error);
    });
}

void ChatKit::retireClient(realtime::Client* client) {
    // Its commands still in flight (a send, a forwarding's fetch) answer
    // their callers: the client stays until each has answered or timed out.
    if (client->status() != realtime::ClientStatus::Closed && client->status() != realtime::ClientStatus::Initial)
        client->close({});
    QPointer<realtime::Client> retired = client;
    const auto grace = client->commandTimeout() + std::chrono::milliseconds(kRetiredClientGraceMs);
    QTimer::singleShot(grace, this, [retired] {
        if (retired) retired->deleteLater();
    });
}

void ChatKit::attachClient() {
    realtime::Client* client = client_;
    connect(client, &realtime::Client::didReceiveTypedMessage, this,
            [this, client](realtime::ConversationPtr conversation, realtime::Message message) {
                if (client == client_) receive(conversation, message);
            });
    connect(client, &realtime::Client::didOffline, this, [this, client](realtime::Error error) {
        if (client == client_) handleOffline(error);
    });
}

// --- input plug-ins ---------------------------------------------------------

void ChatKit::registerInputPlugin(InputPlugin plugin) {
    if (!plugins_.contains(plugin)) plugins_.append(plugin);
}

// --- hooks and the component's own behaviour ---------------------------------

void ChatKit::conversationSelected(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                                   ConversationListController* controller) {
    if (selected_) {
        selected_(indexPath, conversation, controller);
        return;
    }
    if (!controller || !controller->navigationController() || !conversation) return;
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                  conversation->conversationId());
    controller->navigationController()->pushViewController(screen, true);
}

void ChatKit::conversationDeleted(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                                  ConversationListController* controller) {
    if (deleted_) deleted_(indexPath, conversation, controller);
}

void ChatKit::conversationInvalid(const QString& conversationId, ConversationViewController* controller,
                                  const QString& administratorId, const realtime::Error& error) {
    if (invalid_) {
        ParticipantPtr administrator = cachedProfileForClientId(administratorId);
        if (!administrator) administrator = BasicParticipant::make(administratorId);
        invalid_(conversationId, controller, administrator, error);
        return;
    }
    // The service's own wording is for the log, not for the person.
    showNotification(controller, localizedString(QString::fromUtf8(strings::kLoadFailed)), QString(),
                     kNotificationError);
}

void ChatKit::latestMessagesLoaded(ConversationViewController* controller, bool succeeded,
                                   const realtime::Error& error) {
    if (loaded_) {
        loaded_(controller, succeeded, error);
        return;
    }
    if (controller && controller->isViewLoaded()) overlayAction(controller, controller->view(), {}, kOverlayHide);
}

QList<MenuItem> ChatKit::menuItemsForMessage(const realtime::Message& message, ConversationViewController* controller) {
    if (longPress_) {
        QVariantMap userInfo;
        userInfo.insert(QString::fromUtf8(kConversationViewControllerKey),
                        QVariant::fromValue<QObject*>(controller));
        return longPress_(message, userInfo);
    }
    if (message.mediaType() != realtime::kMediaTypeText) return {};
    const QString text = message.text();
    return {MenuItem{localizedString(QString::fromUtf8(strings::kCopy)),
                     [text] { ui::Pasteboard::general().setString(text); }}};
}

void ChatKit::overlayAction(ui::ViewController* controller, QWidget* view, const QString& title, int type) {
    if (overlay_) {
        overlay_(controller, view, title, type);
        return;
    }
    if (!view) return;
    switch (type) {
    case kOverlayShow: {
        ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(view, true, true);
        hud->setLabelText(title);
        break;
    }
    case kOverlayHide:
        ui::ProgressHud::hideAllHudsForView(view, true);
        break;
    case kOverlayError:
    case kOverlaySuccess: {
        ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(view, true, true);
        hud->setCustomImage(ui::ProgressHud::bundleImage(type == kOverlayError ? QStringLiteral("error")
                                                                                : QStringLiteral("success")));
        hud->setLabelText(title);
        hud->hide(true, kResultOverlaySeconds);
        break;
    }
    default:
        break;
    }
}

void ChatKit::showNotification(ui::ViewController* controller, const QString& title, const QString& subtitle,
                               int type) {
    if (notification_) {
        notification_(controller, title, subtitle, type);
        return;
    }
    const ui::MessageBarStyle style = type == kNotificationError     ? ui::MessageBarStyle::Error
                                      : type == kNotificationSuccess ? ui::MessageBarStyle::Success
                                                                     : ui::MessageBarStyle::Information;
    ui::MessageBar::showMessage(title, subtitle, style, kNotificationSeconds);
}

QList<RowAction> ChatKit::editActionsForConversation(ui::IndexPath indexPath,
                                                     const realtime::ConversationPtr& conversation,
                                                     ConversationListController* controller) {
    QPointer<ConversationListController> list = controller;
    QList<RowAction> defaults{RowAction{localizedString(QString::fromUtf8(strings::kDelete)),
                                        [this, conversation, list](ui::IndexPath path) {
                                            removeRecentConversation(conversation->conversationId());
                                            conversationDeleted(path, conversation, list);
                                        }}};
    if (editActions_) {
        std::optional<QList<RowAction>> answer = editActions_(indexPath, defaults, conversation, controller);
        if (answer) return *answer;
    }
    return defaults;
}

void ChatKit::previewLocationMessage(const Location& location, const QString& text) {
    if (location_) {
        location_(location, text);
        return;
    }
    ui::MessageBar::showMessage(text,
                                QStringLiteral("%1, %2").arg(location.latitude).arg(location.longitude),
                                ui::MessageBarStyle::Information, kNotificationSeconds);
}

void ChatKit::handleOffline(const realtime::Error& error) {
    emit sessionChanged();
    if (error.code == realtime::kErrorSessionRevoked) {
        // Reopening could only be refused: the program decides what follows.
        if (sessionEnded_) sessionEnded_(error);
        return;
    }
    if (askingToReconnect_) return;
    ui::Window* window = ui::Application::mainWindow();
    if (!window || !window->rootViewController()) {
        // Nobody to ask: the session stays closed until the program reopens it.
        answerReconnection(error, false);
        return;
    }
    askingToReconnect_ = true;
    auto* alert = new ui::AlertController(localizedString(QString::fromUtf8(strings::kKickedTitle)),
                                          localizedString(QString::fromUtf8(strings::kKickedMessage)));
    QPointer<ChatKit> self = this;
    alert->addAction(localizedString(QString::fromUtf8(strings::kCancel)), ui::AlertAction::Style::Cancel,
                     [self, error] {
                         if (self) self->answerReconnection(error, false);
                     });
    alert->addAction(localizedString(QString::fromUtf8(strings::kReconnect)), ui::AlertAction::Style::Default,
                     [self, error] {
                         if (self) self->answerReconnection(error, true);
                     });
    alert->show(true);
}

void ChatKit::answerReconnection(const realtime::Error& error, bool granted) {
    askingToReconnect_ = false;
    QPointer<ChatKit> self = this;
    ReconnectCallback done = [self](bool succeeded, const realtime::Error&) {
        if (self && succeeded) emit self->sessionChanged();
    };
    if (reconnect_) {
        reconnect_(error, granted, activeConversationController(), done);
        return;
    }
    if (!granted) {
        done(false, error);
        return;
    }
    openWithClientId(clientId_, true, done);
}

}  // namespace chatkit
