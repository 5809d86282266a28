/*
 * Registration form in five rows (phone, code, name, department, password). Its "注册" press runs
 * one request chain: verify the SMS code, sign the user up, save the doctor record, then set up
 * the app context and open profile completion. Each step calls the next from its callback. The
 * chain holds the request from beginRequest until a failure or the record save calls endRequest.
 * signedUpUser_ is the state shared across presses: it is set when sign-up succeeds and cleared
 * when the record is saved or a fresh sign-up starts, so a later press can save the record alone.
 */
#include "account/VARQRegistryViewController.h"

#include "account/AccountFormChecks.h"
#include "account/AccountTexts.h"
#include "account/FormKeyboard.h"
#include "account/FormTable.h"
#include "account/RInfoSelectListController.h"
#include "account/RNewLoginController.h"
#include "account/RPersonalInfomationController.h"
#include "backend/Client.h"
#include "backend/Object.h"
#include "chat/VARQMessageManager.h"
#include "records/RecordKeys.h"
#include "shell/AppDelegate.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/VARQAPPContext.h"
#include "ui/ContainerView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Preferences.h"
#include "ui/TextField.h"
#include "ui/Window.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

// The base screen is given the client call it uses to request SMS codes for this form.
VARQRegistryViewController::VARQRegistryViewController(QObject* parent)
    : SmsCodeFormScreen(parent, &backend::Client::requestSmsCodeWithPhoneNumber,
                        {.holdsRequest = false, .showsProgress = true}) {}

VARQRegistryViewController::~VARQRegistryViewController() = default;

// Order matters: titles and placeholders must be filled before the cells are made from them, and
// the cells must exist before the table is shown.
void VARQRegistryViewController::viewDidLoad() {
    SmsCodeFormScreen::viewDidLoad();
    setTitle(QString::fromUtf8(account::kRegistryTitle));
    addLeftBarButtonItem();
    loadData();
    initTableViewCell();
    tableView()->setParent(view());
    tableView()->show();
}

void VARQRegistryViewController::loadData() {
    titleAry_ = {QString::fromUtf8(account::kPhoneTitle), QString::fromUtf8(account::kVerifyCodeTitle),
                 QString::fromUtf8(account::kRealNameTitle), QString::fromUtf8(account::kDepartmentTitle),
                 QString::fromUtf8(account::kPasswordTitle)};
    placeHolderAry_ = {QString::fromUtf8(account::kPhonePlaceholder),
                       QString::fromUtf8(account::kVerifyCodePlaceholder),
                       QString::fromUtf8(account::kRealNamePlaceholder),
                       QString::fromUtf8(account::kDepartmentPlaceholder),
                       QString::fromUtf8(account::kNewPasswordPlaceholder)};
}

// Builds one cell per title, five in all, and keeps a typed pointer to each by row; value()
// returns null for a missing row rather than failing, so a shorter title list would leave the
// later cell pointers null.
void VARQRegistryViewController::initTableViewCell() {
    cellAry_.clear();
    for (int row = 0; row < titleAry_.size(); ++row) cellAry_.append(createCellWithRow(row));
    phoneNumberCell_ = cellAry_.value(0);
    verifyCodeCell_ = cellAry_.value(1);
    nameCell_ = cellAry_.value(2);
    departmentCell_ = cellAry_.value(3);
    passwordCell_ = cellAry_.value(4);
}

