#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/IndexPath.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/HeadImageUpload.h"

namespace ui {
class AlertController;
class ImagePickerController;
}

namespace mirvale {

// The signed-in doctor's own profile: head image, name, department,
// hospital, title and four texts. Each row opens its own editor; the values
// stay on this screen until "提交" saves them together, and the context's
// record takes them only once the service has saved them, so a failed save
// leaves it as it was and what was typed stays here for another try. A new
// head image is uploaded and saved at once.
//
// Editing mode (from the personal centre) goes back after a save;
// completion mode (right after registration: showTableHeader, not to be
// left) shows its congratulation header and leads on to the approval-status
// screen.
class RPersonalInfomationController : public VARQBaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeadRowHeight = 65;
    static constexpr int kRowHeight = 45;
    static constexpr int kSubmitFooterHeight = 165;
    static constexpr int kSubmitFooterViewHeight = 220;
    static constexpr int kSectionGap = 10;
    static constexpr int kHeaderHeight = 105;
    static constexpr int kHeaderLineTop = 25;
    static constexpr int kHeaderLineHeight = 20;
    static constexpr int kDescriptionMaximum = 50;
    static constexpr int kTextMaximum = 500;
    static constexpr double kMessageSeconds = 1.0;
    static constexpr QColor kSentenceColor{93, 93, 93};

    explicit RPersonalInfomationController(QObject* parent = nullptr);
    ~RPersonalInfomationController() override;

    bool showTableHeader() const { return showTableHeader_; }
    void setShowTableHeader(bool value) { showTableHeader_ = value; }
    // A department a caller hands in: the row's value when the record has none.
    backend::ObjectPtr department() const { return department_; }
    void setDepartment(const backend::ObjectPtr& department) { department_ = department; }

    ui::TableView* tableView();
    QWidget* tableHeaderView();
    QWidget* sectionFooterView();
    ui::Button* submitButton();
    ui::Button* skipButton();

    const QList<QStringList>& titleAry() const { return titleAry_; }
    backend::ObjectPtr doctorInfo() const { return doctorInfo_; }

    void clickSubmitButton();
    void clickSkipButton();
    void editHeadImageAction();
    void editSingeLineAction(ui::IndexPath indexPath);
    void editMutableLinesAction(ui::IndexPath indexPath);
    void editInfoSelectAction(ui::IndexPath indexPath);
    void handleJump(ui::IndexPath indexPath);
    // An absent value is stored as "".
    void replaceSelectedData(const backend::Value& value, ui::IndexPath indexPath);
    // The working value of a row.
    backend::Value valueAtIndexPath(ui::IndexPath indexPath) const;
    QString getDescriptionAtIndexPath(ui::IndexPath indexPath) const;

    // The head image's action sheet and picker.
    void actionSheet(ui::AlertController* sheet, int buttonIndex);
    void imagePickerController(ui::ImagePickerController* picker, const ui::PickedImage& info);
    void imagePickerControllerDidCancel(ui::ImagePickerController* picker);
    int cameraButtonIndex() const { return headImage_.sheet().cameraButtonIndex; }
    int photoAlbumButtonIndex() const { return headImage_.sheet().photoAlbumButtonIndex; }
    int cancelButtonIndex() const { return headImage_.sheet().cancelButtonIndex; }
    ui::AlertController* cameraActionSheet() const { return headImage_.sheet().sheet; }

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A submit or a head-image upload has ended; for tests and benchmarks.
    void submitFinished(bool succeeded);
    void headImageFinished(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void loadData();
    void finishSubmit(bool succeeded, const backend::ObjectPtr& change);
    void finishHeadImage(const HeadImageUpload::Result& result);
    // The record keys the rows write, by section and row; empty for none.
    static QString keyAtIndexPath(ui::IndexPath indexPath);
    static bool isValidIndexPath(ui::IndexPath indexPath);
    // Opens a text editor of the row, whose answer replaces the row's value.
    template <class Editor>
    void pushTextEditor(Editor* editor, ui::IndexPath indexPath);

    bool showTableHeader_ = false;
    backend::ObjectPtr department_;
    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> submitButton_;
    QPointer<ui::Button> skipButton_;
    QPointer<QWidget> sectionFooterView_;
    QPointer<QWidget> tableHeaderView_;
    QList<QStringList> titleAry_;
    QList<QList<backend::Value>> descriptionAry_;
    backend::ObjectPtr doctorInfo_;
    HeadImageUpload::Flow headImage_{this};
};

}  // namespace mirvale
