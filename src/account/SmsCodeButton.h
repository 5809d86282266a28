#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "account/SmsCodeCountdown.h"
#include "backend/Object.h"

namespace backend {
class Client;
}

namespace mirvale {

class RRegisterCell;
class VARQBaseViewController;

// The code row's button of the registration and reset forms. A press checks
// the number first ("请输入正确的手机号码", and nothing is sent), then starts
// the 60-second countdown and asks the service for a code; the answer shows
// as a message on the screen.
class SmsCodeButton : public QObject {
    Q_OBJECT
public:
    // Which of the service's code requests the button sends.
    using Request = void (backend::Client::*)(const QString& phone, backend::BoolCallback callback);
    struct Options {
        // The request takes the screen's one request: presses meanwhile are ignored.
        bool holdsRequest = false;
        // The progress overlay shows until the answer.
        bool showsProgress = true;
    };

    SmsCodeButton(VARQBaseViewController* screen, Request request, Options options);
    ~SmsCodeButton() override;

    // Keeps the code button of the form's code row, whose presses call
    // `press`; the other rows have none.
    void setUpRow(RRegisterCell* cell, bool codeRow, const std::function<void()>& press);
    // What a press does with the number typed in the phone row (the field
    // being edited lets go of the keyboard first).
    void send(const QString& phone);
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();
    // Made on the first start, then kept.
    SmsCodeCountdown* countdown() const { return countdown_; }

private:
    void showMessage(const QString& text);

    QPointer<VARQBaseViewController> screen_;
    Request request_;
    Options options_;
    QPointer<RRegisterCell> codeCell_;
    QPointer<SmsCodeCountdown> countdown_;
};

}  // namespace mirvale
