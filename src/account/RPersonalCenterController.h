#pragma once

#include <QPointer>
#include <QStringList>

#include "backend/Object.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/HeadImageUpload.h"

namespace mirvale {

// The doctor's personal centre: the head row (avatar, name, department),
// "我的文章" and "设置". It shows the context's record, read again at every
// appearance, and needs only a signed-in user to lead on, so an account
// without a doctor record can still reach settings and sign out.
class RPersonalCenterController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeadRowHeight = 86;
    static constexpr int kRowHeight = 50;
    static constexpr int kSectionGap = 15;

    explicit RPersonalCenterController(QObject* parent = nullptr);
    ~RPersonalCenterController() override;

    ui::TableView* tableView() const { return tableView_; }
    const QStringList& titles() const { return titles_; }
    const QStringList& imgs() const { return imgs_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }

    // What the head row shows for `record` (null: nobody's record).
    struct HeadTexts {
        QString name;
        QString status;
        QString headImageUrl;
    };
    static HeadTexts headTexts(const backend::ObjectPtr& record);

    // A head-image upload of the centre's own that no row or button starts:
    // the same sheet and picker as the personal information editor, but the
    // photo goes up as taken, and the local store is left to the next
    // refresh.
    void editHeadImageAction();
    void actionSheet(ui::AlertController* sheet, int buttonIndex);
    void imagePickerController(ui::ImagePickerController* picker, const ui::PickedImage& info);
    void imagePickerControllerDidCancel(ui::ImagePickerController* picker);
    int cameraButtonIndex() const { return headImage_.sheet().cameraButtonIndex; }
    int photoAlbumButtonIndex() const { return headImage_.sheet().photoAlbumButtonIndex; }
    int cancelButtonIndex() const { return headImage_.sheet().cancelButtonIndex; }
    ui::AlertController* cameraActionSheet() const { return headImage_.sheet().sheet; }

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The head-image upload has ended; for tests.
    void headImageFinished(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initNavigationBar();
    void initTableView();
    // The screen a row leads to, or null where there is none to open.
    ui::ViewController* screenForRow(ui::IndexPath indexPath);

    QPointer<ui::TableView> tableView_;
    QStringList titles_;
    QStringList imgs_;
    backend::ObjectPtr userInformation_;
    HeadImageUpload::Flow headImage_{this};
};

}  // namespace mirvale
