#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

class VARQChoseHospitalTableViewCell;

// "选择医院": every hospital with its name, level and area; a tap hands the
// hospital back through `hospital` and closes the chooser.
class VARQChoseHospitalViewController : public VARQBaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
    Q_OBJECT
public:
    using HospitalBlock = std::function<void(const std::shared_ptr<VARQSubscribeHospitalsModel>& model)>;

    static constexpr int kEstimatedRowHeight = 80;

    explicit VARQChoseHospitalViewController(QObject* parent = nullptr);
    ~VARQChoseHospitalViewController() override;

    void setHospital(HospitalBlock block) { hospital_ = std::move(block); }
    ui::TableView* tableView() const { return tableView_; }
    const QList<std::shared_ptr<VARQSubscribeHospitalsModel>>& hospitals() const { return hospitals_; }

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The hospitals' query ended (false: it failed).
    void hospitalsLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void initTableView();
    void getHospitalsData();
    void fill(VARQChoseHospitalTableViewCell& cell, int row) const;

    HospitalBlock hospital_;
    QPointer<ui::TableView> tableView_;
    QList<std::shared_ptr<VARQSubscribeHospitalsModel>> hospitals_;
};

}  // namespace mirvale
