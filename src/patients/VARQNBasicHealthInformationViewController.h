#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTime>

#include <optional>

#include "backend/Value.h"
#include "patients/VARQBasicHealthInfoNameViewController.h"
#include "patients/VARQBasicHealthInformationTableViewCell.h"
#include "shell/VARQBaseViewController.h"
#include "ui/AlertController.h"
#include "ui/DatePicker.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/VARQEmptyView.h"


namespace mirvale {

class BottomPickerPanel;


// "基础健康信息": name, sex, birthday, marital status and a short medical
// history of the signed-in user's record. "编辑" opens the rows to change
// (the name in its editor, sex and marital status from sheets, the birthday
// from a picker below, the history typed in place); "提交" writes them into
// the record and saves it.
class VARQNBasicHealthInformationViewController : public VARQBaseViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate,
                                                  public VARQBasicHealthInfoNameViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kRowCount = 8;
    static constexpr int kHistoryRow = 7;
    static constexpr double kModeSeconds = 0.5;

    explicit VARQNBasicHealthInformationViewController(QObject* parent = nullptr);
    ~VARQNBasicHealthInformationViewController() override;

    bool isEditing() const { return isEditing_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }
    VARQEmptyView* emptyView() const { return emptyView_; }
    ui::TableView* tableView();
    ui::DatePicker* datePicker();
    QWidget* datePickerBgView();
    bool isDatePickerOpen() const;
    ui::AlertController* genderSheet() const { return genderSheet_; }
    ui::AlertController* marriageSheet() const { return marriageSheet_; }

    // The values "提交" writes; nullopt / invalid: none stored or chosen.
    std::optional<QString> name() const { return name_; }
    std::optional<QString> sex() const { return sex_; }
    std::optional<QString> isMarried() const { return isMarried_; }
    QDateTime birthday() const { return birthday_; }
    // What row 7's text view holds.
    QString medicalRecordText() const;

    void navigationRightButtonAction(QObject* sender) override;
    void saveBasicHealthInformation();
    void dataPickerChanged();
    void cancelDataPicker();
    void selectGender();
    void selectMarriage();
    void selectDate();
    void didFinishEditWhitNickname(const QString& nickname) override;

    bool shouldHighlightRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    void scrollViewDidScroll(ui::TableView& table) override;

    // What rows 1 to 4 show.
    QString rowValueText(int row) const { return valueText(row); }

signals:
    void saveFinished(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    using HealthCell = VARQBasicHealthInformationTableViewCell;

    static bool holdsAnyValueField(const backend::ObjectPtr& record);
    // The text row 1 to 4 shows: the value to be written, or "未填写".
    QString valueText(int row) const;
    void setEditing(bool editing, bool animated);
    void beginEditingFromEmpty();
    void takeValuesFromRecord();
    void setRowValue(int row, const QString& text);
    void showSheet(bool gender);
    void endEditing();

    bool isEditing_ = false;
    QPointer<VARQEmptyView> emptyView_;
    QPointer<ui::TableView> tableView_;
    QPointer<ui::AlertController> genderSheet_;
    QPointer<ui::AlertController> marriageSheet_;
    QPointer<ui::DatePicker> datePicker_;
    QPointer<BottomPickerPanel> pickerPanel_;
    // The time of day the picker stands on: the moment it was made.
    QTime pickerTime_;
    backend::ObjectPtr userInformation_;
    std::optional<QString> name_;
    std::optional<QString> sex_;
    std::optional<QString> isMarried_;
    QDateTime birthday_;
    // The history typed so far, kept when the row's cell is made again.
    std::optional<QString> medicalRecord_;
};

}  // namespace mirvale
