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

// The first step of a two-step password reset: the mobile number and the
// reset code, which the code button asks the service to send (with the
// 60-second countdown). "下一步" checks both and opens the password-reset
// screen with the code.
class RGetVerifyCodeController : public VARQBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RGetVerifyCodeController(QObject* parent = nullptr);
    ~RGetVerifyCodeController() override;

    // "下一步".
    void navigationRightButtonAction(QObject* sender) override;
    void clickVerifyButton();
    void startVerifyCodeTimer();
    void stopVerifyCodeTimer();

    ui::TableView* tableView();
    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& placeHolderAry() const { return placeHolderAry_; }
    RRegisterCell* phoneNumberCell() const { return phoneNumberCell_; }
    RRegisterCell* verifyCodeCell() const { return verifyCodeCell_; }

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    static constexpr int kRowHeight = 45;

    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    void showMessage(const QString& text, double seconds);

    QPointer<ui::TableView> tableView_;
    QStringList titleAry_;
    QStringList placeHolderAry_;
    QList<QPointer<RRegisterCell>> cellAry_;
    QPointer<RRegisterCell> phoneNumberCell_;
    QPointer<RRegisterCell> verifyCodeCell_;
    SmsCodeButton* codeButton_;
};

}  // namespace mirvale
