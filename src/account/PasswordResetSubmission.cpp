#include "account/PasswordResetSubmission.h"

#include <QImage>
#include <QPointer>

#include "account/AccountTexts.h"
#include "backend/Client.h"
#include "shell/HudHelper.h"
#include "shell/VARQBaseViewController.h"

namespace mirvale {

void PasswordResetSubmission::send(VARQBaseViewController* screen, const QString& phone,
                                   const QString& verifyCode, const QString& password,
                                   std::function<void()> leave) {
    auto& hud = HudHelper::getInstance();
    auto* client = backend::Client::defaultClient();
    if (!client) {
        hud.showHudOnView(screen->view(), backend::Error::make(backend::Error::NetworkError).localizedDescription,
                          account::kFailureSeconds);
        return;
    }
    screen->beginRequest();
    screen->showHUD();
    QPointer<VARQBaseViewController> self(screen);
    client->resetPasswordWithSmsCode(verifyCode, password, phone,
                                     [self, leave](bool succeeded, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        auto& hud = HudHelper::getInstance();
        if (!succeeded) {
            hud.showHudOnView(self->view(), error.localizedDescription, account::kFailureSeconds);
            return;
        }
        hud.showHudOnView(self->view(), QString::fromUtf8(account::kResetSucceeded), QImage(), false,
                          [self, leave] {
                              if (self && leave) leave();
                          },
                          account::kMessageSeconds);
    });
}

}  // namespace mirvale
