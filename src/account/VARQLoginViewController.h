#pragma once

#include <QPointer>

#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/TextField.h"


namespace mirvale {

// The returning-user sign-in screen: the last user's head image and user
// name above the password field; any non-empty password goes to the
// backend. "注册" on the right leads to registration.
class VARQLoginViewController : public VARQBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit VARQLoginViewController(QObject* parent = nullptr);
    ~VARQLoginViewController() override;

    void navigationRightButtonAction(QObject* sender) override;
    void clickLoginButton();
    void clickPasswordButton();

    // No caller sets it and the screen does not read it.
    bool notShowRegister() const { return notShowRegister_; }
    void setNotShowRegister(bool value) { notShowRegister_ = value; }

    // A line under the buttons that says why the screen is shown (the
    // service ended the session); empty: none.
    void setNotice(const QString& notice) { notice_ = notice; }
    QString notice() const { return notice_; }
    ui::Label* noticeLabel() const { return noticeLabel_; }

    // Created on first use.
    ui::TableView* tableView();
    QWidget* sectionFooterView();
    ui::Button* loginButton();
    ui::Button* passwordButton();

    // The row's fields, taken when the row is configured.
    ui::TextField* userNameTextField() const { return userNameTextField_; }
    ui::TextField* passwordTextField() const { return passwordTextField_; }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    static constexpr int kFormRowHeight = 270;
    static constexpr QColor kNoticeColor{0xE0, 0x40, 0x40};

    bool notShowRegister_ = false;
    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> passwordButton_;
    QPointer<ui::Button> loginButton_;
    QPointer<QWidget> sectionFooterView_;
    QString notice_;
    QPointer<ui::Label> noticeLabel_;
    QPointer<ui::TextField> userNameTextField_;
    QPointer<ui::TextField> passwordTextField_;
};

}  // namespace mirvale
