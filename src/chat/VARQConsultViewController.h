#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "backend/Value.h"
#include "chat/VARQConsultCell.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The patient side's entry to consultations with the expert group: a banner
// leading to the consultation rules, and the rows 我要咨询 (members only),
// 历史咨询 and 热聊群. Before a row leads on, the consultation client is
// opened for the signed-in user unless it already is.
class VARQConsultViewController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 90;
    static constexpr int kHeaderHeight = 120;
    static constexpr double kFailureSeconds = 1.5;

    explicit VARQConsultViewController(QObject* parent = nullptr);
    ~VARQConsultViewController() override;

    const QList<VARQConsultCellModel>& dataArray() const { return dataArray_; }
    std::shared_ptr<VARQUserInformationModel> userInformationModel() const { return userInformationModel_; }
    ui::TableView* tableView();

    void loadData();
    void loadUserInformation();
    void customNavigation();
    void initAlertView();
    void navigationRightButtonAction(QObject* sender) override;
    void gotoPersonalCenter() override;

    // The membership application page of the service's web host, with the
    // user's number (percent-encoded) when the record has one.
    static QUrl membershipPageUrl(const backend::ObjectPtr& userRecord);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override { return int(dataArray_.size()); }
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    std::unique_ptr<QWidget> viewForHeaderInSection(ui::TableView&, int) override;
    int heightForFooterInSection(ui::TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    enum class Next { DepartmentChoice, History };
    // Opens the consultation client for the signed-in user when needed, then `next`.
    void leadOn(Next next);
    void push(Next next);
    void pushMembershipPage();

    QPointer<ui::TableView> tableView_;
    QList<VARQConsultCellModel> dataArray_;
    std::shared_ptr<VARQUserInformationModel> userInformationModel_;
};

}  // namespace mirvale
