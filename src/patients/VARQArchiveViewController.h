#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "backend/Value.h"
#include "patients/PagedImageViewer.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class QLabel;

namespace ui {
class Button;
class ImageView;
struct PickedImage;
}

namespace mirvale {

class VARQArchiveModel;
class VARQArchiveTableViewCell;

// The signed-in user's own medical archive ("医疗档案"): a card per record
// with its photo, type, time and remark. A record is added from one photo
// taken or picked, a photo opens full screen (where the record can be
// deleted), and the left button opens the patient personal centre. Nobody
// signed in: the empty page, and adding a record asks to sign in.
class VARQArchiveViewController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public PagedImageViewerDelegate {
    Q_OBJECT
public:
    static constexpr int kHintFont = 15;
    static constexpr int kCameraButtonFont = 18;
    static constexpr int kCameraButtonRadius = 4;
    static constexpr int kEmptyImageTop = 130;
    static constexpr int kEmptyImageWidth = 120;
    static constexpr int kEmptyImageHeight = 100;
    static constexpr int kCameraButtonHeight = 45;
    static constexpr double kNoticeSeconds = 1.0;

    explicit VARQArchiveViewController(QObject* parent = nullptr);
    ~VARQArchiveViewController() override;

    bool needRefreshMySelf() const { return needRefreshMySelf_; }
    const QList<std::shared_ptr<VARQArchiveModel>>& documents() const { return documents_; }
    const QList<backend::ObjectPtr>& recordArray() const { return recordArray_; }

    ui::TableView* archivesTableView();
    ui::ImageView* emptyHintImageView();
    QLabel* emptyHintLabel();
    QLabel* emptyHintLabel2();
    ui::Button* cameraButton();
    // Whether the empty page shows (else the list).
    bool isShowingEmptyPage() const;

    void loadDocumentData();
    // "拍照上传" and "新增": the photo source, or the sign-in when nobody is.
    void cameraButtonAction();
    void navigationRightButtonAction(QObject* sender) override;
    void gotoPersonalCenter() override;
    // The notification's handler: reload when next shown.
    void refresh();

    // What the photo source sheet's buttons do.
    void takePhoto();
    void pickFromAlbum();
    // A photo was taken or picked: the form that turns it into a record.
    void openNewArchiveForm(const QImage& photo);

    // PagedImageViewerDelegate
    void imageViewerWillDismissWithSelectedView(PagedImageViewer& viewer, ui::ImageView* selected) override;
    // Deletes the row's record; the row goes once the service has deleted it,
    // and a failure says "删除失败" and keeps it.
    void deleteCurrentArchiveWithIndexPath(ui::IndexPath indexPath) override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A load ended (false: nobody signed in, or the query failed).
    void documentsLoaded(bool succeeded);
    // A deletion ended.
    void deletionFinished(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void addNotification();
    void emptyPageDisplay();
    void nonEmptyPageDisplay();
    void showNotice(const char* text);
    VARQArchiveTableViewCell* configuredCell(VARQArchiveTableViewCell* cell, int row);

    bool needRefreshMySelf_ = false;
    QList<std::shared_ptr<VARQArchiveModel>> documents_;
    QList<backend::ObjectPtr> recordArray_;
    QPointer<ui::TableView> archivesTableView_;
    QPointer<ui::ImageView> emptyHintImageView_;
    QPointer<QLabel> emptyHintLabel_;
    QPointer<QLabel> emptyHintLabel2_;
    QPointer<ui::Button> cameraButton_;
    // The cell whose photo the viewer shows; the row on screen keeps its own.
    QPointer<VARQArchiveTableViewCell> viewerCell_;
};

}  // namespace mirvale
