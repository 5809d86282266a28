/*
 * Wires the app to the chat kit and the realtime client. One process-wide ChatServiceSetup lives
 * in a mutex-guarded slot that can be replaced, installs the kit's hooks and answers them, while
 * static operations follow the application's lifecycle. At launch, client options and input
 * plugins are set first; setUpAtLaunch then builds the realtime configuration with its background
 * identity check and session credential. Push registration happens at launch if a backend client
 * exists, else in setUpAtLaunch once one does. Sign-in runs exampleInit and opens the chat;
 * sign-out and a service-ended session both go through closeChat.
 */
#include "chat/ChatServiceSetup.h"

#include <QCoreApplication>
#include <QPointer>
#include <mutex>

#include "account/SignOut.h"
#include "account/SignOutWatch.h"
#include "backend/Client.h"
#include "chat/ChatHUD.h"
#include "chat/ChatTexts.h"
#include "chat/ChatUtil.h"
#include "chat/ConversationHooks.h"
#include "chat/MessageForwarding.h"
#include "chat/ParticipantProfiles.h"
#include "chat/RConversationController.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ContactPickerController.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Client.h"
#include "realtime/ClientConfiguration.h"
#include "realtime/Conversation.h"
#include "records/RecordAccessRules.h"
#include "setup/AppSettings.h"
#include "setup/ChatOpenings.h"
#include "shell/AppDelegate.h"
#include "shell/Logging.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/Preferences.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

