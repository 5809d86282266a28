#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include "account/RRegisterCell.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"


namespace mirvale {

// The form sign-in screen: a mobile-number row and a password row of 6 to
// 10 characters, "登录" and the "忘记密码  " link. Pushed normally; its back
// button leaves it.
class RNewLoginController : public VARQBaseViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RNewLoginController(QObject* parent = nullptr);
    ~RNewLoginController() override;

    void clickForgetPasswordButton();
    void clickLoginButton();
    void navigationRightButtonAction(QObject* sender) override;

    // Created on first use.
    ui::TableView* tableView();
    QWidget* sectionFooterView();
    // The "登录" button and the "忘记密码  " link (the fields' given names).
    ui::Button* registerButton();
    ui::Button* loginButton();

    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& placeHolderAry() const { return placeHolderAry_; }
    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* passwordCell() const { return passwordCell_; }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    static constexpr int kRowHeight = 45;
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

    QPointer<ui::TableView> tableView_;
    QPointer<QWidget> sectionFooterView_;
    QPointer<ui::Button> registerButton_;
    QPointer<ui::Button> loginButton_;
    QStringList titleAry_;
    QStringList placeHolderAry_;
    QList<QPointer<RRegisterCell>> cellAry_;
    QPointer<RRegisterCell> passwordCell_;
    QPointer<RRegisterCell> phoneNumberCell_;
};

}  // namespace mirvale
