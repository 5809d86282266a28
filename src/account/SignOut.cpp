#include "account/SignOut.h"

#include "account/AccountTexts.h"
#include "backend/Client.h"
#include "backend/File.h"
#include "chat/ChatServiceSetup.h"
#include "chat/ChatUtil.h"
#include "chat/VARQMessageManager.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Preferences.h"

namespace mirvale {

void SignOut::leaveSignedInState() { leave(false); }

void SignOut::leave(bool endedByService) {
    auto& context = VARQAPPContext::sharedAppContext();

    // The sign-in screen shows the last doctor's head image; without one the
    // stored address stays as it was.
    if (const backend::ObjectPtr record = context.currentUserInformation()) {
        if (const backend::FilePtr file = record->objectForKey(QLatin1String(keys::doctor::kHeadImage)).toFile();
            file && !file->url().isEmpty()) {
            auto& preferences = ui::Preferences::standard();
            preferences.setString(QString::fromUtf8(account::kAppLoginStatusForStartUrl), file->url());
            preferences.synchronize();
        }
    }

    // Neither result stops the sign-out. The chat set-up shows its own,
    // unless the service ended the session: nobody chose to sign out then.
    if (endedByService) ChatServiceSetup::sharedInstance().closeAfterSessionEnded();
    else ChatServiceSetup::sharedInstance().invokeThisMethodBeforeLogoutSuccess({}, {});
    // The consultation client was opened for this user and must not go on
    // acting for the next one.
    if (auto* manager = VARQMessageManager::sharedManager()) manager->closeClient();
    if (auto* client = backend::Client::defaultClient()) client->logOut();
    // The user goes first, so forgetting the record writes nothing and the
    // local store keeps this doctor's row.
    context.setCurrentUser(nullptr);
    context.setCurrentUserInformation(nullptr);
}

void SignOut::sessionEnded() {
    auto* client = backend::Client::defaultClient();
    if (!client || !client->currentUser()) return;
    ++endings_;
    leave(true);
    // A spinner of a request the sign-out cut short (the start's refresh, an
    // upload) would stay over the form, and nothing would hide it; the chat
    // sign-in's "登陆成功" bars, showing or waiting their turn, would tell of
    // a session that is gone.
    HudHelper::getInstance().hideHudInWindow();
    ChatUtil::hideNotification();
    VARQAppNavigator::sharedInstance().openLoginViewController(
        backend::Error::make(backend::Error::SessionInvalid).localizedDescription);
}

}  // namespace mirvale
