/*
 * Drives the settings table. viewDidLoad fills two row titles, sets the bar title and left item,
 * and builds a non-scrolling table that this controller answers as data source and delegate. A tap
 * on row 0 asks before emptying the image loader's memory cache. A tap on row 1 asks before
 * signing out, which shows a busy indicator, leaves the signed-in state, then shows a notice whose
 * completion ends the request and opens the login screen.
 */
#include "account/VARQSettingViewController.h"

#include <cmath>

#include "account/AccountTexts.h"
#include "account/SignOut.h"
#include "account/VARQSettingTableViewCell.h"
#include "backend/Client.h"
#include "backend/File.h"
#include "chat/ChatServiceSetup.h"
#include "chat/VARQMessageManager.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAlertController.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationBar.h"
#include "ui/Preferences.h"
#include "ui/Window.h"

namespace mirvale {

VARQSettingViewController::VARQSettingViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQSettingViewController::~VARQSettingViewController() = default;

int VARQSettingViewController::rowHeight(int screenWidth) {
    // Scales 50 by width over 320 and rounds up: a 375-wide screen gives 58.59, so rows are 59
    // high.
    return int(std::ceil(screenWidth * 50.0 / 320.0));
}

void VARQSettingViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // The order is load-bearing: didSelectRowAtIndexPath picks the action by index, so row 0
    // clears the cache and row 1 signs out whatever the titles say.
    titles_ = {QString::fromUtf8(account::kClearCacheRow), QString::fromUtf8(account::kLogoutRow)};
    initNavigationBar();
    initTableView();
}

void VARQSettingViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(account::kSettingTitle));
    addLeftBarButtonItem();
}

void VARQSettingViewController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setScrollEnabled(false);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

int VARQSettingViewController::numberOfRowsInSection(ui::TableView&, int) { return int(titles_.size()); }

int VARQSettingViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return rowHeight(ui::Screen::logicalSize().width());
}

ui::TableViewCell* VARQSettingViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQSettingTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQSettingTableViewCell::kReuseIdentifier)));
    // A missing reusable cell, or one of another type, which qobject_cast turns into null, means a
    // new cell is built.
    if (!cell) cell = new VARQSettingTableViewCell;
    // QStringList::value yields an empty string for a row past the titles instead of failing.
    cell->title()->setText(titles_.value(indexPath.row));
    cell->setAccessibleName(titles_.value(indexPath.row));
    return cell;
}

void VARQSettingViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Deselected at once, animated, before the alert opens, so the row does not stay highlighted
    // behind it.
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == 0) askToClearCache();
    else if (indexPath.row == 1) initAlertView();
}

void VARQSettingViewController::askToClearCache() {
    // Only the memory cache: the disk cache stays for the next launch.
    presentViewController(
        new VARQAlertController(QString::fromUtf8(account::kClearCacheQuestion),
                                {VARQAlertItem::itemWithTitle(QString::fromUtf8(account::kClearCacheConfirm),
                                                              [] { ui::ImageLoader::shared().clearMemory(); }, 0),
                                 VARQAlertItem::itemWithTitle(QString::fromUtf8(account::kCancel), {}, 1)}),
        true);
}

void VARQSettingViewController::initAlertView() {
    // A guarded pointer, because the alert's action may run after this screen is gone; the confirm
    // action then does nothing.
    QPointer<VARQSettingViewController> self(this);
    presentViewController(
        new VARQAlertController(QString::fromUtf8(account::kLogoutQuestion),
                                {VARQAlertItem::itemWithTitle(QString::fromUtf8(account::kLogoutConfirm),
                                                              [self] {
                                                                  if (self) self->signOut();
                                                              },
                                                              0),
                                 VARQAlertItem::itemWithTitle(QString::fromUtf8(account::kCancel), {}, 1)}),
        true);
}

void VARQSettingViewController::signOut() {
    // A second confirm while a sign-out is running is dropped; the gate reopens only in the
    // closing notice's completion.
    if (isRequestRunning()) return;
    beginRequest();
    auto& hud = HudHelper::getInstance();
    hud.showHudOnView(view(), QString(), QImage(), true, 0);
    SignOut::leaveSignedInState();
    hud.showHudOnView(view(), QString::fromUtf8(account::kLoggedOut), QImage(), false,
                      [self = QPointer<VARQSettingViewController>(this)] {
                          if (self) self->endRequest();
                          VARQAppNavigator::sharedInstance().openLoginViewController();
                      },
                      account::kLoggedOutSeconds);
}

}  // namespace mirvale
