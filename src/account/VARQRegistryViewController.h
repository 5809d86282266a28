#pragma once

#include <QPointer>

#include "account/SmsCodeFormScreen.h"
#include "backend/Value.h"
#include "ui/Button.h"

namespace mirvale {

// Registration: mobile number, SMS code (with the code button's 60-second
// countdown), real name, department (picked from the list) and a password of
// 6 to 10 characters. "注册" verifies the code, signs the new user up and
// saves the doctor's record; a sign-up whose record save failed is completed
// by the next "注册" with the record save alone. Pushed normally.
class VARQRegistryViewController : public SmsCodeFormScreen {
    Q_OBJECT
public:
    explicit VARQRegistryViewController(QObject* parent = nullptr);
    ~VARQRegistryViewController() override;

    // The "已有账号？  " link centred near the bottom of the form.
    bool loginStyle() const { return loginStyle_; }
    void setLoginStyle(bool value) { loginStyle_ = value; }
    // No link at all.
    bool notShowLogin() const { return notShowLogin_; }
    void setNotShowLogin(bool value) { notShowLogin_ = value; }

    void clickLoginButton();
    void clickRegisterButton();

    QWidget* sectionFooterView();
    ui::Button* registerButton();
    ui::Button* loginButton();

    RRegisterCell* nameCell() const { return nameCell_; }
    RRegisterCell* departmentCell() const { return departmentCell_; }
    RRegisterCell* passwordCell() const { return passwordCell_; }
    SmsCodeCountdown* countdown() const { return codeButton_->countdown(); }
    backend::ObjectPtr department() const { return department_; }
    // The department and its name in the row together, as a pick sets them.
    void setDepartment(const backend::ObjectPtr& department);

    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForFooterInSection(ui::TableView& table, int section) override;
    std::unique_ptr<QWidget> viewForFooterInSection(ui::TableView& table, int section) override;

signals:
    // Registration has saved the doctor's record and set up the context; for
    // tests and the step that follows.
    void registered();

protected:
    void viewDidLoad() override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    static constexpr int kRowsHeight = 225;
    static constexpr int kFooterHeight = 220;
    static constexpr QColor kFooterGrey{251, 251, 251};

    void loadData();
    void initTableViewCell();
    RRegisterCell* createCellWithRow(int row);
    // The form's checks; false after showing the first failure.
    bool checkInput();
    void showMessage(const QString& text, double seconds);
    void verifyAndSignUp();
    void signUp();
    void saveDoctorInformation(const backend::ObjectPtr& user);
    void finishRegistration(const backend::ObjectPtr& user, const backend::ObjectPtr& record);
    // Where the registered doctor goes on to complete the profile.
    void openProfileCompletion();

    bool loginStyle_ = false;
    bool notShowLogin_ = false;
    QPointer<QWidget> sectionFooterView_;
    QPointer<ui::Button> registerButton_;
    QPointer<ui::Button> loginButton_;
    QPointer<RRegisterCell> passwordCell_;
    QPointer<RRegisterCell> nameCell_;
    QPointer<RRegisterCell> departmentCell_;
    backend::ObjectPtr department_;
    // The account this screen signed up whose record is not saved yet.
    backend::ObjectPtr signedUpUser_;
};

}  // namespace mirvale
