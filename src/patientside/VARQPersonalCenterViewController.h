#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/AlertController.h"
#include "ui/PickedImage.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"


namespace mirvale {

// The patient's personal centre ("个人中心"): the head row (avatar, name and
// membership), my appointments, visit information, family members, basic
// health information, messages and settings. A tap on the head row changes
// the avatar from the camera or the photo library. Without a signed-in user
// every row asks for a sign-in instead.
class VARQPersonalCenterViewController : public VARQBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeadRowHeight = 86;
    static constexpr int kFirstGap = 15;
    static constexpr int kSecondGap = 20;

    explicit VARQPersonalCenterViewController(QObject* parent = nullptr);
    ~VARQPersonalCenterViewController() override;

    ui::TableView* tableView() const { return tableView_; }
    const QStringList& titles() const { return titles_; }
    const QStringList& imgs() const { return imgs_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }
    ui::AlertController* cameraActionSheet() const { return cameraActionSheet_; }

    // The membership text of a record's `type`.
    static QString membershipText(const backend::ObjectPtr& record);

    // The avatar change: the source sheet, then the picked photo uploaded.
    void editHeadImageAction();
    void takePhoto();
    void pickFromAlbum();
    void imagePickerDidFinishPicking(const ui::PickedImage& picked);

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;

signals:
    // An avatar change ended (false: the file or the record was not saved).
    void headImageSaved(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initNavigationBar();
    void initTableView();
    void showNoCameraAlert();
    // `endedByService`: the service signed the doctor out while it ran.
    void finishUpload(bool succeeded, bool endedByService);

    QPointer<ui::TableView> tableView_;
    QStringList titles_;
    QStringList imgs_;
    QPointer<ui::AlertController> cameraActionSheet_;
    backend::ObjectPtr userInformation_;
    // Shown in the head row once saved, before the loader has the file again.
    QImage savedHeadImage_;
    QString savedHeadImageUrl_;
};

}  // namespace mirvale