namespace mirvale {

// Function-local statics give the mutex and the slot thread-safe first construction;
// sharedInstance and setSharedInstance hold the mutex around each access to the slot.
std::mutex& ChatServiceSetup::slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ChatServiceSetup>& ChatServiceSetup::slot() {
    static std::unique_ptr<ChatServiceSetup> instance;
    return instance;
}

chatkit::ChatKit& ChatServiceSetup::kit() { return ChatKit::sharedInstance(); }

// What an element of the image preview's lists stands for.
ui::Photo ChatServiceSetup::photoFrom(const QVariant& element) {
    ui::Photo photo;
    // A QImage element becomes an image, a QUrl a URL, and anything else is read as a string and
    // parsed as a URL, so an invalid QVariant gives an empty URL.
    if (element.canConvert<QImage>() && element.metaType().id() == QMetaType::QImage)
        photo.image = element.value<QImage>();
    else if (element.metaType().id() == QMetaType::QUrl)
        photo.url = element.toUrl();
    else
        photo.url = QUrl(element.toString());
    return photo;
}

// An opened conversation goes onto the selected tab's navigation stack through
// pushToViewController.
void ChatServiceSetup::showOpened(RConversationController* controller) { ChatServiceSetup::pushToViewController(controller); }

ChatServiceSetup::ChatServiceSetup() = default;
ChatServiceSetup::~ChatServiceSetup() = default;

ChatServiceSetup& ChatServiceSetup::sharedInstance() {
    std::lock_guard lock(slotMutex());
    auto& instance = slot();
    // Created lazily on first use; the returned reference is valid only until setSharedInstance
    // replaces what the slot holds.
    if (!instance) instance = std::make_unique<ChatServiceSetup>();
    return *instance;
}

void ChatServiceSetup::setSharedInstance(std::unique_ptr<ChatServiceSetup> instance) {
    std::lock_guard lock(slotMutex());
    // Passing null installs a fresh default instance, so the slot is never empty after this call.
    slot() = instance ? std::move(instance) : std::make_unique<ChatServiceSetup>();
}

// --- instance operations ------------------------------------------------------

void ChatServiceSetup::exampleInit() {
    ChatKit& chat = kit();
    const AppSettings& settings = AppSettings::current();
    chat.setAppId(settings.applicationId, settings.clientKey);
    // Profiles kept from an earlier sign-in were read as whoever was signed in then.
    forgetParticipantProfiles();
    chat.setFetchProfilesHook(&fetchParticipantProfiles);
    chat.setConversationSelectedHook(&ConversationHooks::conversationSelected);
    chat.setConversationDeletedHook(&ConversationHooks::conversationDeleted);
    chat.setConversationInvalidHook(&ConversationHooks::conversationInvalid);
    chat.setLatestMessagesLoadedHook(&ConversationHooks::latestMessagesLoaded);
    chat.setLongPressMessageHook(&ConversationHooks::longPressMenu);
    chat.setOverlayActionHook(&ConversationHooks::overlayAction);
    // These lambdas call sharedInstance each time they run, so they reach whichever instance the
    // slot holds then, not the one current at set-up.
    chat.setShowNotificationHook([](ui::ViewController*, const QString& title, const QString& subtitle, int type) {
        sharedInstance().exampleShowNotificationWithTitle(title, subtitle, type);
    });
    chat.setConversationEditActionsHook([](ui::IndexPath indexPath, const QList<chatkit::RowAction>&,
                                           realtime::ConversationPtr conversation,
                                           chatkit::ConversationListController* controller) {
        return sharedInstance().exampleConversationEditActionAtIndexPath(indexPath, conversation, controller);
    });
    chat.setPreviewLocationMessageHook([](const chatkit::Location& location, const QString& geolocations) {
        sharedInstance().examplePreViewLocationMessageWithLocation(location, geolocations);
    });
    chat.setForceReconnectHook(&ConversationHooks::forceReconnect);
    // A chat the service ended for good (a password reset elsewhere): signed
    // out as a 209 from the backend signs out, not forced back in.
    chat.setSessionEndedHook([](const realtime::Error&) { SignOut::sessionEnded(); });
}

std::optional<QList<chatkit::RowAction>> ChatServiceSetup::exampleConversationEditActionAtIndexPath(
    ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
    chatkit::ConversationListController* controller) {
    // Delegates to rightButtonsAtIndexPath, which returns nullopt, so no custom row actions are
    // supplied.
    return rightButtonsAtIndexPath(indexPath, conversation, controller);
}

void ChatServiceSetup::markReadStatusAtIndexPath(ui::IndexPath, QString& title,
                                                 std::function<void(ui::IndexPath)>& handle,
                                                 const realtime::ConversationPtr& conversation,
                                                 chatkit::ConversationListController*) {
    // A null conversation leaves title and handle untouched. Otherwise the action toggles: a
    // conversation with no unread messages gets mark-unread, one with at least one gets mark-read,
    // and a title the caller already set is kept.
    if (!conversation) return;
    const QString id = conversation->conversationId();
    if (kit().unreadCountForConversationId(id) < 1) {
        if (title.isEmpty()) title = QString::fromUtf8(chattexts::kMarkUnread);
        handle = [conversation](ui::IndexPath) { kit().increaseUnreadCount(conversation); };
    } else {
        if (title.isEmpty()) title = QString::fromUtf8(chattexts::kMarkRead);
        handle = [conversation](ui::IndexPath) { kit().markConversationAsRead(conversation); };
    }
}

std::optional<QList<chatkit::RowAction>> ChatServiceSetup::rightButtonsAtIndexPath(
    ui::IndexPath, const realtime::ConversationPtr&, chatkit::ConversationListController*) {
    return std::nullopt;
}

void ChatServiceSetup::exampleMarkBadgeWithTotalUnreadCount(int totalUnreadCount, ui::ViewController* controller) {
    QString badge;
    // Counts at or above kBadgeOverflowCount show the overflow text, counts from 1 below it show
    // the number, and 0 or a negative count leaves the badge text empty.
    if (totalUnreadCount >= kBadgeOverflowCount)
        badge = QString::fromUtf8(chattexts::kBadgeOverflow);
    else if (totalUnreadCount >= 1)
        badge = QString::number(totalUnreadCount);
    if (controller) controller->tabBarItem()->setBadgeValue(badge);
    if (auto* app = QCoreApplication::instance())
        app->setProperty(kApplicationIconBadgeProperty, std::max(0, totalUnreadCount));
}

void ChatServiceSetup::examplePreViewLocationMessageWithLocation(const chatkit::Location& location,
                                                                 const QString& geolocations) {
    // Coordinates use the shortest decimal form that reads back to the same double, for example
    // 48.5 rather than 48.500000.
    ChatUtil::showNotificationWithTitle(
        QString::fromUtf8(chattexts::kLocationTitleFormat).arg(geolocations),
        QString::fromUtf8(chattexts::kLocationSubtitleFormat)
            .arg(QString::number(location.latitude, 'g', QLocale::FloatingPointShortest),
                 QString::number(location.longitude, 'g', QLocale::FloatingPointShortest)),
        ChatUtil::kTypeInformation);
}

void ChatServiceSetup::transpondMessage(const realtime::Message& message,
                                        chatkit::ConversationViewController* controller) {
    if (!controller) return;
    ChatKit& chat = kit();
    QStringList candidates;
    const realtime::ConversationPtr conversation = controller->conversation();
    // Only a group conversation offers its members as candidates. For any other conversation, or
    // none, the picker starts with no candidates and no contacts.
    if (conversation && chat.conversationService().isGroupConversation(conversation))
        candidates = conversation->members();
    QList<chatkit::ParticipantPtr> contacts;
    // value_or keeps the empty list when the kit has no cached profiles for those ids.
    if (!candidates.isEmpty()) contacts = chat.cachedProfilesForClientIds(candidates).value_or(contacts);

    auto* picker = new chatkit::ContactPickerController(contacts, candidates, {chat.clientId()}, true);
    picker->setTitle(chatkit::localizedString(QString::fromUtf8(chatkit::strings::kTranspond)));
    // Only the message's text is forwarded; it is captured by value so the handler does not depend
    // on the message after this call returns.
    const QString forwarded = message.text();
    picker->setSelectionHandler([forwarded](const QStringList& chosen) {
        // Choosing nobody forwards nothing.
        if (chosen.isEmpty()) return;
        MessageForwarding::forwardText(forwarded, chosen);
    });
    controller->presentViewController(new ui::NavigationController(picker), true);
}

void ChatServiceSetup::examplePreviewImageMessageWithInitialIndex(int index, const QVariantList& allVisibleImages,
                                                                  const QVariantList& allVisibleThumbs) {
    QList<ui::Photo> photos;
    QList<ui::Photo> thumbs;
    // Thumbs are paired with images by index. value(i) past the end of the thumb list yields an
    // invalid QVariant, which photoFrom turns into an empty-URL photo.
    for (int i = 0; i < allVisibleImages.size(); ++i) {
        photos.append(photoFrom(allVisibleImages.at(i)));
        thumbs.append(photoFrom(allVisibleThumbs.value(i)));
    }
    // Stored on the instance, where numberOfPhotosInPhotoBrowser, photoAtIndex and
    // thumbPhotoAtIndex serve them by index; selections_ is left as it was.
    photos_ = photos;
    thumbs_ = thumbs;
    ui::Window* window = ui::Application::mainWindow();
    // Without a window the lists are still replaced, but nothing is shown.
    if (!window) return;
    // The browser covers the window and deletes itself when closed.
    auto* browser = new ui::PhotoBrowser(this);
    browser->showOver(window, index);
}

void ChatServiceSetup::exampleOpenProfileForUser(const chatkit::ParticipantPtr& user, const QString& userId,
                                                 ui::ViewController* parentController) {
    const QString name = user ? user->name() : QString();
    // Tapping one's own id only shows a notice carrying the id and name.
    if (userId == kit().clientId()) {
        ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kOwnProfileTitleFormat).arg(userId),
                                            QString::fromUtf8(chattexts::kOwnProfileSubtitleFormat).arg(name),
                                            ChatUtil::kTypeInformation);
        return;
    }
    // Inside a conversation, a profile tap opens a one-to-one chat, preferring the participant's
    // client id over the passed userId. Anywhere else only a notice is shown.
    if (qobject_cast<chatkit::ConversationViewController*>(parentController)) {
        const QString peer = user && !user->clientId().isEmpty() ? user->clientId() : userId;
        pushToViewController(
            new chatkit::ConversationViewController(chatkit::ConversationViewController::OpenBy::PeerId, peer));
        return;
    }
    ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kProfileTitleFormat).arg(userId),
                                        QString::fromUtf8(chattexts::kProfileSubtitleFormat).arg(name), ChatUtil::kTypeInformation);
}

