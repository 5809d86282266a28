#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "backend/Value.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {



// "我的家庭成员": the family members the signed-in user registered, the one
// changed last first. A row opens the member in the form, "添加" and the
// empty view open an empty form, a swipe deletes. In pick mode (the booking
// form's patient) each row shows a tick, the chosen patient's ticked, and a
// tap hands the member back and closes the list.
class RMyFamilyListController : public VARQBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 100;
    using PatientBlock = std::function<void(std::shared_ptr<RSubscribePatientModel>)>;

    explicit RMyFamilyListController(QObject* parent = nullptr);
    ~RMyFamilyListController() override;

    bool selectState() const { return selectState_; }
    void setSelectState(bool selectState) { selectState_ = selectState; }
    std::shared_ptr<RSubscribePatientModel> patientModel() const { return patientModel_; }
    void setPatientModel(std::shared_ptr<RSubscribePatientModel> model) { patientModel_ = std::move(model); }
    void setPatient(PatientBlock block) { patient_ = std::move(block); }

    ui::TableView* tableView() const { return tableView_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    VARQEmptyView* emptyView() const { return emptyView_; }

    void navigationRightButtonAction(QObject* sender) override;
    void loadData();
    // Pushes an empty form.
    void enterAddPage();

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath indexPath) override;
    ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;

signals:
    // A load ended (false: failed, or nothing asked).
    void dataLoaded(bool succeeded);
    // A delete ended.
    void deleteFinished(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initNavigationBar();
    void initTableView();
    void initOtherView();

    bool selectState_ = false;
    std::shared_ptr<RSubscribePatientModel> patientModel_;
    PatientBlock patient_;
    QPointer<ui::TableView> tableView_;
    backend::ObjectPtr userInformation_;
    QList<backend::ObjectPtr> dataArray_;
    QPointer<VARQEmptyView> emptyView_;
    // Loads are counted so that only the answer of the latest one is shown.
    int loadGeneration_ = 0;
    bool deleting_ = false;
    // The pick is handed back once, however often the row is tapped.
    bool picked_ = false;
};

}  // namespace mirvale
