#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "chat/VARQConsultHistoryCell.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The signed-in user's consultations, latest updated first, one card each;
// a card opens the consultation.
class VARQConsultHistoryViewController : public VARQBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 120;
    static constexpr int kHeaderHeight = 10;
    static constexpr double kFailureSeconds = 1.5;

    explicit VARQConsultHistoryViewController(QObject* parent = nullptr);
    ~VARQConsultHistoryViewController() override;

    const QList<std::shared_ptr<VARQConsultHistoryCellModel>>& dataArray() const { return dataArray_; }
    ui::TableView* tableView();
    bool hasTableView() const { return tableView_ != nullptr; }
    void loadNetworkData();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override { return int(dataArray_.size()); }
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    int heightForFooterInSection(ui::TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The list's answer was handled (false: failed).
    void loaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void openDetail(const realtime::ConversationPtr& conversation);

    QPointer<ui::TableView> tableView_;
    QList<std::shared_ptr<VARQConsultHistoryCellModel>> dataArray_;
};

}  // namespace mirvale
