#pragma once

#include <QPointer>

#include "account/RegisterFormScreen.h"
#include "ui/Button.h"

namespace mirvale {

// The form sign-in screen: a mobile-number row and a password row of 6 to
// 10 characters, "登录" and the "忘记密码  " link. Pushed normally; its back
// button leaves it.
class RNewLoginController : public RegisterFormScreen {
    Q_OBJECT
public:
    explicit RNewLoginController(QObject* parent = nullptr);
    ~RNewLoginController() override;

    void clickForgetPasswordButton();
    void clickLoginButton();
    void navigationRightButtonAction(QObject* sender) override;

    // Created on first use.
    QWidget* sectionFooterView();
    // The "登录" button and the "忘记密码  " link (the fields' given names).
    ui::Button* registerButton();
    ui::Button* loginButton();

    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* passwordCell() const { return passwordCell_; }

    // Table data source and delegate.
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    // The form's two rows, above the footer that fills the rest of the screen.
    static constexpr int kFormHeight = 2 * kRowHeight;
    // The footer view: the sign-in button, then the forgotten-password link below it.
    static constexpr int kFooterHeight = 220;
    static constexpr int kForgetPasswordTop = 90;
    static constexpr QColor kFooterGrey{251, 251, 251};

    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    // The checks before any request; false after showing the first failure.
    bool checkInput();

    QPointer<QWidget> sectionFooterView_;
    QPointer<ui::Button> registerButton_;
    QPointer<ui::Button> loginButton_;
    QPointer<RRegisterCell> passwordCell_;
    QPointer<RRegisterCell> phoneNumberCell_;
};

}  // namespace mirvale
