#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "chat/ChatServiceSetup.h"

namespace testsupport {

// A chat set-up that records what the app asks of it, in order, and answers
// sign-ins as told, later, as the real one does. The log outlives the set-up,
// which the app may replace.
class RecordingChat : public mirvale::ChatServiceSetup {
public:
    struct Log {
        QStringList calls;      // "launch", "signIn", "signOut", "signOutEnded" (the service ended the
                                // session), "notification:<aps>", "resign", "terminate"
        QStringList signInIds;  // client ids, one per sign-in
        QStringList fetched;    // conversation ids
        QStringList peers;      // one-to-one chats opened, by peer id
        bool signInSucceeds = true;
    };

    explicit RecordingChat(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    // Installs a recording set-up as the shared one; its log.
    static std::shared_ptr<Log> install() {
        auto log = std::make_shared<Log>();
        mirvale::ChatServiceSetup::setSharedInstance(std::make_unique<RecordingChat>(log));
        return log;
    }

    void invokeThisMethodInDidFinishLaunching() override { log_->calls << "launch"; }
    void invokeThisMethodAfterLoginSuccessWithClientId(const QString& clientId, Success success,
                                                       Failure failed) override {
        log_->calls << "signIn";
        log_->signInIds << clientId;
        const bool ok = log_->signInSucceeds;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ok, success, failed] {
                if (ok && success) success();
                if (!ok && failed) failed(QStringLiteral("chat refused"));
            },
            Qt::QueuedConnection);
    }
    void invokeThisMethodBeforeLogoutSuccess(Success, Failure) override { log_->calls << "signOut"; }
    void closeAfterSessionEnded() override { log_->calls << "signOutEnded"; }
    void invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application&,
                                                                   const QVariantMap& payload) override {
        log_->calls << "notification:" + payload.value("aps").toString();
    }
    void invokeThisMethodInApplicationWillResignActive(ui::Application&) override { log_->calls << "resign"; }
    void invokeThisMethodInApplicationWillTerminate(ui::Application&) override { log_->calls << "terminate"; }
    void exampleOpenConversationViewControllerWithPeerId(const QString& peerId, ui::NavigationController*) override {
        log_->peers << peerId;
    }
    void fetchConversation(const QString& conversationId) override { log_->fetched << conversationId; }

private:
    std::shared_ptr<Log> log_;
};

}  // namespace testsupport
