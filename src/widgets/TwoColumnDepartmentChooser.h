#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "backend/Error.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// A department chooser in two columns: bookable departments on the left,
// the selected one's sub-departments on the right, the first department
// selected once they have loaded. The booking's chooser and the new
// consultation's differ only in their title, which departments they ask for
// and what a chosen sub-department is handed to.
class TwoColumnDepartmentChooser : public VARQBaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kThemeWidth = 100;
    static constexpr int kThemeTag = 100;
    static constexpr int kDetailTag = 101;

    ~TwoColumnDepartmentChooser() override;

    ui::TableView* themeListTableView() const { return themeListTableView_; }
    ui::TableView* detailListTableView() const { return detailListTableView_; }
    const QList<std::shared_ptr<VARQSubscribeDepartmentModel>>& departments() const { return departments_; }
    const std::shared_ptr<VARQSubscribeDepartmentModel>& departmentModel() const { return departmentModel_; }

    void initNavigationBar();
    void initThemeListTableView();
    void initDetailListTableView();
    // Asks the service for the departments and hands the answer to showDepartments.
    virtual void getDepartmentData() = 0;
    // ceil(W × 50 / 320).
    static int rowHeight(int screenWidth);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The departments' query ended (false: it failed or was not asked).
    void departmentsLoaded(bool succeeded);

protected:
    TwoColumnDepartmentChooser(const char* title, QObject* parent);

    void viewDidLoad() override;
    // Fills the left column from the query's answer and selects the first department.
    void showDepartments(const QList<backend::ObjectPtr>& rows, const backend::Error& error);
    // The sub-department at `index` of departmentModel() was tapped; the
    // chooser goes back after this returns.
    virtual void didChooseSubDepartment(int index) = 0;

private:
    bool isTheme(const ui::TableView& table) const { return &table == themeListTableView_.data(); }

    const char* title_;
    QPointer<ui::TableView> themeListTableView_;
    QPointer<ui::TableView> detailListTableView_;
    QList<std::shared_ptr<VARQSubscribeDepartmentModel>> departments_;
    std::shared_ptr<VARQSubscribeDepartmentModel> departmentModel_;
};

}  // namespace mirvale