void ChatServiceSetup::exampleShowNotificationWithTitle(const QString& title, const QString& subtitle, int type) {
    ChatUtil::showNotificationWithTitle(title, subtitle, type);
}

int ChatServiceSetup::numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) { return int(photos_.size()); }

ui::Photo ChatServiceSetup::photoAtIndex(ui::PhotoBrowser&, int index) {
    // An index outside the list returns an empty Photo instead of failing.
    return index >= 0 && index < photos_.size() ? photos_.at(index) : ui::Photo{};
}

std::optional<ui::Photo> ChatServiceSetup::thumbPhotoAtIndex(int index) const {
    // Out-of-range indexes give nullopt, so a caller can tell a missing thumb from an empty one.
    if (index < 0 || index >= thumbs_.size()) return std::nullopt;
    return thumbs_.at(index);
}

// Indexes that were never set read as unselected through value's default.
bool ChatServiceSetup::isPhotoSelectedAtIndex(int index) const { return selections_.value(index, false); }

void ChatServiceSetup::photoAtIndexSelectedChanged(int index, bool selected) {
    if (index < 0) return;
    while (selections_.size() <= index) selections_.append(false);
    selections_[index] = selected;
}

// --- class operations -----------------------------------------------------------

void ChatServiceSetup::invokeThisMethodInDidFinishLaunching() {
    realtime::ClientOptions options;
    options.unreadCountsEnabled = true;
    // Unread counts are switched on through the client class's user options before the chat opens.
    realtime::Client::setUserOptions(options);
    // The backend client is usually made after this hook: then set-up registers.
    registrationAwaitsBackend_ = !backend::Client::defaultClient();
    if (!registrationAwaitsBackend_) AppDelegate::registerForRemoteNotifications();
    // The command timeout is also set on the client class here, before any session opens.
    realtime::Client::setTimeoutIntervalInSeconds(kCommandTimeoutSeconds);
    ChatKit& chat = kit();
    chat.registerInputPlugin(ChatKit::InputPlugin::TakePhoto);
    chat.registerInputPlugin(ChatKit::InputPlugin::PickImage);
}

