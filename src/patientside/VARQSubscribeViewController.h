#pragma once

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "patientside/CalendarDayModel.h"
#include "patientside/CalendarHomeViewController.h"
#include "patientside/VARQCheckInformationView.h"
#include "patientside/VARQSubcribeTableFootView.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// "预约就医": the patient, hospital, department, day, visiting card and
// illness of a booking, and a doctor when the switch asks for one. The
// submit button runs the checks in order; when all pass the confirmation
// sheet drops in over a dimmed screen, and confirming it saves the Order and
// opens its detail.
class VARQSubscribeViewController : public VARQBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;
    // Banner, rows and the submit button fit the list below the bar of a
    // 667-point screen, so the form is submitted without scrolling.
    static constexpr int kBannerHeaderHeight = 96;
    static constexpr int kSectionHeaderHeight = 20;
    static constexpr int kDoctorNameTag = 100;
    static constexpr double kKeyboardMinimum = 251.5;
    static constexpr double kMaskAlpha = 0.3;
    static constexpr double kSheetOpacitySeconds = 0.25;
    // The sheet starts each flight turned to the left and rights itself.
    static constexpr double kSheetTurnDegrees = -45;
    static constexpr double kSheetTurnSeconds = 0.3;
    static constexpr int kSheetWiden = 20;
    static constexpr double kSheetShadowOpacity = 0.8;
    static constexpr int kSheetShadowRadius = 10;

    explicit VARQSubscribeViewController(QObject* parent = nullptr);
    ~VARQSubscribeViewController() override;

    // The form's values, as its rows show them.
    bool isOn() const { return isOn_; }
    ui::TableView* tableView() const { return tableView_; }
    const QStringList& optionArr() const { return optionArr_; }
    const std::optional<QString>& doctorName() const { return doctorName_; }
    const std::shared_ptr<VARQSubscribeHospitalsModel>& hospitalModel() const { return hospitalModel_; }
    const std::shared_ptr<VARQSubscribeDepartmentModel>& departmentModel() const { return departmentModel_; }
    const std::optional<QString>& date() const { return date_; }
    const std::optional<QString>& seeDoctorNumber() const { return seeDoctorNumber_; }
    const std::optional<QString>& seeDoctorPhone() const { return seeDoctorPhone_; }
    const std::optional<QString>& illnessInfo() const { return illnessInfo_; }
    const CalendarDayPtr& calendarModel() const { return calendarModel_; }
    const QString& subDepartment() const { return subDepartment_; }
    const std::shared_ptr<VARQUserInformationModel>& userInformationModel() const { return userInformationModel_; }
    const std::shared_ptr<RSubscribePatientModel>& patientModel() const { return patientModel_; }
    CalendarHomeViewController* chvc() const { return chvc_; }
    QWidget* maskView() const { return maskView_; }
    VARQCheckInformationView* checkInformationView() const { return checkInformationView_; }
    VARQSubcribeTableFootView* footView() const { return footView_; }

    // What the choosers hand back (each reloads its row).
    void choosePatient(const std::shared_ptr<RSubscribePatientModel>& model);
    void chooseHospital(const std::shared_ptr<VARQSubscribeHospitalsModel>& model);
    void chooseDepartment(const std::shared_ptr<VARQSubscribeDepartmentModel>& model, int index);
    void chooseDay(const CalendarDayPtr& day);
    void setSeeDoctorNumber(const QString& text);
    void setSeeDoctorPhone(const QString& text);
    void setIllnessInfo(const QString& text);
    // The doctor switch's callback.
    void switchDoctorOption(bool on);

    void loadUserInformation();
    void textFieldResignFirstResponder();
    void navigationRightButtonAction(QObject* sender) override;
    void gotoPersonalCenter() override;
    // The footer button: the checks in order, then the sheet.
    void submitTheBooking();
    // The sheet's confirm: saves the Order.
    void confirmBooking();
    // Sends the sheet up and hides the mask.
    void removeMaskView();
    // 00:00 of the chosen day, local time.
    QDateTime dates() const;
    // "/apply.html" on the service's web host, with "?id=" and the visiting
    // person's number (percent-encoded) when known.
    QUrl membershipPageUrl() const;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForHeaderInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // An order save ended (false: it failed and the form keeps everything).
    void orderSaved(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    class Mask;

    // The form's sections and rows, in their order: the choices, then the
    // doctor switch and, while it is on, the doctor's name.
    enum Section { kChoiceSection, kDoctorSection, kSectionCount };
    enum ChoiceRow { kPatientRow, kHospitalRow, kDepartmentRow, kDayRow, kCardNumberRow, kCardPhoneRow, kIllnessRow };
    enum DoctorRow { kDoctorSwitchRow, kDoctorNameRow };

    void initNavagationBar();
    void initTableView();
    void initMaskView();
    void initCheckInformationView();
    void initAlertView();
    void performFlyAnimation();
    void performFlyOutAnimation();
    void turnSheet();
    void reloadRow(int section, int row);
    void openCalendar();
    void openTextInput(int row);
    void presentLogin();
    // The first check that fails, as its text; empty when all pass.
    QString firstFailedCheck() const;
    QWidget* doctorNameCell() const;
    QWidget* hostWindow() const;
    int sheetHeight() const;
    void moveSheetCentre(double centreY);

    bool isOn_ = false;
    QPointer<ui::TableView> tableView_;
    QStringList optionArr_;
    std::optional<QString> doctorName_;
    QPointer<CalendarHomeViewController> chvc_;
    int calendarIndex_ = 0;
    QPointer<QWidget> maskView_;
    QPointer<VARQCheckInformationView> checkInformationView_;
    QPointer<VARQSubcribeTableFootView> footView_;
    std::shared_ptr<VARQSubscribeHospitalsModel> hospitalModel_;
    std::shared_ptr<VARQSubscribeDepartmentModel> departmentModel_;
    std::optional<QString> date_;
    std::optional<QString> seeDoctorNumber_;
    std::optional<QString> seeDoctorPhone_;
    std::optional<QString> illnessInfo_;
    CalendarDayPtr calendarModel_;
    QString subDepartment_;
    std::shared_ptr<VARQUserInformationModel> userInformationModel_;
    std::shared_ptr<RSubscribePatientModel> patientModel_;
};

}  // namespace mirvale