RRegisterCell* VARQRegistryViewController::createCellWithRow(int row) {
    auto* cell = new RRegisterCell;
    cell->setFormRow(titleAry_.value(row), placeHolderAry_.value(row));
    if (row == 1) cell->verifyButton()->show();
    // Every row goes through the code button's setup; only row 1 is flagged as the row that holds
    // the button, and a press there calls clickVerifyButton.
    codeButton_->setUpRow(cell, row == 1, [this] { clickVerifyButton(); });
    if (row == 3) {
        // Only the list fills the department, so its name always comes with the record.
        ui::TextField* field = cell->contentTextField();
        // The field is inert: it takes no typing and no focus, and taps pass through it to the
        // row, which opens the department list in didSelectRowAtIndexPath.
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    cell->setAccessoryType(row == 3 ? ui::TableViewCell::Accessory::DisclosureIndicator
                                    : ui::TableViewCell::Accessory::None);
    if (row == 4) cell->contentTextField()->setSecureTextEntry(true);
    return cell;
}

// A null department clears the row's text as well as the stored record; the text is written only
// once the cells exist.
void VARQRegistryViewController::setDepartment(const backend::ObjectPtr& department) {
    department_ = department;
    if (departmentCell_)
        departmentCell_->contentTextField()->setText(
            department ? department->objectForKey(keys::department::kName).toString() : QString());
}

void VARQRegistryViewController::showMessage(const QString& text, double seconds) {
    HudHelper::getInstance().showHudOnView(view(), text, seconds);
}

// Ends any editing first, then asks firstFailure for the first failing check over all five fields;
// non-null is that failure's message, shown for the message time, and null means every check
// passed.
bool VARQRegistryViewController::checkInput() {
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    const char* failure = account::firstFailure({.phone = phoneNumberCell_->contentTextField()->text(),
                                                 .verifyCode = verifyCodeCell_->contentTextField()->text(),
                                                 .realName = nameCell_->contentTextField()->text(),
                                                 .department = departmentCell_->contentTextField()->text(),
                                                 .password = passwordCell_->contentTextField()->text()});
    if (failure) showMessage(QString::fromUtf8(failure), account::kMessageSeconds);
    return !failure;
}

void VARQRegistryViewController::clickRegisterButton() {
    // One registration at a time: a second press would sign up twice.
    if (isRequestRunning()) return;
    if (!checkInput()) return;
    auto* client = backend::Client::defaultClient();
    if (!client) {
        showMessage(backend::Error::make(backend::Error::NetworkError).localizedDescription,
                    account::kFailureSeconds);
        return;
    }
    // The account of an earlier press exists and is still signed in, only its
    // record is missing: save the record alone (a second sign-up would be
    // refused, and the code has been spent).
    const backend::ObjectPtr current = client->currentUser();
    // All three must hold: an account is pending, the signed-in user is that same object, and its
    // username still equals the phone typed now; a changed number falls through to a full sign-up.
    if (signedUpUser_ && current && current->objectId() == signedUpUser_->objectId() &&
        current->objectForKey(keys::user::kUsername).toString() == phoneNumberCell_->contentTextField()->text()) {
        beginRequest();
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(account::kSigningUp), QImage(), true, 0.0);
        saveDoctorInformation(signedUpUser_);
        return;
    }
    // Any pending account is dropped before a fresh chain, so only the new sign-up can set it
    // again.
    signedUpUser_.reset();
    verifyAndSignUp();
}

void VARQRegistryViewController::verifyAndSignUp() {
    // Holds the request for the whole chain; each failing step below calls endRequest, and on
    // success only the record save ends it.
    beginRequest();
    showHUD();
    // Callbacks keep only a guarded pointer, so a screen closed mid-request ignores the answer.
    QPointer<VARQRegistryViewController> self(this);
    backend::Client::defaultClient()->verifySmsCode(
        verifyCodeCell_->contentTextField()->text(), phoneNumberCell_->contentTextField()->text(),
        [self](bool, const backend::Error& error) {
            if (!self) return;
            if (error.isError()) {
                self->endRequest();
                self->showMessage(error.localizedDescription, account::kFailureSeconds);
                return;
            }
            // Still one request: the sign-up follows once "验证成功" has gone.
            HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(account::kVerifySucceeded),
                                                   QImage(), false,
                                                   [self] {
                                                       if (self) self->signUp();
                                                   },
                                                   account::kMessageSeconds);
        });
}