void ChatServiceSetup::setUpAtLaunch() {
    const AppSettings& settings = AppSettings::current();
    realtime::ClientConfiguration configuration;
    configuration.dataDir = settings.dataDir;
    // A chat session opens only for the user whose backend session the service
    // confirms. Asked in the background: at a start the service's queue holds
    // the record's refresh, whose time grows with the doctor's group, and the
    // window's first frame must not wait for it. The ids the service itself
    // speaks as open to no user, whatever an older account is called.
    configuration.identityCheckInBackground = [](const QString& clientId, realtime::IdentityAnswer answer) {
        auto* client = backend::Client::defaultClient();
        // Answers false without asking the service when there is no backend client, no id, or a
        // reserved user name. The answer is queued to the application object's thread rather than
        // given inside this call.
        if (!client || clientId.isEmpty() || RecordAccessRules::table()->reservedUserNames.contains(clientId)) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [answer] { answer(false); }, Qt::QueuedConnection);
            return;
        }
        // Otherwise the service's confirmed username decides: the session opens only when it
        // equals the requested client id exactly.
        client->confirmedUsernameInBackground([clientId, answer](const QString& username) { answer(username == clientId); });
    };
    // The session carries the backend session's credential: a password
    // reset elsewhere, which ends that, ends the chat session with it.
    configuration.sessionCredential = [](const QString&) {
        auto* client = backend::Client::defaultClient();
        // An empty credential when no backend client exists.
        return client ? client->sessionCredential() : QString();
    };
    configuration.deviceDir = settings.deviceDir;
    // The consultation manager, this client's receiver, says when it has
    // recorded a reply in the consultation's attributes: a crash before then
    // hands the reply again.
    configuration.appAcknowledgesDeliveries = true;
    // The service's records say which conversations a doctor may join beside its own.
    configuration.openedConversations = ChatOpenings::forService(settings.dataDir);
    // Set as the client-wide default first, then handed to the kit as well, so both use the same
    // identity check and credential.
    realtime::Client::setDefaultConfiguration(configuration);
    ChatKit& chat = kit();
    chat.setAppId(settings.applicationId, settings.clientKey);
    chat.setRealtimeConfiguration(configuration);
    chat.setDeviceFolder(settings.deviceDir);
    // Completes a registration deferred at launch; the flag is cleared first so it runs only once.
    if (registrationAwaitsBackend_ && backend::Client::defaultClient()) {
        registrationAwaitsBackend_ = false;
        AppDelegate::registerForRemoteNotifications();
    }
}

