/*
 * Runs the password-reset form. Three RRegisterCell rows for phone, SMS code and new password are
 * built once into cellAry_. The SmsCodeFormScreen base requests the code through
 * backend::Client::requestPasswordResetWithSmsCode. The right bar button checks the fields and
 * hands them to PasswordResetSubmission::send together with a callback that pops this screen.
 * Keyboard notifications resize the table so it stays above the keyboard.
 */
#include "account/RRetrievePasswordController.h"

#include "account/AccountFormChecks.h"
#include "account/AccountTexts.h"
#include "account/FormKeyboard.h"
#include "account/FormTable.h"
#include "account/PasswordResetSubmission.h"
#include "backend/Client.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace mirvale {

RRetrievePasswordController::RRetrievePasswordController(QObject* parent)
    : SmsCodeFormScreen(parent, &backend::Client::requestPasswordResetWithSmsCode,
                        {.holdsRequest = false, .showsProgress = false}) {}

RRetrievePasswordController::~RRetrievePasswordController() = default;

void RRetrievePasswordController::viewDidLoad() {
    SmsCodeFormScreen::viewDidLoad();
    setTitle(QString::fromUtf8(account::kRetrieveTitle));
    addRightBarButtonItemWithText(QString::fromUtf8(account::kConfirmChange), std::nullopt);
    addLeftBarButtonItem();
    // loadData must come first, because initTableViewCell builds one cell for each title.
    loadData();
    initTableViewCell();
    tableView()->setParent(view());
    tableView()->show();
}

void RRetrievePasswordController::loadData() {
    titleAry_ = {QString::fromUtf8(account::kPhoneTitle), QString::fromUtf8(account::kVerifyCodeTitle),
                 QString::fromUtf8(account::kNewPasswordTitle)};
    placeHolderAry_ = {QString::fromUtf8(account::kPhonePlaceholder),
                       QString::fromUtf8(account::kVerifyCodePlaceholder),
                       QString::fromUtf8(account::kResetPasswordPlaceholder)};
}

void RRetrievePasswordController::initTableViewCell() {
    cellAry_.clear();
    for (int row = 0; row < titleAry_.size(); ++row) cellAry_.append(createCellWithRow(row));
    // Fixed indexes: value() gives null for a row that was not built.
    phoneNumberCell_ = cellAry_.value(0);
    verifyCodeCell_ = cellAry_.value(1);
    passwordCell_ = cellAry_.value(2);
}

RRegisterCell* RRetrievePasswordController::createCellWithRow(int row) {
    auto* cell = new RRegisterCell;
    cell->setFormRow(titleAry_.value(row), placeHolderAry_.value(row));
    cell->setAccessoryType(ui::TableViewCell::Accessory::None);
    // Only row 1, the code row, is set up as having the code button, and a tap on it calls
    // clickVerifyButton.
    codeButton_->setUpRow(cell, row == 1, [this] { clickVerifyButton(); });
    // The new password is masked.
    if (row == 2) cell->contentTextField()->setSecureTextEntry(true);
    return cell;
}

void RRetrievePasswordController::showMessage(const QString& text, double seconds) {
    HudHelper::getInstance().showHudOnView(view(), text, seconds);
}

bool RRetrievePasswordController::checkInput() {
    // firstFailure returns the message for the first failing check, or null when every check
    // passes.
    const char* failure = account::firstFailure({.phone = phoneNumberCell_->contentTextField()->text(),
                                                 .verifyCode = verifyCodeCell_->contentTextField()->text(),
                                                 .password = passwordCell_->contentTextField()->text()});
    if (failure) showMessage(QString::fromUtf8(failure), account::kMessageSeconds);
    return !failure;
}

void RRetrievePasswordController::navigationRightButtonAction(QObject*) {
    logging::logger()->info("please over write the method: {}", __func__);
    // Editing in the focused field ends even when the tap is then ignored.
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    // One reset at a time.
    if (isRequestRunning()) return;
    if (!checkInput()) return;
    // Back to the sign-in screen, unless another screen is on top by now.
    const auto leave = [this] {
        if (auto* nav = navigationController())
            if (nav->topViewController() == this) nav->popViewController(true);
    };
    // The texts are read at the time of the tap, and leave is handed to send for it to call.
    PasswordResetSubmission::send(this, phoneNumberCell_->contentTextField()->text(),
                                  verifyCodeCell_->contentTextField()->text(),
                                  passwordCell_->contentTextField()->text(), leave);
}

void RRetrievePasswordController::keyboardWillShow(const ui::Notification& notification) {
    // The last argument is true while the keyboard appears and false while it hides.
    account::fitTableAboveKeyboard(tableView_, view(), notification, true);
}

void RRetrievePasswordController::keyboardWillHide(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, false);
}

}  // namespace mirvale
