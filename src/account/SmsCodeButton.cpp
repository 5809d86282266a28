#include "account/SmsCodeButton.h"

#include "account/AccountFormChecks.h"
#include "account/AccountTexts.h"
#include "account/RRegisterCell.h"
#include "backend/Client.h"
#include "shell/HudHelper.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"

namespace mirvale {

SmsCodeButton::SmsCodeButton(VARQBaseViewController* screen, Request request, Options options)
    : QObject(screen), screen_(screen), request_(request), options_(options) {}

SmsCodeButton::~SmsCodeButton() = default;

void SmsCodeButton::setUpRow(RRegisterCell* cell, bool codeRow, const std::function<void()>& press) {
    if (!codeRow) {
        delete cell->verifyButton();
        return;
    }
    codeCell_ = cell;
    connect(cell->verifyButton(), &QAbstractButton::clicked, this, [press] { press(); });
}

void SmsCodeButton::showMessage(const QString& text) {
    if (screen_) HudHelper::getInstance().showHudOnView(screen_->view(), text, account::kMessageSeconds);
}

void SmsCodeButton::send(const QString& phone) {
    if (!screen_) return;
    if (QWidget* editing = screen_->view()->focusWidget()) editing->clearFocus();
    if (options_.holdsRequest && screen_->isRequestRunning()) return;
    if (const char* failure = account::firstFailure({.phone = phone})) {
        showMessage(QString::fromUtf8(failure));
        return;
    }
    startVerifyCodeTimer();
    auto* client = backend::Client::defaultClient();
    if (!client) {
        showMessage(backend::Error::make(backend::Error::NetworkError).localizedDescription);
        return;
    }
    if (options_.holdsRequest) screen_->beginRequest();
    if (options_.showsProgress) screen_->showHUD();
    QPointer<SmsCodeButton> self(this);
    const bool holdsRequest = options_.holdsRequest;
    (client->*request_)(phone, [self, holdsRequest](bool succeeded, const backend::Error& error) {
        if (!self || !self->screen_) return;
        if (holdsRequest) self->screen_->endRequest();
        self->showMessage(succeeded ? QString::fromUtf8(account::kVerifyCodeSent) : error.localizedDescription);
    });
}

void SmsCodeButton::startVerifyCodeTimer() {
    if (!countdown_) countdown_ = new SmsCodeCountdown(this);
    countdown_->startVerifyCodeTimer(codeCell_ ? codeCell_->verifyButton() : nullptr);
}

void SmsCodeButton::stopVerifyCodeTimer() {
    if (countdown_) countdown_->stopVerifyCodeTimer();
}

}  // namespace mirvale
