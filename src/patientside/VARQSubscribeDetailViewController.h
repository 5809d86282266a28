#pragma once

#include <QPointer>
#include <QStringList>

#include <memory>

#include "patientside/VARQSubscribeDetailViewHeadView.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// "预约详情": one order of the signed-in user's, by its number (from "我的预约")
// or the one booked last (right after booking): its number, status badge and
// steps, then visit time, doctor and hospital, and the visiting person kept
// on the user's record.
class VARQSubscribeDetailViewController : public VARQBaseViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
    Q_OBJECT
public:
    enum SubscribeType : qint64 { ByOrderId = 0, ByOwner = 1 };
    static constexpr int kSecondSectionGap = 15;

    explicit VARQSubscribeDetailViewController(QObject* parent = nullptr);
    ~VARQSubscribeDetailViewController() override;

    qint64 subscribeType() const { return subscribeType_; }
    void setSubscribeType(qint64 type) { subscribeType_ = type; }
    qint64 orderId() const { return orderId_; }
    void setOrderId(qint64 orderId) { orderId_ = orderId; }
    // By order number, an order without one is looked up as the record it is.
    const QString& orderRecordId() const { return orderRecordId_; }
    void setOrderRecordId(const QString& objectId) { orderRecordId_ = objectId; }

    ui::TableView* tableView() const { return tableView_; }
    VARQSubscribeDetailViewHeadView* headView() const { return headView_; }
    const QList<QStringList>& leftTitleArr() const { return leftTitleArr_; }
    std::shared_ptr<VARQOrderModel> model() const { return model_; }
    // The value of a row, as its cell shows it.
    QString valueAt(int section, int row) const;

    void getOrderData();

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The look-up ended (false: failed, or nothing could be asked); the
    // table exists unless it failed.
    void orderLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void initTableView(const std::shared_ptr<VARQOrderModel>& model);
    void applyStatusSteps();

    qint64 subscribeType_ = ByOrderId;
    qint64 orderId_ = 0;
    QString orderRecordId_;
    QPointer<ui::TableView> tableView_;
    QPointer<VARQSubscribeDetailViewHeadView> headView_;
    QList<QStringList> leftTitleArr_;
    std::shared_ptr<VARQOrderModel> model_;
};

}  // namespace mirvale
