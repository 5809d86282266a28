#include "account/VARQLoginViewController.h"

#include <QUrl>

#include "account/AccountTexts.h"
#include "account/FormKeyboard.h"
#include "account/FormTable.h"
#include "account/LoginContinuation.h"
#include "account/RLoginCell.h"
#include "account/RRetrievePasswordController.h"
#include "account/VARQRegistryViewController.h"
#include "shell/AppDelegate.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/StringRegular.h"
#include "ui/Button.h"
#include "ui/ContainerView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Preferences.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

VARQLoginViewController::VARQLoginViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQLoginViewController::~VARQLoginViewController() = default;

void VARQLoginViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(account::kLoginTitle));
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(account::kRegisterButton), std::nullopt);
    tableView()->setParent(view());
    tableView()->show();
}

void VARQLoginViewController::navigationRightButtonAction(QObject*) {
    logging::logger()->info("please over write the method: {}", __func__);
    auto* nav = navigationController();
    if (!nav) return;
    auto* registry = new VARQRegistryViewController;
    registry->setNotShowLogin(true);
    nav->pushViewController(registry, true);
}

void VARQLoginViewController::clickPasswordButton() {
    logging::logger()->info("{}", account::kForgetPasswordLog);
    if (auto* nav = navigationController()) nav->pushViewController(new RRetrievePasswordController, true);
}

void VARQLoginViewController::clickLoginButton() {
    // A second press while signing in would start a second sign-in.
    if (isRequestRunning()) return;
    // End editing in the view: the field being edited gives up the keyboard.
    if (QWidget* editing = view()->focusWidget()) editing->clearFocus();
    auto& hud = HudHelper::getInstance();
    const QString username = userNameTextField_ ? userNameTextField_->text() : QString();
    const QString password = passwordTextField_ ? passwordTextField_->text() : QString();
    if (!StringRegular::validateMobile(username)) {
        hud.showHudOnView(view(), QString::fromUtf8(account::kInvalidMobile), account::kMessageSeconds);
        return;
    }
    if (password.isEmpty()) {
        hud.showHudOnView(view(), QString::fromUtf8(account::kPasswordEmpty), account::kMessageSeconds);
        return;
    }
    showHUD();
    LoginContinuation::logIn(this, LoginContinuation::Kind::Returning, username, password);
}

ui::TableView* VARQLoginViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = FormTable::make(this);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_ = table;
    return table;
}

QWidget* VARQLoginViewController::sectionFooterView() {
    if (sectionFooterView_) return sectionFooterView_;
    auto* footer = FormTable::footer(Qt::white, kFormRowHeight);
    loginButton()->setParent(footer);
    passwordButton()->setParent(footer);
    if (!notice_.isEmpty()) {
        const int width = ui::Screen::logicalSize().width();
        auto* label = new ui::Label(footer);
        label->setGeometry(15, 110, width - 30, 20);
        label->setFontSize(14);
        label->setTextColor(kNoticeColor);
        label->setAlignment(Qt::AlignCenter);
        label->setText(notice_);
        label->setAccessibleName(notice_);
        noticeLabel_ = label;
    }
    sectionFooterView_ = footer;
    return footer;
}

ui::Button* VARQLoginViewController::loginButton() {
    if (loginButton_) return loginButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeFilledButton(QString::fromUtf8(account::kLoginButton),
                                             QRect(15, 25, width - 30, 45));
    connect(button, &QAbstractButton::clicked, this, [this] { clickLoginButton(); });
    loginButton_ = button;
    return button;
}

ui::Button* VARQLoginViewController::passwordButton() {
    if (passwordButton_) return passwordButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeLinkButton(QString::fromUtf8(account::kForgetPasswordLinkReturning),
                                           QRect(width - 100, 70, 100, 30), palette::kBrandBlue);
    connect(button, &QAbstractButton::clicked, this, [this] { clickPasswordButton(); });
    passwordButton_ = button;
    return button;
}

int VARQLoginViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

int VARQLoginViewController::heightForFooterInSection(ui::TableView&, int) {
    return ui::Screen::logicalSize().height() - ui::NavigationBar::kHeight - kFormRowHeight;
}

std::unique_ptr<QWidget> VARQLoginViewController::viewForFooterInSection(ui::TableView&, int) {
    // The table owns the footer it is given; a later call builds a new one.
    return std::unique_ptr<QWidget>(sectionFooterView());
}

int VARQLoginViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kFormRowHeight; }

ui::TableViewCell* VARQLoginViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath) {
    auto* cell = qobject_cast<RLoginCell*>(table.dequeueReusableCell(QString::fromUtf8(RLoginCell::kReuseIdentifier)));
    if (!cell) cell = new RLoginCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    auto& preferences = ui::Preferences::standard();
    const QString url = preferences.stringForKey(QString::fromUtf8(account::kAppLoginStatusForStartUrl));
    cell->portraitImageView()->setImageWithURL(url.isEmpty() ? QUrl() : QUrl(url),
                                               ui::Image::named(QString::fromUtf8(account::kPlaceholderPortrait)));
    cell->userNameTextField()->setText(preferences.stringForKey(QString::fromUtf8(AppDelegate::kAppLoginStatusForStart)));
    userNameTextField_ = cell->userNameTextField();
    passwordTextField_ = cell->passwordTextField();
    return cell;
}

void VARQLoginViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

void VARQLoginViewController::keyboardWillShow(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, true);
}

void VARQLoginViewController::keyboardWillHide(const ui::Notification& notification) {
    account::fitTableAboveKeyboard(tableView_, view(), notification, false);
}

}  // namespace mirvale
