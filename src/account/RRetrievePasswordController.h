#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include "account/RRegisterCell.h"
#include "account/SmsCodeButton.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// Password reset: mobile number, the SMS code (with the code button's
// 60-second countdown) and a new password of 6 to 10 characters; "确认修改"
// sets it and goes back to the sign-in screen that opened this one.
class RRetrievePasswordController : public VARQBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RRetrievePasswordController(QObject* parent = nullptr);
    ~RRetrievePasswordController() override;

    // A code handed in by another screen; this screen does not read it.
    QString verifyCode() const { return verifyCode_; }
    void setVerifyCode(const QString& code) { verifyCode_ = code; }

    // "确认修改".
    void navigationRightButtonAction(QObject* sender) override;
    void clickVerifyButton();
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();

    ui::TableView* tableView();
    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& placeHolderAry() const { return placeHolderAry_; }
    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* verifyCodeCell() const { return verifyCodeCell_; }
    RRegisterCell* passwordCell() const { return passwordCell_; }

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    static constexpr int kRowHeight = 45;

    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    bool checkInput();
    void showMessage(const QString& text, double seconds);

    QString verifyCode_;
    QPointer<ui::TableView> tableView_;
    QStringList titleAry_;
    QStringList placeHolderAry_;
    QList<QPointer<RRegisterCell>> cellAry_;
    QPointer<RRegisterCell> passwordCell_;
    QPointer<RRegisterCell> phoneNumberCell_;
    QPointer<RRegisterCell> verifyCodeCell_;
    SmsCodeButton* codeButton_;
};

}  // namespace mirvale
