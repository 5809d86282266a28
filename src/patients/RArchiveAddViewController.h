#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
#include <vector>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImagePickerController.h"
#include "ui/MultiImagePickerController.h"
#include "ui/PickedImage.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// The doctor's form for one new medical record of a family member: a title,
// a department, up to ten photos and a remark. Each photo is stored as a
// service file the moment it is picked, so "保存" only checks the fields and
// writes the record that points at the files already stored. After a save
// the archive is told through finishBlock, "保存成功" shows and the form goes
// back once it has gone.
class RArchiveAddViewController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxPhotos = 10;
    static constexpr int kPhotosPerLine = 5;
    static constexpr int kTitleMaxLength = 20;
    static constexpr int kRemarkMaxLength = 500;
    static constexpr int kFieldRowHeight = 40;
    static constexpr int kRowHeight = 65;
    static constexpr int kFontSize = 14;
    static constexpr int kInset = 15;
    static constexpr int kPhotoSize = 50;
    // The lines of the grid sit 7.5 points into their 65; a widget takes whole points.
    static constexpr int kPhotoTop = 7;
    static constexpr int kRemoveButtonSize = 20;
    static constexpr int kRemoveButtonTag = 4000;
    static constexpr int kFooterHeight = 180;
    static constexpr int kButtonTop = 30;
    static constexpr int kButtonHeight = 47;
    static constexpr int kButtonFont = 15;
    static constexpr double kMessageSeconds = 1.0;
    static constexpr char kPhotoViewName[] = "photo";
    static constexpr char kFullTextProperty[] = "fullText";

    enum Row { TitleRow = 0, DepartmentRow, PhotosRow, PhotoGridRow, RemarkRow, RowCount };

    explicit RArchiveAddViewController(QObject* parent = nullptr);
    ~RArchiveAddViewController() override;

    // Given by the archive before the push.
    backend::ObjectPtr member() const { return member_; }
    void setMember(const backend::ObjectPtr& member) { member_ = member; }
    backend::ObjectPtr userInfo() const { return userInfo_; }
    void setUserInfo(const backend::ObjectPtr& userInfo) { userInfo_ = userInfo; }
    void setFinishBlock(std::function<void(bool)> block) { finishBlock_ = std::move(block); }

    // What the doctor has filled in so far.
    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title) { titleString_ = title; }
    backend::ObjectPtr department() const { return department_; }
    void setDepartment(const backend::ObjectPtr& department) { department_ = department; }
    QString content() const { return content_; }
    void setContent(const QString& content) { content_ = content; }
    // The photos held and their stored files, index for index.
    const QList<QImage>& imageArray() const { return imageArray_; }
    const QList<backend::FilePtr>& imageFileArray() const { return imageFileArray_; }

    ui::TableView* tableView();
    QWidget* sectionFooterView();
    ui::Button* enterButton();
    // The last photo-source sheet and the picker on show, for tests and automation.
    ui::AlertController* cameraActionSheet() const { return cameraActionSheet_; }
    ui::MultiImagePickerController* photoAlbumPicker() const { return photoAlbumPicker_; }
    int cameraButtonIndex() const { return cameraButtonIndex_; }
    int photoAlbumButtonIndex() const { return photoAlbumButtonIndex_; }
    int cancelButtonIndex() const { return cancelButtonIndex_; }

    // The remove button of a photo: its tag is kRemoveButtonTag plus the photo's index.
    void clickDeleteImage(int tag);
    void clickAddButton();
    // The photo row: the sheet of "拍照", "从相册选取" and "取消".
    void cameraButtonAction();
    void actionSheetClickedButtonAtIndex(ui::AlertController* sheet, int index);
    // What the pickers hand back: the photos chosen in the library, in the
    // order chosen, or the camera's one photo.
    void didFinishPickingImages(const std::vector<ui::PickedImage>& images);
    void didFinishPickingCameraImage(const ui::PickedImage& image);
    void imagePickerControllerDidCancel();

    // The grid: where photo `index` sits in row 3 on a screen `screenWidth`
    // wide, and the row's height for `count` photos.
    static QRect photoFrame(int index, int screenWidth);
    static int photoGridHeight(int count);

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // For tests: a photo's store begins (the i-th of n, its overlay up) and
    // ends (its overlay gone or its failure shown), a pick's photos have all
    // been dealt with, and a save has been answered.
    void photoStoreStarted(int index, int count);
    void photoStoreEnded(int index, bool succeeded);
    void photosStored();
    void saveEnded(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A photo redrawn upright and encoded, off the GUI thread.
    struct Encoded {
        QImage upright;
        QImage thumbnail;
        QByteArray png;
    };
    static Encoded encode(const ui::PickedImage& picked, int thumbnailPixels);
    using Stored = std::function<void(bool succeeded, const Encoded& encoded, const backend::FilePtr& file)>;
    // Encodes the photo in the background, then stores it as a service file.
    void storeImage(const ui::PickedImage& picked, Stored done);
    void storeNextPickedImage();
    void holdPhoto(const Encoded& encoded, const backend::FilePtr& file);
    void openTitleEditor();
    void openDepartmentEditor();
    void openRemarkEditor();
    void showCamera();
    void showPhotoAlbum();
    void showNoCameraAlert();
    // The message of the first check that fails, or empty when all pass.
    QString firstFailedCheck() const;
    ui::TableViewCell* photoGridCell(ui::TableView& table);
    // A row's value cut to its label's width.
    static void elideDetail(QLabel* label);
    static QString departmentName(const backend::ObjectPtr& department);
    static QString cellIdentifier(ui::IndexPath indexPath);

    backend::ObjectPtr member_;
    backend::ObjectPtr userInfo_;
    std::function<void(bool)> finishBlock_;
    QString titleString_;
    backend::ObjectPtr department_;
    QString content_;
    QList<QImage> imageArray_;
    QList<QImage> thumbnails_;
    QList<backend::FilePtr> imageFileArray_;
    // The library photos still to store, and how many the pick had.
    QList<ui::PickedImage> pendingImages_;
    int pendingCount_ = 0;
    bool storing_ = false;
    QPointer<ui::AlertController> cameraActionSheet_;
    int cameraButtonIndex_ = -1;
    int photoAlbumButtonIndex_ = -1;
    int cancelButtonIndex_ = -1;
    QPointer<ui::MultiImagePickerController> photoAlbumPicker_;
    QPointer<ui::ImagePickerController> cameraPicker_;
    QPointer<ui::TableView> tableView_;
    QPointer<QWidget> sectionFooterView_;
    QPointer<ui::Button> enterButton_;
};

}  // namespace mirvale
