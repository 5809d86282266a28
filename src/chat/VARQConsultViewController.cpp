/*
 * Drives the consultation entry table: viewDidLoad sets the title and bar buttons, fills three row
 * models and shows the lazily created table, while every viewWillAppear reloads the user model
 * from the app context. A tap on a row is ignored while a client open is running and sends a
 * signed-out user to login. Otherwise row 0 checks membership and either raises the membership
 * alert or leads to department choice, and rows 1 and 2 lead to history. Leading on first opens
 * the realtime client for the signed-in user behind a HUD when it is not already open for that
 * user.
 */
#include "chat/VARQConsultViewController.h"

#include "backend/Object.h"
#include "chat/ConsultTexts.h"
#include "chat/RDepartmentSelectController.h"
#include "chat/VARQConsultHistoryViewController.h"
#include "chat/VARQMessageManager.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "shell/HudHelper.h"
#include "shell/ScreenFactories.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAlertController.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "shell/VARQWebViewController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/Window.h"
#include "widgets/VARQSubcribeTableHeadView.h"

namespace mirvale {

VARQConsultViewController::VARQConsultViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQConsultViewController::~VARQConsultViewController() = default;

// dataArray_ is filled before the table is first shown, because numberOfRowsInSection reports its
// size; tableView() also creates the table on this first call.
void VARQConsultViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    customNavigation();
    loadData();
    tableView()->show();
}

// The model is read again on each appearance, so a sign-in or a membership gained on another
// screen counts once this screen shows again.
void VARQConsultViewController::viewWillAppear(bool animated) {
    VARQBaseViewController::viewWillAppear(animated);
    loadUserInformation();
}

void VARQConsultViewController::customNavigation() {
    setTitle(QString::fromUtf8(consulttexts::kConsultTitle));
    addRightBarButtonItemWithText(QString::fromUtf8(consulttexts::kApplyForMember), std::nullopt);
    addLeftBarButtonItemWithPersonalCenter();
}

void VARQConsultViewController::loadData() {
    using namespace consulttexts;
    dataArray_ = {
        {QString::fromUtf8(kWantConsultImage), QString::fromUtf8(kWantConsultTitle), QString::fromUtf8(kWantConsultContent)},
        {QString::fromUtf8(kHistoryImage), QString::fromUtf8(kHistoryTitle), QString::fromUtf8(kHistoryContent)},
        {QString::fromUtf8(kChatGroupImage), QString::fromUtf8(kChatGroupTitle), QString::fromUtf8(kChatGroupContent)},
    };
}

// With no current record the model becomes null, which a tap on row 0 treats like an empty type
// and answers with the membership alert.
void VARQConsultViewController::loadUserInformation() {
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    userInformationModel_ =
        record ? VARQTranslatorHelper::translate<VARQUserInformationModel>(record->dictionary(),
                                                                          QStringLiteral("VARQUserInformationModel"))
               : nullptr;
}

ui::TableView* VARQConsultViewController::tableView() {
    // One table per controller: later calls return it while the QPointer still holds it, and a new
    // one is made only after it has been destroyed.
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Grouped, view(), ui::TabBar::kHeight);
    tableView_ = table;
    return table;
}

ui::TableViewCell* VARQConsultViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQConsultCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kConsultCellIdentifier)));
    if (!cell) cell = new VARQConsultCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    // The row index reads dataArray_ directly, whose size is the row count the table was given.
    const VARQConsultCellModel& model = dataArray_[indexPath.row];
    cell->setImageName(model.imageName);
    cell->setTitleText(model.titleText);
    cell->setContentText(model.contentText);
    return cell;
}

std::unique_ptr<QWidget> VARQConsultViewController::viewForHeaderInSection(ui::TableView&, int) {
    // A new header is built on each call; its button captures a QPointer, so a tap after this
    // controller is gone does nothing.
    auto header = std::make_unique<VARQSubcribeTableHeadView>();
    header->setTitleString(QString::fromUtf8(consulttexts::kBannerText));
    QPointer<VARQConsultViewController> self(this);
    header->setButtonCallBack([self] {
        if (!self || !self->navigationController()) return;
        auto* rules = new VARQWebViewController;
        rules->setNavigationTitle(QString::fromUtf8(consulttexts::kConsultTitle));
        // The rules page address is the configured web host followed by the rules path.
        rules->setUrl(AppSettings::current().webHost + QString::fromUtf8(consulttexts::kRulesPage));
        self->navigationController()->pushViewController(rules, true);
    });
    return header;
}

void VARQConsultViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Deselecting first clears the highlight even when the tap goes no further.
    table.deselectRowAtIndexPath(indexPath, true);
    // While leadOn's client open is running, taps are ignored, so two opens or two pushes cannot
    // overlap.
    if (isRequestRunning()) return;
    if (!VARQAPPContext::sharedAppContext().currentUserInformation()) {
        VARQAppNavigator::sharedInstance().presentLoginViewControllerWithCurrentNavigationController(
            navigationController());
        return;
    }
    // Rows 1 and 2 both lead to history; any other row does nothing.
    switch (indexPath.row) {
    case 0:
        // Membership counts on every tap, whatever the client's state.
        if (!userInformationModel_ || userInformationModel_->type.isEmpty()) {
            initAlertView();
            return;
        }
        leadOn(Next::DepartmentChoice);
        return;
    case 1:
    case 2:
        leadOn(Next::History);
        return;
    default:
        return;
    }
}

void VARQConsultViewController::leadOn(Next next) {
    VARQMessageManager* manager = VARQMessageManager::sharedManager();
    realtime::Client* client = manager->client();
    const QString user = VARQMessageManager::signedInUserName();
    // An open client serves only the user it was opened for.
    if (client && client->status() == realtime::ClientStatus::Opened && client->clientId() == user) {
        push(next);
        return;
    }
    // The running request blocks further taps until the callback calls endRequest, which it does
    // before checking the result so that a failure frees the screen again.
    beginRequest();
    showHUD();
    QPointer<VARQConsultViewController> self(this);
    manager->openClientWithUserName(user, [self, next](bool succeeded, const realtime::Error& error) {
        if (!self) return;
        self->endRequest();
        if (!succeeded || error.isError()) {
            // On failure the HUD shows the network failure text for kFailureSeconds, 1.5 s, and
            // nothing is pushed.
            HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(consulttexts::kNetworkFailure),
                                                   kFailureSeconds);
            return;
        }
        self->hideHUD();
        self->push(next);
    });
}

void VARQConsultViewController::push(Next next) {
    ui::NavigationController* stack = navigationController();
    // With no navigation stack, nothing is pushed.
    if (!stack) return;
    if (next == Next::DepartmentChoice) stack->pushViewController(new RDepartmentSelectController, true);
    else stack->pushViewController(new VARQConsultHistoryViewController, true);
}

QUrl VARQConsultViewController::membershipPageUrl(const backend::ObjectPtr& userRecord) {
    // With a number such as "+86 1" the address gets the id query followed by "%2B86%201"; a null
    // record or an empty number leaves the bare application page.
    QString address = AppSettings::current().webHost + QString::fromUtf8(consulttexts::kApplyPage);
    const QString number =
        userRecord ? userRecord->objectForKey(QString::fromUtf8(keys::patient::kPatientPhoneNumber)).toString()
                   : QString();
    if (!number.isEmpty())
        address += QString::fromUtf8(consulttexts::kApplyPageIdQuery) + QString::fromLatin1(QUrl::toPercentEncoding(number));
    // StrictMode makes QUrl reject a malformed address instead of correcting it.
    return QUrl(address, QUrl::StrictMode);
}

void VARQConsultViewController::pushMembershipPage() {
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    const QUrl page = membershipPageUrl(VARQAPPContext::sharedAppContext().currentUserInformation());
    // FullyEncoded keeps the percent-encoded number encoded in the string handed to the screen.
    auto* screen = new VARQApplyForMemberViewController(page.toString(QUrl::FullyEncoded));
    screen->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(screen, true);
}

void VARQConsultViewController::initAlertView() {
    // The first item pushes the membership page only while this controller still exists; the
    // second carries an empty action.
    QPointer<VARQConsultViewController> self(this);
    presentViewController(
        new VARQAlertController(QString::fromUtf8(consulttexts::kMembershipAlert),
                                {VARQAlertItem::itemWithTitle(QString::fromUtf8(consulttexts::kApplyForMember),
                                                              [self] {
                                                                  if (self) self->pushMembershipPage();
                                                              },
                                                              0),
                                 VARQAlertItem::itemWithTitle(QString::fromUtf8(consulttexts::kLookAgain), {}, 1)}),
        true);
}

// The right bar button goes straight to the membership page, with no alert first.
void VARQConsultViewController::navigationRightButtonAction(QObject*) { pushMembershipPage(); }

void VARQConsultViewController::gotoPersonalCenter() { openPatientPersonalCenter(navigationController()); }

}  // namespace mirvale
