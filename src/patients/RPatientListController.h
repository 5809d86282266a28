#pragma once

#include <QDate>
#include <QList>
#include <QPointer>

#include <optional>

#include "backend/Value.h"
#include "patients/GroupPatientPages.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The patients tab: the patients of the signed-in doctor's chat group, one
// section each; a patient's header opens or closes the family members, a
// member opens the member's archive. Red dots and the tab's badge follow the
// new-record flags, which the screen clears (and saves) as the doctor looks.
//
// The group comes a page at a time: a load (or a pull) asks for the first
// page, and the next one comes as the doctor scrolls near the end of what is
// loaded, until the group's end. The badge still follows the whole group:
// the service is asked whether a patient past the loaded ones is flagged.
class RPatientListController : public VARQBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr int kHeaderHeight = 70;
    // Patients a page, as many as a few screens show.
    static constexpr int kPageSize = 50;
    // The next page is asked for once the end of the loaded patients comes
    // within about a screenful below the list's bottom edge.
    static constexpr int kNextPageDistance = 10 * kHeaderHeight;

    explicit RPatientListController(QObject* parent = nullptr);
    ~RPatientListController() override;

    // The doctor's ChatGroup (as the doctor's record names it) once its
    // patients loaded (null before, or when the doctor has none or the load
    // failed).
    backend::ObjectPtr chatGroup() const { return chatGroup_; }
    // The patients loaded so far, in the group's order; and per patient the
    // members on show (empty: the patient is closed).
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    const QList<QList<backend::ObjectPtr>>& memberArray() const { return memberArray_; }

    // Built on first use (the first answered load).
    ui::TableView* tableView();
    bool hasTableView() const { return tableView_ != nullptr; }

    void navigationRightButtonAction(QObject* sender) override;
    // (Re)loads the patients from the first page; every patient ends closed.
    void loadData();
    // Asks for the page after the loaded patients (nothing while a load or a
    // page runs, or when the group is all loaded).
    void loadNextPage();
    // The group's size, as the last answered page told it.
    int numberOfPatientsInGroup() const { return pages_.length(); }
    // A tap on patient `section`'s header: closes it, or asks for its members.
    void clickSection(int section);

    // A patient's description: sex, age and marital status, each left out
    // when empty (the age also when under 1), joined by commas.
    static QString descriptionOfPatient(const backend::ObjectPtr& patient, const QDate& today);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForHeaderInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A load of the group ended (false: no group, failed, or no row).
    void chatGroupLoaded(bool succeeded);
    // A member query of patient `section` ended.
    void membersLoaded(int section, bool succeeded);
    // A page after the first was taken (false: failed); `rows` is how many came.
    void pageLoaded(bool succeeded, int rows);
    // The service answered whether a patient past the loaded ones is flagged.
    void flaggedPatientsChecked(bool flaggedPastLoaded);

protected:
    void viewDidLoad() override;

private:
    class PatientTable;

    static bool isFlagged(const backend::ObjectPtr& record);
    static void clearFlag(const backend::ObjectPtr& record, bool logSave);
    // Sets the tab's empty badge when a patient of the group is flagged, else
    // removes it; waits for the service's answer about the patients past the
    // loaded ones when it is not known yet.
    void updateBadge();
    // Asks the service for the first flagged patient past the loaded ones.
    void askFlaggedPastLoaded();
    // Offers the next page at the list's end while the group has more.
    void showMoreWhileAny();
    void stopMoreIndicator();
    void setBadge(bool shown);
    void stopRefreshing();

    backend::ObjectPtr chatGroup_;
    QList<backend::ObjectPtr> dataArray_;
    QList<QList<backend::ObjectPtr>> memberArray_;
    QPointer<ui::TableView> tableView_;
    // How far the group is loaded. A page or check answered for an older
    // load belongs to a list no longer shown and is dropped.
    GroupPatientPages pages_{kPageSize};
    bool checkRunning_ = false;
    // The first flagged patient past the loaded ones as the service last
    // told it: its position, -1 for none, nothing while not known.
    std::optional<int> flaggedPastLoaded_;
    // A flag was cleared while the answer above was not known: the badge is
    // settled when it comes.
    bool badgeAwaitsCheck_ = false;
};

}  // namespace mirvale
