#include "shell/ApprovalRouting.h"

#include "backend/Client.h"
#include "backend/Object.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordKeys.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"

namespace mirvale {

void ApprovalRouting::routeByApprovalStatus(const backend::ObjectPtr& record) {
    auto& navigator = VARQAppNavigator::sharedInstance();
    const QString status =
        record ? record->objectForKey(QString::fromUtf8(keys::doctor::kApprovalStatus)).toString() : QString();
    if (status == QString::fromUtf8(keys::doctor::kApproved)) {
        navigator.openConversationListViewController();
        openChatOfSignedInUser();
        return;
    }
    navigator.openCheckStatusController(status == QString::fromUtf8(keys::doctor::kRefused)
                                            ? QString::fromUtf8(keys::doctor::kRefused)
                                            : QString::fromUtf8(keys::doctor::kPending));
}

void ApprovalRouting::openChatOfSignedInUser(std::function<void(bool)> opened) {
    const auto* client = backend::Client::defaultClient();
    const auto user = client ? client->currentUser() : nullptr;
    const QString clientId = user ? user->objectForKey(QString::fromUtf8(keys::user::kUsername)).toString() : QString();
    ChatServiceSetup::sharedInstance().invokeThisMethodAfterLoginSuccessWithClientId(
        clientId,
        [opened] {
            VARQAPPContext::sharedAppContext().joinGroupChat();
            if (opened) opened(true);
        },
        [opened](const QString&) {
            if (opened) opened(false);
        });
}

}  // namespace mirvale
