#pragma once

#include <QColor>
#include <QPointer>

#include "account/SmsCodeCountdown.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

namespace mirvale {

// A password reset laid out on a scroll view: "账号", "验证码" (with the
// code button and its countdown) and "新密码" in a white band, "确认提交"
// under it. Its checks are loose (11 characters of number, a code and a
// password at all); the service decides the rest. A reset that succeeds
// closes the stack this screen was presented in.
class VARQRetrieveViewController : public VARQBaseViewController {
    Q_OBJECT
public:
    static constexpr QColor kLineColor{223, 223, 223};
    static constexpr QColor kLabelColor{20, 20, 20};
    static constexpr int kFontSize = 15;
    static constexpr int kBandTop = 15;
    static constexpr int kBandHeight = 120;
    static constexpr int kRowHeight = 40;
    static constexpr int kInset = 15;
    static constexpr int kCodeButtonWidth = 100;
    static constexpr int kSubmitHeight = 35;
    static constexpr int kSubmitGap = 20;
    static constexpr int kSubmitRadius = 4;

    explicit VARQRetrieveViewController(QObject* parent = nullptr);
    ~VARQRetrieveViewController() override;

    ui::ScrollView* containerScrollView() const { return containerScrollView_; }
    QWidget* textBgView();
    QWidget* separateLine();
    QWidget* separateLine2();
    ui::Label* phoneNumberLabel();
    ui::Label* verifyCodeLabel();
    ui::Label* passwordLabel();
    ui::TextField* phoneNumberTextField();
    ui::TextField* verifyCodeTextField();
    ui::TextField* passwordTextField();
    ui::Button* verifyCodeButton();
    ui::Button* submitButton();
    SmsCodeCountdown* countdown() const { return countdown_; }

    void submitButtonAction();
    void verifCodeButtonAction();
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

private:
    void buildContainerScrollView();
    static void fillWithColor(QWidget* widget, const QColor& color);
    ui::Label* makeLabel(const char* text);
    ui::TextField* makeField(const char* placeholder, const char* name);
    void showMessage(const QString& text, double seconds);
    void endEditing();

    QPointer<ui::ScrollView> containerScrollView_;
    QPointer<QWidget> separateLine_;
    QPointer<QWidget> separateLine2_;
    QPointer<QWidget> textBgView_;
    QPointer<ui::Label> phoneNumberLabel_;
    QPointer<ui::Label> passwordLabel_;
    QPointer<ui::TextField> phoneNumberTextField_;
    QPointer<ui::TextField> passwordTextField_;
    QPointer<ui::Button> submitButton_;
    QPointer<ui::Label> verifyCodeLabel_;
    QPointer<ui::TextField> verifyCodeTextField_;
    QPointer<ui::Button> verifyCodeButton_;
    QPointer<SmsCodeCountdown> countdown_;
};

}  // namespace mirvale
