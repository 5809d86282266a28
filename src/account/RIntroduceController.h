#pragma once

#include <QPointer>
#include <QStringList>

#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"


namespace mirvale {

// The first screen on a device where nobody has signed in: one introduction
// row over a diagonal blue gradient, "现在进驻" to registration and
// "已有账号？  " to the sign-in form. It cannot be left by going back.
class RIntroduceController : public VARQBaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RIntroduceController(QObject* parent = nullptr);
    ~RIntroduceController() override;

    void clickEnterButton();
    void clickLoginButton();

    // Created on first use.
    ui::TableView* tableView();
    QWidget* sectionFooterView();
    ui::Button* enterButton();
    ui::Button* loginButton();

    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& descriptionAry() const { return descriptionAry_; }

    static constexpr QColor kGradientStart{123, 221, 249};  // top-right
    static constexpr QColor kGradientEnd{92, 97, 203};      // bottom-left

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    static constexpr int kTableHeaderHeight = 5;

    class GradientView;

    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> enterButton_;
    QPointer<ui::Button> loginButton_;
    QPointer<QWidget> sectionFooterView_;
    QStringList titleAry_;
    QStringList descriptionAry_;
};

}  // namespace mirvale
