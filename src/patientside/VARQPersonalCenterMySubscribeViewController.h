/*
 * Declares the screen that lists the signed-in user's orders. It is a data source and delegate of
 * its own table, and it reports each load through dataLoaded.
 */
#pragma once

#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// "我的预约": the signed-in user's orders, earliest visit first, each with its
// status as the back office wrote it; a row opens the order's detail.
class VARQPersonalCenterMySubscribeViewController : public VARQBaseViewController,
                                                    public ui::TableViewDataSource,
                                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    // A fixed, unscaled row height that holds the cell's three lines, whose tops are 14, 44 and
    // 74.
    static constexpr int kRowHeight = 115;

    explicit VARQPersonalCenterMySubscribeViewController(QObject* parent = nullptr);
    ~VARQPersonalCenterMySubscribeViewController() override;

    ui::TableView* tableView() const { return tableView_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }

    void loadData();

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;

signals:
    // Emitted at most once per loadData: false when there is no query or client or the query
    // fails, true after the rows are stored.
    void dataLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void initTableView();

    QPointer<ui::TableView> tableView_;
    backend::ObjectPtr userInformation_;
    // The orders in the order the query returned them; row i of the table is element i.
    QList<backend::ObjectPtr> dataArray_;
};

}  // namespace mirvale
