#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// "选择科室": the bookable departments of one hospital on the left, the
// sub-departments of the selected one on the right; a tap on a
// sub-department hands the department and the sub-department's position
// back through `ministrativeOffice` and closes the chooser.
class VARQChooseMinistrativeOfficeViewController : public VARQBaseViewController,
                                                   public ui::TableViewDataSource,
                                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    using OfficeBlock = std::function<void(const std::shared_ptr<VARQSubscribeDepartmentModel>& model, int index)>;

    static constexpr int kThemeWidth = 100;
    static constexpr int kThemeTag = 100;
    static constexpr int kDetailTag = 101;

    explicit VARQChooseMinistrativeOfficeViewController(QObject* parent = nullptr);
    ~VARQChooseMinistrativeOfficeViewController() override;

    void setMinistrativeOffice(OfficeBlock block) { ministrativeOffice_ = std::move(block); }
    void setHospitalModel(const std::shared_ptr<VARQSubscribeHospitalsModel>& model) { hospitalModel_ = model; }
    ui::TableView* themeListTableView() const { return themeListTableView_; }
    ui::TableView* detailListTableView() const { return detailListTableView_; }
    const QList<std::shared_ptr<VARQSubscribeDepartmentModel>>& departments() const { return departments_; }
    const std::shared_ptr<VARQSubscribeDepartmentModel>& departmentModel() const { return departmentModel_; }

    // ceil(W × 50 / 320).
    static int rowHeight();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The departments' query ended (false: it failed or was not asked).
    void departmentsLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void initThemeListTableView();
    void initDetailListTableView();
    void getDepartmentData();
    bool isTheme(const ui::TableView& table) const;

    OfficeBlock ministrativeOffice_;
    std::shared_ptr<VARQSubscribeHospitalsModel> hospitalModel_;
    QPointer<ui::TableView> themeListTableView_;
    QPointer<ui::TableView> detailListTableView_;
    QList<std::shared_ptr<VARQSubscribeDepartmentModel>> departments_;
    std::shared_ptr<VARQSubscribeDepartmentModel> departmentModel_;
};

}  // namespace mirvale
