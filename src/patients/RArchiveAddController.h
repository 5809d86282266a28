#pragma once

#include <QDate>
#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "patients/GroupPatientPages.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// The patients of the signed-in doctor's chat group as plain rows, without
// families or flags; a row opens the patient's own archive. The group comes a
// page at a time: the first as the screen loads, the next ones as the doctor
// scrolls near the end of what is loaded.
class RArchiveAddController : public VARQBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr double kNoticeSeconds = 1.0;
    // Patients a page, as many as a few screens show.
    static constexpr int kPageSize = 50;
    // The next page is asked for once the end of the loaded patients comes
    // this close to the bottom of the screen.
    static constexpr int kNextPageDistance = 10 * kRowHeight;

    explicit RArchiveAddController(QObject* parent = nullptr);
    ~RArchiveAddController() override;

    // The group's patients loaded so far (its `hasUsers`), in the group's order.
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    // The group's size, as the last answered page told it.
    int numberOfPatientsInGroup() const { return pages_.length(); }

    // Built on first use (the first answered load).
    ui::TableView* tableView();
    bool hasTableView() const { return tableView_ != nullptr; }

    // (Re)loads the patients from the first page.
    void loadData();
    // Asks for the page after the loaded patients (nothing while a load or a
    // page runs, or when the group is all loaded).
    void loadNextPage();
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
    void scrollViewDidScroll(ui::TableView& table) override;

signals:
    // A load of the group ended (false: no group, failed, or no row).
    void patientsLoaded(bool succeeded);
    // A page after the first was taken (false: failed); `rows` is how many came.
    void pageLoaded(bool succeeded, int rows);
    // A patient's family was asked for; `opened` when an archive was pushed.
    void archiveOpenFinished(bool opened);

protected:
    void viewDidLoad() override;

private:
    void showNotice(const char* text);
    void stopMoreIndicator();

    QList<backend::ObjectPtr> dataArray_;
    QPointer<ui::TableView> tableView_;
    GroupPatientPages pages_{kPageSize};
};

}  // namespace mirvale
