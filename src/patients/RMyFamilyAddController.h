#pragma once

#include <QPointer>
#include <QStringList>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace ui {
class TextField;
}

namespace mirvale {

class BottomPickerPanel;

// The form that adds a family member of the signed-in user ("添加") or
// changes one ("更新"): name, mobile number, identity-card number and the
// relationship from a picker. Six checks run in a fixed order before the
// one Members record is saved; the form pops itself once it is.
class RMyFamilyAddController : public VARQBaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::PickerViewDataSource,
                               public ui::PickerViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;
    static constexpr int kFooterHeight = 185;
    static constexpr int kTagBase = 100;

    // Add mode.
    explicit RMyFamilyAddController(QObject* parent = nullptr);
    // Edit mode with `familyInfo` (add mode when it is null).
    explicit RMyFamilyAddController(const backend::ObjectPtr& familyInfo, QObject* parent = nullptr);
    ~RMyFamilyAddController() override;

    backend::ObjectPtr myFamilyInfo() const { return myFamilyInfo_; }
    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& placeholderAry() const { return placeholderAry_; }
    const QStringList& valueAry() const { return valueAry_; }
    const QStringList& relationAry() const { return relationAry_; }
    QString stateString() const { return stateString_; }
    ui::TableView* tableView() const { return tableView_; }
    ui::PickerView* relationPicker();
    QWidget* datePickerBgView();
    bool isPickerOpen() const;

    // Both save buttons: the six checks, then the save.
    void clickSubmitButton();
    void navigationRightButtonAction(QObject* sender) override;
    // The relationship row's tap: the keyboard goes and the picker rises.
    void selectDate();
    void cancelDataPicker();
    // A row's field changed: its value by the field's tag.
    void textFieldDidChangeEditing(ui::TextField& field);

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::TableView& table) override;

    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    QString titleForRow(ui::PickerView& picker, int row, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;

    // The text of the first check that fails, in the form's order; empty
    // when all pass.
    static QString firstFailedCheck(const QString& name, const QString& idNumber, const QString& phone,
                                    const QString& relationship);

signals:
    // A save ended (the form pops itself on success).
    void saveFinished(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    static constexpr int kRelationRow = 3;

    void initNavigationBar();
    void initTableView();
    void loadData();
    void endEditing();

    QPointer<ui::TableView> tableView_;
    backend::ObjectPtr myFamilyInfo_;
    QStringList titleAry_;
    QStringList placeholderAry_;
    QStringList valueAry_;
    QString patientName_;
    QString patientPhoneNumber_;
    QString patientIDNumber_;
    QString patientRelationship_;
    QPointer<ui::PickerView> relationPicker_;
    QPointer<BottomPickerPanel> pickerPanel_;
    QStringList relationAry_;
    QString stateString_;
};

}  // namespace mirvale
