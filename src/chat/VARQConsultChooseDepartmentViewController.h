#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The department of a new consultation in two columns: the service's
// bookable departments on the left, the chosen one's sub-departments on the
// right. A sub-department's name goes back through the block, and the screen
// goes back.
class VARQConsultChooseDepartmentViewController : public VARQBaseViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kThemeTag = 100;
    static constexpr int kDetailTag = 101;
    static constexpr int kThemeWidth = 100;

    explicit VARQConsultChooseDepartmentViewController(QObject* parent = nullptr);
    ~VARQConsultChooseDepartmentViewController() override;

    std::function<void(const QString&)> block() const { return block_; }
    void setBlock(std::function<void(const QString&)> block) { block_ = std::move(block); }
    ui::TableView* themeListTableView() const { return themeListTableView_; }
    ui::TableView* detailListTableView() const { return detailListTableView_; }
    const QList<std::shared_ptr<VARQSubscribeDepartmentModel>>& departments() const { return departments_; }
    std::shared_ptr<VARQSubscribeDepartmentModel> departmentModel() const { return departmentModel_; }

    void initNavigationBar();
    void initThemeListTableView();
    void initDetailListTableView();
    void getDepartmentData();
    // ceil(W × 50 / 320).
    static int rowHeight(int screenWidth);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The departments' answer was handled (false: failed).
    void departmentsLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    bool isTheme(const ui::TableView& table) const { return &table == themeListTableView_.data(); }

    std::function<void(const QString&)> block_;
    QPointer<ui::TableView> themeListTableView_;
    QPointer<ui::TableView> detailListTableView_;
    QList<std::shared_ptr<VARQSubscribeDepartmentModel>> departments_;
    std::shared_ptr<VARQSubscribeDepartmentModel> departmentModel_;
};

}  // namespace mirvale
