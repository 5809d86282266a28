#pragma once

#include <QDate>
#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// The patients of the signed-in doctor's chat group as plain rows, without
// families or flags; a row opens the patient's own archive. Loads once.
class RArchiveAddController : public VARQBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr double kNoticeSeconds = 1.0;

    explicit RArchiveAddController(QObject* parent = nullptr);
    ~RArchiveAddController() override;

    // The group's patients (its `hasUsers`), in the group's order.
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }

    // Built on first use (the first answered load).
    ui::TableView* tableView();
    bool hasTableView() const { return tableView_ != nullptr; }

    void loadData();
    // A tap on patient `row`: asks for the patient's family and opens the
    // archive of the member that is the patient.
    void openArchiveOfPatient(int row);

    // Of a patient's family, the member registered as the patient ("自己");
    // null when there is none.
    static backend::ObjectPtr ownMemberOf(const QList<backend::ObjectPtr>& family);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A load of the group ended (false: no group, failed, or no row).
    void patientsLoaded(bool succeeded);
    // A patient's family was asked for; `opened` when an archive was pushed.
    void archiveOpenFinished(bool opened);

protected:
    void viewDidLoad() override;

private:
    void showNotice(const char* text);

    QList<backend::ObjectPtr> dataArray_;
    QPointer<ui::TableView> tableView_;
};

}  // namespace mirvale
