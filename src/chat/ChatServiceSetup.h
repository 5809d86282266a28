#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace ui {
class Application;
class NavigationController;
}  // namespace ui

namespace mirvale {

// The chat set-up as the rest of the app calls it: launch hook, chat sign-in
// and sign-out, remote-notification hand-over, badge synchronisation, and
// opening a one-to-one chat. One process-wide instance; tests install a
// recording one. Until a chat service is installed, the built-in one does
// nothing and fails every sign-in.
class ChatServiceSetup {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const QString& errorDescription)>;

    virtual ~ChatServiceSetup() = default;

    static ChatServiceSetup& sharedInstance();
    // Replaces the process-wide instance (null restores the built-in one).
    static void setSharedInstance(std::unique_ptr<ChatServiceSetup> instance);

    virtual void invokeThisMethodInDidFinishLaunching() = 0;
    // Chat sign-in; exactly one of the callbacks runs later, on the GUI
    // thread. Either may be empty.
    virtual void invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId,
                                                               Success success,
                                                               Failure failed) = 0;
    virtual void invokeThisMethodBeforeLogoutSuccess(Success success, Failure failed) = 0;
    virtual void invokeThisMethodInApplicationDidReceiveRemoteNotification(
        ui::Application& application, const QVariantMap& payload) = 0;
    virtual void invokeThisMethodInApplicationWillResignActive(ui::Application& application) = 0;
    virtual void invokeThisMethodInApplicationWillTerminate(ui::Application& application) = 0;
    virtual void exampleOpenConversationViewControllerWithPeerId(
        const QString& peerId, ui::NavigationController* navigationController) = 0;
    // Brings one group conversation into the signed-in chat session: joins
    // it when the doctor is not a member, puts it on the recent list and
    // loads its latest messages. Errors are ignored.
    virtual void fetchConversation(const QString& conversationId) = 0;
};

}  // namespace mirvale
