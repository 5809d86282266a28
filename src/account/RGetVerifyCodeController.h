#pragma once

#include <QPointer>

#include "account/SmsCodeFormScreen.h"

namespace mirvale {

// The first step of a two-step password reset: the mobile number and the
// reset code, which the code button asks the service to send (with the
// 60-second countdown). "下一步" checks both and opens the password-reset
// screen with the code.
class RGetVerifyCodeController : public SmsCodeFormScreen {
    Q_OBJECT
public:
    explicit RGetVerifyCodeController(QObject* parent = nullptr);
    ~RGetVerifyCodeController() override;

    // "下一步".
    void navigationRightButtonAction(QObject* sender) override;

protected:
    void viewDidLoad() override;

private:
    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    void showMessage(const QString& text, double seconds);
};

}  // namespace mirvale
