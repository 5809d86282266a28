#pragma once

#include <QDate>
#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// The patients tab: the patients of the signed-in doctor's chat group, one
// section each; a patient's header opens or closes the family members, a
// member opens the member's archive. Red dots and the tab's badge follow the
// new-record flags, which the screen clears (and saves) as the doctor looks.
class RPatientListController : public VARQBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr int kHeaderHeight = 70;

    explicit RPatientListController(QObject* parent = nullptr);
    ~RPatientListController() override;

    // The doctor's ChatGroup once loaded (null before, or when the doctor
    // has none or the load failed).
    backend::ObjectPtr chatGroup() const { return chatGroup_; }
    // The patients, in the group's order; and per patient the members on
    // show (empty: the patient is closed).
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    const QList<QList<backend::ObjectPtr>>& memberArray() const { return memberArray_; }

    // Built on first use (the first answered load).
    ui::TableView* tableView();
    bool hasTableView() const { return tableView_ != nullptr; }

    void navigationRightButtonAction(QObject* sender) override;
    // (Re)loads the patients; every patient ends closed.
    void loadData();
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

protected:
    void viewDidLoad() override;

private:
    class PatientTable;

    static bool isFlagged(const backend::ObjectPtr& record);
    static void clearFlag(const backend::ObjectPtr& record, bool logSave);
    // Sets the tab's empty badge when a patient is flagged, else removes it.
    void updateBadge();
    void setBadge(bool shown);
    void stopRefreshing();

    backend::ObjectPtr chatGroup_;
    QList<backend::ObjectPtr> dataArray_;
    QList<QList<backend::ObjectPtr>> memberArray_;
    QPointer<ui::TableView> tableView_;
};

}  // namespace mirvale
