#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace ui {
class Button;
}

namespace mirvale {

class RArchiveDetailCell;

// One family member's medical archive: the member at the top, the records
// other doctors wrote under "患者档案", the signed-in doctor's own under
// "患者病历", and the button that adds a record. Loads once, when shown;
// nothing is asked without a member.
class RArchiveDetailController : public VARQBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr char kTitleCellId[] = "cellID";
    static constexpr int kHeaderHeight = 70;
    static constexpr int kTitleRowHeight = 44;
    static constexpr int kSectionFooterHeight = 20;
    static constexpr int kFooterHeight = 180;

    explicit RArchiveDetailController(QObject* parent = nullptr);
    ~RArchiveDetailController() override;

    backend::ObjectPtr userInfo() const { return userInfo_; }
    void setUserInfo(const backend::ObjectPtr& userInfo) { userInfo_ = userInfo; }
    backend::ObjectPtr member() const { return member_; }
    void setMember(const backend::ObjectPtr& member) { member_ = member; }

    const QList<backend::ObjectPtr>& memberDocument() const { return memberDocument_; }
    const QList<backend::ObjectPtr>& doctorDocument() const { return doctorDocument_; }

    ui::TableView* tableView();
    ui::Button* addRecord();

    void loadData();
    void loadMemberDocument();
    // Also what the new record form runs once its record is saved.
    void loadDoctorDocument();
    void clickAddRecord();

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A section's query has been answered (false: failed or not asked); for tests.
    void memberDocumentLoaded(bool succeeded);
    void doctorDocumentLoaded(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    // The record a row of section 1 or 2 shows, or null for the other rows.
    backend::ObjectPtr recordAt(ui::IndexPath indexPath) const;
    ui::TableViewCell* headerCell(ui::TableView& table);
    static QString textOf(const backend::ObjectPtr& record, const char* key);

    backend::ObjectPtr userInfo_;
    backend::ObjectPtr member_;
    QList<backend::ObjectPtr> memberDocument_;
    QList<backend::ObjectPtr> doctorDocument_;
    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> addRecord_;
    std::unique_ptr<RArchiveDetailCell> heightTemplate_;
};

}  // namespace mirvale
