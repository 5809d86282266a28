#include "account/LoginContinuation.h"

#include <QPointer>

#include "account/AccountTexts.h"
#include "backend/Client.h"
#include "backend/Query.h"
#include "chat/ChatServiceSetup.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/AppDelegate.h"
#include "shell/ApprovalRouting.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/NavigationController.h"
#include "ui/Preferences.h"
#include "ui/ProgressHud.h"

namespace mirvale {

void LoginContinuation::showMessage(const QPointer<VARQBaseViewController>& screen, const QString& text) {
    if (!screen) return;
    HudHelper::getInstance().showHudOnView(screen->view(), text, account::kMessageSeconds);
}

void LoginContinuation::rememberUserName(const QString& username) {
    auto& preferences = ui::Preferences::standard();
    preferences.setString(QString::fromUtf8(AppDelegate::kAppLoginStatusForStart), username);
    preferences.synchronize();
}

void LoginContinuation::finish(const QPointer<VARQBaseViewController>& screen, LoginContinuation::Kind kind,
            const backend::ObjectPtr& user, const backend::ObjectPtr& record) {
    auto& context = VARQAPPContext::sharedAppContext();
    context.setCurrentUser(user);
    context.setCurrentUserInformation(record);

    // Taken before the routing, which may take the screen off its stack.
    QPointer<ui::NavigationController> stack = screen ? screen->navigationController() : nullptr;
    ApprovalRouting::routeByApprovalStatus(context.currentUserInformation());

    const QString username = user->objectForKey(keys::user::kUsername).toString();
    auto remember = [kind, stack, username] {
        if (stack && stack->presentingViewController()) {
            // A sign-in presented over a screen closes once it has said so,
            // and that screen goes on.
            stack->dismissViewController(true);
        } else if (kind == LoginContinuation::Kind::Returning && stack) {
            stack->setNavigationBarHidden(true);
            stack->popToRootViewController(false);
        }
        rememberUserName(username);
    };
    // The routing usually takes the sign-in screen away at once; the
    // confirmation then shows on the window, so it is seen and its ending
    // still remembers the user name.
    auto& hud = HudHelper::getInstance();
    QWidget* target = screen && screen->view()->isVisible() ? screen->view() : hud.window();
    if (target) {
        ui::ProgressHud* confirmation =
            hud.showHudOnView(target, QString::fromUtf8(account::kLoginSucceeded), QImage(), false,
                              std::move(remember), account::kMessageSeconds);
        if (confirmation) confirmation->setOffset(QPoint(0, HudHelper::kStateMessageOffset));
    } else
        remember();
    context.saveInstallationInfo();
}

bool LoginContinuation::passwordLengthAllowed(const QString& password) {
    return password.size() >= account::kPasswordMinLength && password.size() <= account::kPasswordMaxLength;
}

void LoginContinuation::logIn(VARQBaseViewController* screenPtr, Kind kind, const QString& username,
                              const QString& password) {
    QPointer<VARQBaseViewController> screen(screenPtr);
    if (screen) screen->beginRequest();
    auto* client = backend::Client::defaultClient();
    if (!client) {
        if (screen) screen->endRequest();
        showMessage(screen, backend::Error::make(backend::Error::NetworkError).localizedDescription);
        return;
    }
    client->logInWithUsername(username, password, [screen, kind](const backend::ObjectPtr& user,
                                                                 const backend::Error& error) {
        if (!user) {
            if (screen) screen->endRequest();
            showMessage(screen, error.localizedDescription);
            return;
        }
        auto* client = backend::Client::defaultClient();
        if (!client) {
            if (screen) screen->endRequest();
            return;
        }
        client->findObjects(RecordQueries::doctorOfUser(user), [screen, kind, user](
                                                                   const QList<backend::ObjectPtr>& rows,
                                                                   const backend::Error& error) {
            if (screen) screen->endRequest();
            if (error.isError() || rows.isEmpty()) {
                showMessage(screen, QString::fromUtf8(account::kSyncUserInformationFailed));
                return;
            }
            finish(screen, kind, user, rows.first());
        });
    });
}

}  // namespace mirvale