void ChatServiceSetup::invokeThisMethodInDidRegisterForRemoteNotificationsWithDeviceToken(
    const QByteArray& deviceToken) {
    auto* client = backend::Client::defaultClient();
    // Without a backend client or a current installation the token is dropped.
    if (!client) return;
    if (const auto installation = client->currentInstallation())
        backend::Client::setDeviceTokenFromData(installation, deviceToken);
}

void ChatServiceSetup::invokeThisMethodBeforeLogoutSuccess(Success success, Failure failed) {
    // The user-initiated sign-out announces its outcome; the service-ended path passes false and
    // no callbacks.
    closeChat(true, std::move(success), std::move(failed));
}

void ChatServiceSetup::closeAfterSessionEnded() { closeChat(false, {}, {}); }

void ChatServiceSetup::closeChat(bool announce, Success success, Failure failed) {
    ChatKit& chat = kit();
    // Dropped before the close, so even a failed close leaves no stale profile.
    chat.removeAllCachedProfiles();
    forgetParticipantProfiles();
    chat.closeWithCallback([announce, success, failed](bool succeeded, const realtime::Error& error) {
        if (succeeded) {
            // Only a successful close forgets the stored chat user id; after a failure the id
            // stays.
            clearLocalClientInfo();
            if (announce)
                ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kLogoutSucceeded), QString(),
                                                    ChatUtil::kTypeSuccess);
            if (success) success();
        } else {
            if (announce)
                ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kLogoutFailed), QString(),
                                                    ChatUtil::kTypeError);
            if (failed) failed(error.localizedDescription);
        }
    });
}

// Stores the chat user id under its preferences key and flushes at once, then announces the
// sign-in with that id.
void ChatServiceSetup::saveLocalClientInfo(const QString& clientId) {
    auto& preferences = ui::Preferences::standard();
    preferences.setString(QString::fromUtf8(chattexts::kChatUserIdKey), clientId);
    preferences.synchronize();
    ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kLoginSucceeded),
                                        QString::fromUtf8(chattexts::kLoginUserIdFormat).arg(clientId), ChatUtil::kTypeSuccess);
}

void ChatServiceSetup::clearLocalClientInfo() {
    auto& preferences = ui::Preferences::standard();
    preferences.removeObjectForKey(QString::fromUtf8(chattexts::kChatUserIdKey));
    preferences.synchronize();
}

