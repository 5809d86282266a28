#pragma once

#include <QPointer>

#include "account/RegisterFormScreen.h"
#include "account/SmsCodeButton.h"

namespace mirvale {

// The first step of a two-step password reset: the mobile number and the
// reset code, which the code button asks the service to send (with the
// 60-second countdown). "下一步" checks both and opens the password-reset
// screen with the code.
class RGetVerifyCodeController : public RegisterFormScreen {
    Q_OBJECT
public:
    explicit RGetVerifyCodeController(QObject* parent = nullptr);
    ~RGetVerifyCodeController() override;

    // "下一步".
    void navigationRightButtonAction(QObject* sender) override;
    void clickVerifyButton();
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();

    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* verifyCodeCell() const { return verifyCodeCell_; }

protected:
    void viewDidLoad() override;

private:
    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    void showMessage(const QString& text, double seconds);

    QPointer<RRegisterCell> phoneNumberCell_;
    QPointer<RRegisterCell> verifyCodeCell_;
    SmsCodeButton* codeButton_;
};

}  // namespace mirvale
