#pragma once

#include <QPointer>

#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/TableView.h"

namespace mirvale {

// A doctor's page with sample content: the head row, four introduction rows
// and a "我要咨询" button that does nothing yet. It is handed no doctor.
class RDoctorDetailController : public VARQBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kSections = 5;
    static constexpr int kHeaderRowHeight = 100;
    static constexpr int kFooterHeight = 15;
    static constexpr int kButtonBottomRoom = 60;

    explicit RDoctorDetailController(QObject* parent = nullptr);
    ~RDoctorDetailController() override;

    ui::TableView* tableView();
    ui::Button* chatButton();
    // The button's action: nothing happens yet.
    void clickChatButton() {}
    // The sample introduction: the sentence ten times in a row.
    static QString sampleIntroduction();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override { return kSections; }
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    int heightForHeaderInSection(ui::TableView&, int) override { return 0; }
    int heightForFooterInSection(ui::TableView&, int) override { return kFooterHeight; }
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView&, int) override;
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> chatButton_;
};

}  // namespace mirvale