void VARQRegistryViewController::signUp() {
    auto* client = backend::Client::defaultClient();
    // Without a client the chain ends quietly: the request is released but no message is shown.
    if (!client) {
        endRequest();
        return;
    }
    // The phone number is both the username and the mobile number; clickRegisterButton later
    // matches this same field against the username to decide whether to resume.
    const QString phone = phoneNumberCell_->contentTextField()->text();
    backend::ObjectPtr user = backend::Object::objectWithClassName(QString::fromUtf8(keys::kUserClass));
    user->setObject(phone, QString::fromUtf8(keys::user::kUsername));
    user->setPassword(passwordCell_->contentTextField()->text());
    user->setObject(phone, QString::fromUtf8(keys::user::kMobilePhoneNumber));
    HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(account::kSigningUp), QImage(), true, 0.0);
    QPointer<VARQRegistryViewController> self(this);
    client->signUp(user, [self, user](bool succeeded, const backend::Error& error) {
        if (!self) return;
        if (!succeeded) {
            self->endRequest();
            self->showMessage(error.localizedDescription, account::kFailureSeconds);
            return;
        }
        // Recorded before the record save, so if that save fails the next press resumes with the
        // record alone.
        self->signedUpUser_ = user;
        self->saveDoctorInformation(user);
    });
}

void VARQRegistryViewController::saveDoctorInformation(const backend::ObjectPtr& user) {
    auto* client = backend::Client::defaultClient();
    if (!client) {
        endRequest();
        return;
    }
    // The record links the client's current user rather than the user argument, together with the
    // typed name, the picked department and the phone.
    backend::ObjectPtr record = backend::Object::objectWithClassName(QString::fromUtf8(keys::doctor::kClass));
    record->setObject(client->currentUser(), QString::fromUtf8(keys::doctor::kUserObject));
    record->setObject(nameCell_->contentTextField()->text(), QString::fromUtf8(keys::doctor::kName));
    record->setObject(department_, QString::fromUtf8(keys::doctor::kInDepartment));
    record->setObject(phoneNumberCell_->contentTextField()->text(), QString::fromUtf8(keys::doctor::kPhoneNumber));
    QPointer<VARQRegistryViewController> self(this);
    client->saveObject(record, [self, user, record](bool succeeded, const backend::Error& error) {
        if (!self) return;
        // The request ends on either outcome; on failure signedUpUser_ stays set, which lets the
        // next press skip straight to this save.
        self->endRequest();
        if (!succeeded) {
            self->showMessage(error.localizedDescription, account::kFailureSeconds);
            return;
        }
        self->signedUpUser_.reset();
        self->finishRegistration(user, record);
    });
}

void VARQRegistryViewController::finishRegistration(const backend::ObjectPtr& user,
                                                    const backend::ObjectPtr& record) {
    auto& context = VARQAPPContext::sharedAppContext();
    // The new user and record become the app's signed-in state, and the username is stored under
    // AppDelegate's kAppLoginStatusForStart key and written out at once with synchronize.
    context.setCurrentUser(user);
    context.setCurrentUserInformation(record);
    const QString username = user->objectForKey(keys::user::kUsername).toString();
    // The messaging client is opened with an empty handler, so its result is neither waited for
    // nor reported.
    VARQMessageManager::sharedManager()->openClientWithUserName(username, [](bool, const realtime::Error&) {});
    auto& preferences = ui::Preferences::standard();
    preferences.setString(QString::fromUtf8(AppDelegate::kAppLoginStatusForStart), username);
    preferences.synchronize();
    QPointer<VARQRegistryViewController> self(this);
    // The profile screen is pushed only after the success message has gone, whereas installation
    // info is saved and registered is emitted straight away, before that push.
    HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(account::kLoginSucceeded), QImage(), false,
                                           [self] {
                                               if (self) self->openProfileCompletion();
                                           },
                                           account::kMessageSeconds);
    context.saveInstallationInfo();
    emit registered();
}

void VARQRegistryViewController::openProfileCompletion() {
    // Completion mode: the congratulation header, and no way back to a form
    // whose account now exists.
    auto* nav = navigationController();
    if (!nav) return;
    auto* profile = new RPersonalInfomationController;
    profile->setCanNotGoBack(true);
    profile->setShowTableHeader(true);
    nav->pushViewController(profile, true);
}

