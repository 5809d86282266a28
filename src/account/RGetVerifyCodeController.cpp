#include "account/RGetVerifyCodeController.h"

#include "account/AccountFormChecks.h"
#include "account/AccountTexts.h"
#include "account/FormTable.h"
#include "account/RRetrievePasswordController.h"
#include "backend/Client.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace mirvale {

RGetVerifyCodeController::RGetVerifyCodeController(QObject* parent)
    // One request at a time; the countdown keeps the button off meanwhile too.
    : SmsCodeFormScreen(parent, &backend::Client::requestPasswordResetWithSmsCode,
                        {.holdsRequest = true, .showsProgress = true}, Separators::None) {}

RGetVerifyCodeController::~RGetVerifyCodeController() = default;

void RGetVerifyCodeController::viewDidLoad() {
    SmsCodeFormScreen::viewDidLoad();
    setTitle(QString());
    addRightBarButtonItemWithText(QString::fromUtf8(account::kNextStep), std::nullopt);
    addLeftBarButtonItem();
    // The rows are built as the screen loads, so the code button can ask.
    loadData();
    initTableViewCell();
    tableView()->setParent(view());
    tableView()->show();
}

void RGetVerifyCodeController::loadData() {
    titleAry_ = {QString::fromUtf8(account::kPhoneTitle), QString::fromUtf8(account::kVerifyCodeTitle)};
    placeHolderAry_ = {QString::fromUtf8(account::kPhonePlaceholder),
                       QString::fromUtf8(account::kVerifyCodePlaceholder)};
}

void RGetVerifyCodeController::initTableViewCell() {
    cellAry_.clear();
    for (int row = 0; row < titleAry_.size(); ++row) cellAry_.append(createCellWithRow(row));
    phoneNumberCell_ = cellAry_.value(0);
    verifyCodeCell_ = cellAry_.value(1);
}

RRegisterCell* RGetVerifyCodeController::createCellWithRow(int row) {
    auto* cell = new RRegisterCell;
    cell->setFormRow(titleAry_.value(row), placeHolderAry_.value(row));
    cell->setAccessoryType(ui::TableViewCell::Accessory::None);
    codeButton_->setUpRow(cell, row == 1, [this] { clickVerifyButton(); });
    return cell;
}

void RGetVerifyCodeController::showMessage(const QString& text, double seconds) {
    HudHelper::getInstance().showHudOnView(view(), text, seconds);
}

void RGetVerifyCodeController::navigationRightButtonAction(QObject*) {
    logging::logger()->info("please over write the method: {}", __func__);
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    const QString code = verifyCodeCell_->contentTextField()->text();
    if (const char* failure =
            account::firstFailure({.phone = phoneNumberCell_->contentTextField()->text(), .verifyCode = code})) {
        showMessage(QString::fromUtf8(failure), account::kMessageSeconds);
        return;
    }
    auto* next = new RRetrievePasswordController;
    next->setVerifyCode(code);
    if (ui::NavigationController* stack = navigationController()) stack->pushViewController(next, true);
    else delete next;
}

}  // namespace mirvale
