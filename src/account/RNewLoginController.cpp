#include "account/RNewLoginController.h"

#include "account/AccountTexts.h"
#include "account/FormKeyboard.h"
#include "account/FormTable.h"
#include "account/LoginContinuation.h"
#include "account/RRegisterCell.h"
#include "account/RRetrievePasswordController.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/StringRegular.h"
#include "ui/Button.h"
#include "ui/ContainerView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

RNewLoginController::RNewLoginController(QObject* parent) : RegisterFormScreen(parent) {}

RNewLoginController::~RNewLoginController() = default;

void RNewLoginController::viewDidLoad() {
    RegisterFormScreen::viewDidLoad();
    setTitle(QString::fromUtf8(account::kLoginTitle));
    addLeftBarButtonItem();
    loadData();
    initTableViewCell();
    tableView()->setParent(view());
    tableView()->show();
}

void RNewLoginController::loadData() {
    titleAry_ = {QString::fromUtf8(account::kPhoneTitle), QString::fromUtf8(account::kPasswordTitle)};
    placeHolderAry_ = {QString::fromUtf8(account::kPhonePlaceholder),
                       QString::fromUtf8(account::kPasswordPlaceholder)};
}

void RNewLoginController::initTableViewCell() {
    cellAry_.clear();
    for (int row = 0; row < titleAry_.size(); ++row) cellAry_.append(createCellWithRow(row));
    phoneNumberCell_ = cellAry_.value(0);
    passwordCell_ = cellAry_.value(1);
}

RRegisterCell* RNewLoginController::createCellWithRow(int row) {
    auto* cell = new RRegisterCell;
    cell->setFormRow(titleAry_.value(row), placeHolderAry_.value(row));
    cell->setAccessoryType(ui::TableViewCell::Accessory::None);
    delete cell->verifyButton();
    if (row == 1) cell->contentTextField()->setSecureTextEntry(true);
    return cell;
}

bool RNewLoginController::checkInput() {
    // End editing in the view: the field being edited gives up the keyboard.
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    auto& hud = HudHelper::getInstance();
    const QString phone = phoneNumberCell_ ? phoneNumberCell_->contentTextField()->text() : QString();
    if (!StringRegular::validateMobile(phone)) {
        hud.showHudOnView(view(), QString::fromUtf8(account::kInvalidMobile), account::kMessageSeconds);
        return false;
    }
    const QString password = passwordCell_ ? passwordCell_->contentTextField()->text() : QString();
    if (!LoginContinuation::passwordLengthAllowed(password)) {
        hud.showHudOnView(view(), QString::fromUtf8(account::kPasswordLengthRule), account::kMessageSeconds);
        return false;
    }
    return true;
}

void RNewLoginController::clickLoginButton() {
    // A second press while signing in would start a second sign-in.
    if (isRequestRunning()) return;
    if (!checkInput()) return;
    LoginContinuation::logIn(this, LoginContinuation::Kind::Form,
                             phoneNumberCell_->contentTextField()->text(),
                             passwordCell_->contentTextField()->text());
}

void RNewLoginController::clickForgetPasswordButton() {
    if (auto* nav = navigationController()) nav->pushViewController(new RRetrievePasswordController, true);
}

void RNewLoginController::navigationRightButtonAction(QObject*) {
    logging::logger()->info("please over write the method: {}", __func__);
    checkInput();
}

QWidget* RNewLoginController::sectionFooterView() {
    if (sectionFooterView_) return sectionFooterView_;
    auto* footer = FormTable::footer(kFooterGrey, kFooterHeight);
    registerButton()->setParent(footer);
    loginButton()->setParent(footer);
    sectionFooterView_ = footer;
    return footer;
}

ui::Button* RNewLoginController::registerButton() {
    if (registerButton_) return registerButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeFilledButton(QString::fromUtf8(account::kLoginButton),
                                             QRect(15, 45, width - 30, 40));
    connect(button, &QAbstractButton::clicked, this, [this] { clickLoginButton(); });
    registerButton_ = button;
    return button;
}

ui::Button* RNewLoginController::loginButton() {
    if (loginButton_) return loginButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeLinkButton(QString::fromUtf8(account::kForgetPasswordLink),
                                           QRect(width - 100, kForgetPasswordTop, 100, 30), palette::kBrandBlue);
    connect(button, &QAbstractButton::clicked, this, [this] { clickForgetPasswordButton(); });
    loginButton_ = button;
    return button;
}

int RNewLoginController::heightForFooterInSection(ui::TableView&, int) {
    return ui::Screen::logicalSize().height() - ui::NavigationBar::kHeight - kFormHeight;
}

std::unique_ptr<QWidget> RNewLoginController::viewForFooterInSection(ui::TableView&, int) {
    // The table owns the footer it is given; a later call builds a new one.
    return std::unique_ptr<QWidget>(sectionFooterView());
}

void RNewLoginController::keyboardWillShow(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, true);
}

void RNewLoginController::keyboardWillHide(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, false);
}

}  // namespace mirvale
