#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The doctors of one department, ten at a time: the next ten load when the
// patient scrolls to the end, until a page brings fewer than ten. A row
// opens the doctor's page.
class RDoctorSelectController : public VARQBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RDoctorSelectController(QObject* parent = nullptr);
    ~RDoctorSelectController() override;

    QString departmentName() const { return departmentName_; }
    void setDepartmentName(const QString& name) { departmentName_ = name; }
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }

    // Asks for the next page.
    void loadData();
    ui::TableView* tableView();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override;
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView&, int) override { return 0; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A page's answer was handled (false: failed); `rows` is how many came.
    void pageLoaded(bool succeeded, int rows);

protected:
    void viewDidLoad() override;

private:
    static QString describeOf(const backend::ObjectPtr& doctor);

    QString departmentName_;
    QPointer<ui::TableView> tableView_;
    QList<backend::ObjectPtr> dataArray_;
};

}  // namespace mirvale