void VARQRegistryViewController::clickLoginButton() {
    if (auto* nav = navigationController()) nav->pushViewController(new RNewLoginController, true);
}

QWidget* VARQRegistryViewController::sectionFooterView() {
    // Cached through a guarded pointer. The table owns and deletes the footer, which nulls this
    // pointer and also deletes the buttons parented to it. The next call therefore builds the
    // footer and both buttons anew.
    if (sectionFooterView_) return sectionFooterView_;
    auto* footer = FormTable::footer(kFooterGrey, kFooterHeight);
    registerButton()->setParent(footer);
    // With notShowLogin set, the link button is never built here.
    if (!notShowLogin_) loginButton()->setParent(footer);
    sectionFooterView_ = footer;
    return footer;
}

ui::Button* VARQRegistryViewController::registerButton() {
    if (registerButton_) return registerButton_;
    // The button spans the screen less 15 on each side: on a 375-wide screen it is 345 wide, at x
    // 15 and y 45.
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeFilledButton(QString::fromUtf8(account::kRegisterButton),
                                             QRect(15, 45, width - 30, 40));
    connect(button, &QAbstractButton::clicked, this, [this] { clickRegisterButton(); });
    registerButton_ = button;
    return button;
}

ui::Button* VARQRegistryViewController::loginButton() {
    if (loginButton_) return loginButton_;
    const QSize screen = ui::Screen::logicalSize();
    // Centred style: 120 wide at x = (width − 120) / 2, and 40 above the bottom of the footer
    // height that heightForFooterInSection gives; on a 375-wide screen x is 127. Otherwise it is a
    // 100-wide link at the footer's top right, x = width − 100.
    const QRect frame = loginStyle_
                            ? QRect((screen.width() - 120) / 2,
                                    screen.height() - ui::NavigationBar::kHeight - kRowsHeight - 40, 120, 30)
                            : QRect(screen.width() - 100, 0, 100, 30);
    auto* button = account::makeLinkButton(QString::fromUtf8(account::kHaveAccountLink), frame,
                                           palette::kBrandBlue);
    connect(button, &QAbstractButton::clicked, this, [this] { clickLoginButton(); });
    loginButton_ = button;
    return button;
}

void VARQRegistryViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Rows are deselected at once; only the department row opens a list, and the list is
    // preselected with the current name.
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row != 3) return;
    auto* list = new RInfoSelectListController;
    list->setType(QString::fromUtf8(RInfoSelectListController::kDepartmentType));
    list->setSelectString(departmentCell_->contentTextField()->text());
    QPointer<VARQRegistryViewController> self(this);
    list->setContentBlock([self](const RInfoSelectListController::Choice& choice) {
        if (!self) return;
        // The choice is a variant; only a non-null record alternative sets the department, and any
        // other choice leaves it as it was.
        if (const auto* record = std::get_if<backend::ObjectPtr>(&choice); record && *record)
            self->setDepartment(*record);
    });
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

int VARQRegistryViewController::heightForFooterInSection(ui::TableView&, int) {
    // The footer takes all screen height left below the navigation bar and the 225 of rows, so
    // form and footer together fill the screen.
    return ui::Screen::logicalSize().height() - ui::NavigationBar::kHeight - kRowsHeight;
}

std::unique_ptr<QWidget> VARQRegistryViewController::viewForFooterInSection(ui::TableView&, int) {
    // The table owns the footer it is given; a later call builds a new one.
    return std::unique_ptr<QWidget>(sectionFooterView());
}

void VARQRegistryViewController::keyboardWillShow(const ui::Notification& notification) {
    // Both keyboard events share one helper; the last argument tells it whether the keyboard is
    // appearing.
    account::fitTableAboveKeyboard(tableView_, view(), notification, true);
}

void VARQRegistryViewController::keyboardWillHide(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, false);
}

}  // namespace mirvale
