#pragma once

#include <QPointer>

#include "account/RegisterFormScreen.h"
#include "account/SmsCodeButton.h"

namespace mirvale {

// The label-and-field forms whose first row takes the mobile number and
// whose second the SMS code: the code row's button (with its 60-second
// countdown) asks the service to send a code to the number typed above it.
class SmsCodeFormScreen : public RegisterFormScreen {
    Q_OBJECT
public:
    ~SmsCodeFormScreen() override;

    void clickVerifyButton();
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();

    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* verifyCodeCell() const { return verifyCodeCell_; }

protected:
    SmsCodeFormScreen(QObject* parent, SmsCodeButton::Request request, SmsCodeButton::Options options,
                      Separators separators = Separators::Lines);

    QPointer<RRegisterCell> phoneNumberCell_;
    QPointer<RRegisterCell> verifyCodeCell_;
    SmsCodeButton* codeButton_;
};

}  // namespace mirvale