void ChatServiceSetup::invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId, Success success,
                                                                     Failure failed) {
    // Hooks are installed before the chat opens, so callbacks during the open already reach them.
    exampleInit();
    const SignOutWatch signOut;
    // The watch is made before the open is sent and copied into the callback, where cutShort
    // judges the open's answer and error against it.
    kit().openWithClientId(clientId, true, [clientId, success, failed, signOut](bool succeeded,
                                                                                const realtime::Error& error) {
        // Refused because the service ended the session (its hook signs out
        // next), or answered after that sign-out: the sign-in screen's line
        // says what happened, and the close that followed forgets the id.
        const bool endedByService = signOut.cutShort(error);
        if (succeeded) {
            // The id and its notice are saved only when the service did not end the session, but
            // success still runs in both cases.
            if (!endedByService) saveLocalClientInfo(clientId);
            if (success) success();
        } else {
            // A failure caused by the service ending the session shows no failure notice, yet
            // failed still gets the error text.
            if (!endedByService)
                ChatUtil::showNotificationWithTitle(QString::fromUtf8(chattexts::kLoginFailed), QString(),
                                                    ChatUtil::kTypeError);
            if (failed) failed(error.localizedDescription);
        }
    });
}

void ChatServiceSetup::invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application& application,
                                                                                 const QVariantMap& payload) {
    // Notifications that arrive while the app is active are not passed on; only other states hand
    // them to the chat.
    if (application.applicationState() == ui::ApplicationState::Active) return;
    handRemoteNotificationToChat(payload);
}

void ChatServiceSetup::handRemoteNotificationToChat(const QVariantMap& payload) {
    kit().handleRemoteNotification(payload);
}

// The badge is synced as the app loses focus, before it may be suspended.
void ChatServiceSetup::invokeThisMethodInApplicationWillResignActive(ui::Application&) { kit().syncBadge(); }

void ChatServiceSetup::invokeThisMethodInApplicationWillTerminate(ui::Application&) {
    kit().syncBadge();
    // Runs before the backend client stops: no profile lookup is left to
    // reach it, and none holds the exit (a busy doctor's list asks for
    // thousands of ids, each waiting for its answer).
    cancelParticipantProfileLookups();
    kit().stopProfileLookups();
}

void ChatServiceSetup::tryPresentViewControllerViewController(ui::ViewController* controller) {
    if (!controller) return;
    ui::Window* window = ui::Application::mainWindow();
    ui::ViewController* root = window ? window->rootViewController() : nullptr;
    // When the root is a navigation stack, the screen is presented on its visible controller
    // instead.
    if (auto* stack = qobject_cast<ui::NavigationController*>(root)) root = stack->visibleViewController();
    if (!root) {
        // With nowhere to present, the controller handed in is deleted later rather than left
        // without a parent.
        controller->deleteLater();
        return;
    }
    root->presentViewController(controller, true);
}

void ChatServiceSetup::exampleOpenConversationViewControllerWithPeerId(const QString& peerId,
                                                                       ui::NavigationController*) {
    auto* controller = new RConversationController(RConversationController::OpenBy::PeerId, peerId);
    // A peer chat gets a fixed title when its view loads; as it disappears, the newest unowned
    // overlay on its view is hidden.
    controller->setViewDidLoadBlock(
        [](chatkit::ConversationViewController* screen) { screen->setTitle(QString::fromUtf8(chattexts::kPeerChatTitle)); });
    controller->setViewWillDisappearBlock(
        [](chatkit::ConversationViewController* screen, bool) { ChatHUD::chatHideHUDForView(screen->view()); });
    showOpened(controller);
}

