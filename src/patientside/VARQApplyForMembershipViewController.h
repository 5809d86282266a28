#pragma once

#include <QPointer>

#include <memory>

#include "patientside/VARQChoseLocationTableViewCell.h"
#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace mirvale {

// "申请会员": the membership agency of the user's area and its number, which
// "马上拨打" calls. The page starts with the agency of "北京"; the area row
// opens the area picker for another.
class VARQApplyForMembershipViewController : public VARQBaseViewController {
    Q_OBJECT
public:
    static constexpr int kReminderFontSize = 15;
    static constexpr int kRowHeight = 60;
    static constexpr int kTelBoxHeight = 80;
    static constexpr qreal kTelBoxBorder = 1.5;
    static constexpr int kCornerRadius = 5;
    static constexpr int kButtonHeight = 50;
    static constexpr int kTelFontSize = 17;
    static constexpr QColor kReminderGrey{153, 153, 153};

    explicit VARQApplyForMembershipViewController(QObject* parent = nullptr);
    ~VARQApplyForMembershipViewController() override;

    ui::Label* reminderLabel() const { return reminderLabel_; }
    VARQChoseLocationTableViewCell* cell() const { return cell_; }
    QWidget* telBgView() const { return telBgView_; }
    ui::Label* telLabel() const { return telLabel_; }
    ui::Button* subcribeButton() const { return subcribeButton_; }
    const QString& phoneNumber() const { return phoneNumber_; }
    const std::shared_ptr<VARQLocationModel>& locationModel() const { return locationModel_; }

    void chooseLocation();
    void makePhoneCall();
    // The address "马上拨打" opens: "tel:" and the number's digits; empty
    // when the number has none.
    static QUrl telephoneUrl(const QString& phoneNumber);

signals:
    // The query for the area's agency ended (false: it failed; nothing is built).
    void locationLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void getLocationData();
    void initNavigationBar();
    void initReminderLabel();
    void initChooseLocation();
    void initTelView();
    void initSubcribeButton();
    void showAgency(const QString& area, const QString& phoneNumber);

    QPointer<ui::Label> reminderLabel_;
    QPointer<VARQChoseLocationTableViewCell> cell_;
    QPointer<QWidget> telBgView_;
    QPointer<ui::Label> telLabel_;
    QPointer<ui::Button> subcribeButton_;
    QString phoneNumber_;
    std::shared_ptr<VARQLocationModel> locationModel_;
};

}  // namespace mirvale
