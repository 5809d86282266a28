#pragma once

#include <QPointer>
#include <QStringList>

#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// Settings: "清除缓存" empties the image loader's memory cache, "退出登录"
// signs the doctor out and returns to the sign-in state. Each row asks first
// in the modal alert.
class VARQSettingViewController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit VARQSettingViewController(QObject* parent = nullptr);
    ~VARQSettingViewController() override;

    ui::TableView* tableView() const { return tableView_; }
    const QStringList& titles() const { return titles_; }

    // The row height for a screen `screenWidth` wide: 50 on 320, rounded up.
    static int rowHeight(int screenWidth);

    // What "退出" runs once the alert has closed. Ignored while one runs.
    void signOut();

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void initTableView();
    void initAlertView();
    void askToClearCache();

    QPointer<ui::TableView> tableView_;
    QStringList titles_;
};

}  // namespace mirvale