void ChatServiceSetup::exampleOpenConversationViewControllerWithConversaionId(const QString& conversationId,
                                                                              const QString& name,
                                                                              ui::NavigationController*) {
    auto* controller = new RConversationController(RConversationController::OpenBy::ConversationId, conversationId);
    controller->setViewWillDisappearBlock(
        [](chatkit::ConversationViewController* screen, bool) { ChatHUD::chatHideHUDForView(screen->view()); });
    // An empty name leaves the title to the controller, while the disappear handler still hides
    // the view's newest unowned overlay.
    if (!name.isEmpty())
        controller->setViewDidLoadBlock(
            [name](chatkit::ConversationViewController* screen) { screen->setTitle(name); });
    showOpened(controller);
}

void ChatServiceSetup::exampleOpenConversationViewControllerWithConversaionId(
    const QString& conversationId, ui::NavigationController* navigationController) {
    // Same as the named form with an empty name, so the controller keeps its own title.
    exampleOpenConversationViewControllerWithConversaionId(conversationId, QString(), navigationController);
}

void ChatServiceSetup::exampleCreateGroupConversationFromViewController(ui::ViewController*) {}

void ChatServiceSetup::pushToViewController(ui::ViewController* controller) {
    if (!controller) return;
    controller->setHidesBottomBarWhenPushed(true);
    VARQTabbarController* tabs =
        VARQAppNavigator::hasSharedInstance() ? VARQAppNavigator::sharedInstance().tabBarController() : nullptr;
    // The screen is pushed only when a navigator exists and its selected tab is a navigation
    // stack; otherwise a warning is logged and the controller deleted.
    auto* stack = tabs ? qobject_cast<ui::NavigationController*>(tabs->selectedViewController()) : nullptr;
    if (!stack) {
        logging::logger()->warn("no tab to show a chat screen on");
        controller->deleteLater();
        return;
    }
    stack->pushViewController(controller, true);
}

void ChatServiceSetup::signOutFromViewController(ui::ViewController*) {
    // The progress text lasts at most kClosingClientSeconds; both the success and the failure
    // callback also hide it when the close answers.
    ChatUtil::showProgressText(QString::fromUtf8(chattexts::kClosingClient), kClosingClientSeconds);
    sharedInstance().invokeThisMethodBeforeLogoutSuccess([] { ChatUtil::hideProgress(); },
                                                         [](const QString&) { ChatUtil::hideProgress(); });
}

void ChatServiceSetup::exampleChangeGroupAvatarURLsForConversationId(const QString& conversationId) {
    exampleChangeGroupAvatarURLsForConversationId(conversationId, true);
}

void ChatServiceSetup::exampleChangeGroupAvatarURLsForConversationId(const QString& conversationId, bool) {
    ChatHUD::chatShowMessage(QString::fromUtf8(chattexts::kSettingGroupAvatar));
    // The fetch's result is not used here: its callback does nothing.
    kit().conversationService().fetchConversationWithConversationId(
        conversationId, [](realtime::ConversationPtr, const realtime::Error&) {});
}

void ChatServiceSetup::fetchConversation(const QString& conversationId) {
    kit().conversationService().fetchConversationWithConversationId(
        conversationId, [](realtime::ConversationPtr conversation, const realtime::Error& error) {
            // An error or a missing conversation ends the callback without a change.
            if (error.isError() || !conversation) return;
            ChatKit& chat = kit();
            // Already a member: the conversation goes into recents and up to kLatestMessagesOnJoin
            // latest messages are queried. Otherwise the join is sent first and the conversation
            // is added to recents without waiting for it.
            if (conversation->members().contains(chat.clientId())) {
                chat.conversationService().insertRecentConversation(conversation);
                conversation->queryMessagesWithLimit(kLatestMessagesOnJoin,
                                                     [](QList<realtime::Message>, const realtime::Error&) {});
                return;
            }
            // The join's answer is not awaited: the conversation shows at once.
            conversation->join([](bool, const realtime::Error&) {});
            chat.conversationService().insertRecentConversation(conversation);
        });
}

}  // namespace mirvale
