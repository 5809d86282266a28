#pragma once

#include <QPointer>

#include "account/SmsCodeFormScreen.h"

namespace mirvale {

// Password reset: mobile number, the SMS code (with the code button's
// 60-second countdown) and a new password of 6 to 10 characters; "确认修改"
// sets it and goes back to the sign-in screen that opened this one.
class RRetrievePasswordController : public SmsCodeFormScreen {
    Q_OBJECT
public:
    explicit RRetrievePasswordController(QObject* parent = nullptr);
    ~RRetrievePasswordController() override;

    // A code handed in by another screen; this screen does not read it.
    QString verifyCode() const { return verifyCode_; }
    void setVerifyCode(const QString& code) { verifyCode_ = code; }

    // "确认修改".
    void navigationRightButtonAction(QObject* sender) override;

    RRegisterCell* passwordCell() const { return passwordCell_; }

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    bool checkInput();
    void showMessage(const QString& text, double seconds);

    QString verifyCode_;
    QPointer<RRegisterCell> passwordCell_;
};

}  // namespace mirvale
