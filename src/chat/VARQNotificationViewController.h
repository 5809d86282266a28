#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "chat/VARQNotificationCell.h"
#include "shell/VARQBaseViewController.h"
#include "ui/SegmentedControl.h"
#include "ui/TableView.h"

namespace mirvale {

// "我的信息": two segments, 通知 (nothing yet feeds it) and 咨询 (the user's
// consultations with a new answer, newest first).
class VARQNotificationViewController : public VARQBaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 60;
    static constexpr int kRowBase = 105;
    static constexpr double kFailureSeconds = 1.0;

    explicit VARQNotificationViewController(QObject* parent = nullptr);
    ~VARQNotificationViewController() override;

    int type() const { return type_; }
    const QList<std::shared_ptr<VARQNotificationMessageModel>>& messageArray() const { return messageArray_; }
    ui::TableView* tableView();
    ui::SegmentedControl* segmentControl() const { return segmentControl_; }

    void loadData();
    void segmentControlAction();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override;
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }

signals:
    // A segment's rows were (re)loaded (false: the query failed).
    void dataLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    QPointer<ui::TableView> tableView_;
    QPointer<ui::SegmentedControl> segmentControl_;
    QList<std::shared_ptr<VARQNotificationMessageModel>> messageArray_;
    // Nothing feeds the notifications yet: always empty.
    QList<std::shared_ptr<VARQNotificationMessageModel>> notificationArray_;
    int type_ = 0;
};

// An empty screen kept with the messages.
class RMessageListController : public VARQBaseViewController {
    Q_OBJECT
public:
    using VARQBaseViewController::VARQBaseViewController;
};

}  // namespace mirvale
