#include "chat/ChatServiceSetup.h"

#include <QTimer>

#include "shell/Logging.h"

namespace mirvale {

namespace {

// No chat service yet: every hook is a no-op and a sign-in fails (later, as
// the contract says), so nothing waits on a chat session that cannot exist.
class NoChatService final : public ChatServiceSetup {
public:
    void invokeThisMethodInDidFinishLaunching() override {}
    void invokeThisMethodAfterLoginSuccessWithClientId(const QString&, Success,
                                                       Failure failed) override {
        QTimer::singleShot(0, [failed = std::move(failed)] {
            logging::logger()->warn("chat sign-in skipped: no chat service installed");
            if (failed) failed(QStringLiteral("聊天服务不可用"));
        });
    }
    void invokeThisMethodBeforeLogoutSuccess(Success success, Failure) override {
        QTimer::singleShot(0, [success = std::move(success)] {
            if (success) success();
        });
    }
    void invokeThisMethodInApplicationDidReceiveRemoteNotification(ui::Application&,
                                                                   const QVariantMap&) override {}
    void invokeThisMethodInApplicationWillResignActive(ui::Application&) override {}
    void invokeThisMethodInApplicationWillTerminate(ui::Application&) override {}
    void exampleOpenConversationViewControllerWithPeerId(const QString&,
                                                         ui::NavigationController*) override {}
    void fetchConversation(const QString&) override {}
};

std::unique_ptr<ChatServiceSetup>& slot() {
    static std::unique_ptr<ChatServiceSetup> instance = std::make_unique<NoChatService>();
    return instance;
}

}  // namespace

ChatServiceSetup& ChatServiceSetup::sharedInstance() { return *slot(); }

void ChatServiceSetup::setSharedInstance(std::unique_ptr<ChatServiceSetup> instance) {
    slot() = instance ? std::move(instance) : std::make_unique<NoChatService>();
}

}  // namespace mirvale
