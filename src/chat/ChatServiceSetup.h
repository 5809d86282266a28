#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "chatkit/ChatKitTypes.h"
#include "realtime/Error.h"
#include "realtime/Message.h"
#include "ui/IndexPath.h"
#include "ui/PhotoBrowser.h"

namespace ui {
class Application;
class NavigationController;
class ViewController;
}  // namespace ui

namespace chatkit {
class ChatKit;
class ConversationListController;
class ConversationViewController;
}  // namespace chatkit

namespace mirvale {

class RConversationController;

// The app's one point of contact with the chat component: configures it at
// launch, signs the doctor in to chat and out again, hands it remote
// notifications and badge synchronisation, installs the program's hooks at
// every chat sign-in and opens the chat screens on the selected tab. One
// process-wide instance; tests may install a recording subclass.
class ChatServiceSetup : public ui::PhotoBrowserDataSource {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const QString& errorDescription)>;
    // Dynamic property of the application object that stands for the
    // application icon's badge number.
    static constexpr char kApplicationIconBadgeProperty[] = "applicationIconBadgeNumber";

    ChatServiceSetup();
    ~ChatServiceSetup() override;
    ChatServiceSetup(const ChatServiceSetup&) = delete;
    ChatServiceSetup& operator=(const ChatServiceSetup&) = delete;

    // Created on first use, once, also under concurrent first calls.
    static ChatServiceSetup& sharedInstance();
    // Replaces the process-wide instance (null restores a real one).
    static void setSharedInstance(std::unique_ptr<ChatServiceSetup> instance);

    // --- instance operations --------------------------------------------
    // Gives the component the service account and installs every hook.
    void exampleInit();
    std::optional<QList<chatkit::RowAction>> exampleConversationEditActionAtIndexPath(
        ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
        chatkit::ConversationListController* controller);
    // Fills the title (when empty) and the handler of a mark-as-read/unread row action.
    void markReadStatusAtIndexPath(ui::IndexPath indexPath, QString& title, std::function<void(ui::IndexPath)>& handle,
                                   const realtime::ConversationPtr& conversation,
                                   chatkit::ConversationListController* controller);
    std::optional<QList<chatkit::RowAction>> rightButtonsAtIndexPath(ui::IndexPath indexPath,
                                                                     const realtime::ConversationPtr& conversation,
                                                                     chatkit::ConversationListController* controller);
    void exampleMarkBadgeWithTotalUnreadCount(int totalUnreadCount, ui::ViewController* controller);
    void examplePreViewLocationMessageWithLocation(const chatkit::Location& location, const QString& geolocations);
    void transpondMessage(const realtime::Message& message, chatkit::ConversationViewController* controller);
    // Each element is a QImage or an address (QUrl or text).
    void examplePreviewImageMessageWithInitialIndex(int index, const QVariantList& allVisibleImages,
                                                    const QVariantList& allVisibleThumbs);
    void exampleOpenProfileForUser(const chatkit::ParticipantPtr& user, const QString& userId,
                                   ui::ViewController* parentController);
    void exampleShowNotificationWithTitle(const QString& title, const QString& subtitle, int type);

    // The photo browser's data source for the image preview.
    int numberOfPhotosInPhotoBrowser(ui::PhotoBrowser& browser) override;
    ui::Photo photoAtIndex(ui::PhotoBrowser& browser, int index) override;
    std::optional<ui::Photo> thumbPhotoAtIndex(int index) const;
    bool isPhotoSelectedAtIndex(int index) const;
    void photoAtIndexSelectedChanged(int index, bool selected);

    const QList<ui::Photo>& photos() const { return photos_; }
    void setPhotos(const QList<ui::Photo>& photos) { photos_ = photos; }
    const QList<ui::Photo>& thumbs() const { return thumbs_; }
    void setThumbs(const QList<ui::Photo>& thumbs) { thumbs_ = thumbs; }
    const QList<bool>& selections() const { return selections_; }
    void setSelections(const QList<bool>& selections) { selections_ = selections; }

    // --- class operations (virtual so that tests can record them) ---------
    virtual void invokeThisMethodInDidFinishLaunching();
    // Start-up, once the backend client exists: the chat component gets the
    // service account, folders and the identity check, and a remote
    // notification registration the launch hook could not make yet runs.
    void setUpAtLaunch();
    virtual void invokeThisMethodInDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    // Chat sign-out; one of the callbacks runs later, on the GUI thread. Either may be empty.
    virtual void invokeThisMethodBeforeLogoutSuccess(Success success, Failure failed);
    // The same close when the service has ended the session: no bar either
    // way, since nobody chose to sign out and the sign-in screen says why.
    virtual void closeAfterSessionEnded();
    static void saveLocalClientInfo(const QString& clientId);
    static void clearLocalClientInfo();
    // Chat sign-in; one of the callbacks runs later, on the GUI thread. Either may be empty.
    virtual void invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId, Success success,
                                                               Failure failed);
    virtual void invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application& application,
                                                                           const QVariantMap& payload);
    virtual void invokeThisMethodInApplicationWillResignActive(ui::Application& application);
    virtual void invokeThisMethodInApplicationWillTerminate(ui::Application& application);
    static void tryPresentViewControllerViewController(ui::ViewController* controller);
    // The navigation stack passed is not used: chats go to the selected tab.
    virtual void exampleOpenConversationViewControllerWithPeerId(const QString& peerId,
                                                                 ui::NavigationController* navigationController);
    static void exampleOpenConversationViewControllerWithConversaionId(const QString& conversationId,
                                                                       const QString& name,
                                                                       ui::NavigationController* navigationController);
    static void exampleOpenConversationViewControllerWithConversaionId(const QString& conversationId,
                                                                       ui::NavigationController* navigationController);
    static void exampleCreateGroupConversationFromViewController(ui::ViewController* controller);
    // Pushes the screen, bottom bar hidden, on the selected tab's stack.
    static void pushToViewController(ui::ViewController* controller);
    static void signOutFromViewController(ui::ViewController* controller);
    static void exampleChangeGroupAvatarURLsForConversationId(const QString& conversationId);
    static void exampleChangeGroupAvatarURLsForConversationId(const QString& conversationId, bool shouldInsert);
    // Brings one group conversation into the chat session: joins it when the
    // doctor is not a member, puts it on the recent list and loads its
    // latest messages. Errors are ignored.
    virtual void fetchConversation(const QString& conversationId);

protected:
    // The payload of a remote notification that reached the chat component.
    virtual void handRemoteNotificationToChat(const QVariantMap& payload);

private:
    using ChatKit = chatkit::ChatKit;
    // The chat sign-out; `announce`: its result in a message bar.
    static void closeChat(bool announce, Success success, Failure failed);

    static constexpr int kBadgeOverflowCount = 100;
    static constexpr double kCommandTimeoutSeconds = 20;
    static constexpr double kClosingClientSeconds = 10;
    static constexpr int kLatestMessagesOnJoin = 10;
    static std::mutex& slotMutex();
    static std::unique_ptr<ChatServiceSetup>& slot();
    static ChatKit& kit();
    // What an element of the image preview's lists stands for.
    static ui::Photo photoFrom(const QVariant& element);
    static void showOpened(RConversationController* controller);

    // The launch hook ran before the backend client existed.
    bool registrationAwaitsBackend_ = false;
    QList<ui::Photo> photos_;
    QList<ui::Photo> thumbs_;
    QList<bool> selections_;
};

}  // namespace mirvale
