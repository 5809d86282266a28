/*
 * Runs the personal centre table. Section 0 is a head row with avatar, name and membership.
 * Section 1 holds five rows built from the parallel lists titles_ and imgs_, and section 2 holds
 * settings alone. Any tap while signed out opens sign-in instead. The head row opens an action
 * sheet for camera or album, and the picked image is uploaded with HeadImageUpload. On success the
 * uploaded image is cached with its URL, so the head row shows it without fetching it again.
 * isRequestRunning allows one upload at a time.
 */
#include "patientside/VARQPersonalCenterViewController.h"

#include <QUrl>

#include "account/SignOutWatch.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "patientside/PatientSideMetrics.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQPainterMessageViewController.h"
#include "patientside/VARQPersonalCenterMySubscribeViewController.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/ScreenFactories.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/HeadImageUpload.h"
#include "widgets/VARQPersonalCenterCells.h"

namespace mirvale {

VARQPersonalCenterViewController::VARQPersonalCenterViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
    // Read here for the first build and again in viewWillAppear.
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
}

VARQPersonalCenterViewController::~VARQPersonalCenterViewController() = default;

void VARQPersonalCenterViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // titles_ and imgs_ pair by index, and the switch in didSelectRowAtIndexPath maps each row
    // index to a screen, so all three must keep the same order.
    titles_ = {QString::fromUtf8(patientside::kRowSubscribe), QString::fromUtf8(patientside::kRowVisit),
               QString::fromUtf8(patientside::kRowFamily), QString::fromUtf8(patientside::kRowHealth),
               QString::fromUtf8(patientside::kRowMessages)};
    imgs_ = {QString::fromUtf8(patientside::kIconSubscribe), QString::fromUtf8(patientside::kIconVisit),
             QString::fromUtf8(patientside::kIconFamily), QString::fromUtf8(patientside::kIconHealth),
             QString::fromUtf8(patientside::kIconMessages)};
    initNavigationBar();
    initTableView();
}

void VARQPersonalCenterViewController::viewWillAppear(bool animated) {
    VARQBaseViewController::viewWillAppear(animated);
    // A sign-in or a change made on a screen above shows on return.
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    // Reloads only once the table exists.
    if (tableView_) tableView_->reloadData();
}

void VARQPersonalCenterViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kCentreTitle));
    addLeftBarButtonItem();
}

void VARQPersonalCenterViewController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kScreenGrey);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

// The record's type string is matched against three known values. A missing record, a non-string
// type or any other value gives kNoMembership.
QString VARQPersonalCenterViewController::membershipText(const backend::ObjectPtr& record) {
    const backend::Value type = record ? record->objectForKey(QString::fromUtf8(keys::patient::kType)) : backend::Value();
    const QString value = type.type() == backend::Value::Type::String ? type.toString() : QString();
    if (value == QString::fromUtf8(patientside::kVip1)) return QString::fromUtf8(patientside::kVip1Text);
    if (value == QString::fromUtf8(patientside::kVip2)) return QString::fromUtf8(patientside::kVip2Text);
    if (value == QString::fromUtf8(patientside::kVip3)) return QString::fromUtf8(patientside::kVip3Text);
    return QString::fromUtf8(patientside::kNoMembership);
}

int VARQPersonalCenterViewController::numberOfSectionsInTableView(ui::TableView&) { return 3; }

int VARQPersonalCenterViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // Section 1 has one row per title (five); the head and settings sections have one each.
    return section == 1 ? int(titles_.size()) : 1;
}

int VARQPersonalCenterViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    return indexPath.section == 0 ? kHeadRowHeight : PatientSideMetrics::scaled(50);
}

int VARQPersonalCenterViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // No gap above the head row, kFirstGap above the list, kSecondGap above settings.
    return section == 0 ? 0 : section == 1 ? kFirstGap : kSecondGap;
}

ui::TableViewCell* VARQPersonalCenterViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (indexPath.section == 0) {
        auto* cell = qobject_cast<VARQpersonalCenterHeadTableViewCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQpersonalCenterHeadTableViewCell::kReuseIdentifier)));
        if (!cell) cell = new VARQpersonalCenterHeadTableViewCell;
        // The placeholder is used when signed out, when the record has no head image URL, and
        // while an image URL loads.
        const QImage placeholder = ui::Image::named(QString::fromUtf8(patientside::kPortraitPlaceholder));
        QString name, status;
        if (!userInformation_) {
            cell->headView()->setImage(placeholder);
            name = QString::fromUtf8(patientside::kNotSignedIn);
            status = QString::fromUtf8(patientside::kNoMembership);
        } else {
            const backend::FilePtr file =
                userInformation_->objectForKey(QString::fromUtf8(keys::patient::kHeadImage)).toFile();
            const QString url = file ? file->url() : QString();
            // The cached upload is used only while the record's URL equals the one the upload
            // returned, so a different avatar replaces it.
            if (!savedHeadImage_.isNull() && url == savedHeadImageUrl_) cell->headView()->setImage(savedHeadImage_);
            else if (url.isEmpty()) cell->headView()->setImage(placeholder);
            else cell->headView()->setImageWithURL(QUrl(url), placeholder);
            const backend::Value stored = userInformation_->objectForKey(QString::fromUtf8(keys::patient::kName));
            // A name that is not a string shows as empty.
            name = stored.type() == backend::Value::Type::String ? stored.toString() : QString();
            status = membershipText(userInformation_);
        }
        cell->name()->setText(name);
        cell->name()->setAccessibleName(name);
        cell->status()->setText(status);
        cell->status()->setAccessibleName(status);
        cell->headView()->setAccessibleName(QStringLiteral("头像"));
        cell->setAccessibleName(name + QLatin1Char(' ') + status);
        return cell;
    }
    auto* cell = qobject_cast<VARQPersonalCenterTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQPersonalCenterTableViewCell::kReuseIdentifier)));
    if (!cell) cell = new VARQPersonalCenterTableViewCell;
    // Section 2 has a single row, settings.
    const QString title = indexPath.section == 1 ? titles_.value(indexPath.row) : QString::fromUtf8(patientside::kRowSetting);
    const QString image = indexPath.section == 1 ? imgs_.value(indexPath.row) : QString::fromUtf8(patientside::kIconSetting);
    cell->title()->setText(title);
    cell->title()->setAccessibleName(title);
    cell->headView()->setImage(ui::Image::named(image));
    cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    cell->setAccessibleName(title);
    return cell;
}

void VARQPersonalCenterViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    ui::NavigationController* stack = navigationController();
    // Every section needs a signed-in user, the head row included.
    if (!VARQAPPContext::sharedAppContext().currentUser()) {
        VARQAppNavigator::sharedInstance().presentLoginViewControllerWithCurrentNavigationController(stack);
        return;
    }
    if (indexPath.section == 0) {
        editHeadImageAction();
        return;
    }
    // The head row was handled above because it needs no stack. List rows need one to push onto.
    if (!stack) return;
    if (indexPath.section == 2) {
        openSettings(stack);
        return;
    }
    // Row indices follow the order of titles_: subscriptions, visit information, family, health,
    // messages.
    switch (indexPath.row) {
        case 0: stack->pushViewController(new VARQPersonalCenterMySubscribeViewController, true); break;
        case 1: stack->pushViewController(new VARQPainterMessageViewController, true); break;
        case 2: openFamilyMemberList(stack); break;
        case 3: openBasicHealthInformation(stack); break;
        case 4: openNotificationCenter(stack); break;
        default: break;
    }
}

void VARQPersonalCenterViewController::editHeadImageAction() {
    // One avatar at a time: a tap while one uploads asks for nothing.
    if (isRequestRunning()) return;
    logging::logger()->info("相机");
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setButtonLook(ui::AlertButtonLook{});
    QPointer<VARQPersonalCenterViewController> self(this);
    sheet->addAction(QString::fromUtf8(patientside::kTakePhoto), ui::AlertAction::Style::Default, [self] {
        if (self) self->takePhoto();
    });
    sheet->addAction(QString::fromUtf8(patientside::kFromAlbum), ui::AlertAction::Style::Default, [self] {
        if (self) self->pickFromAlbum();
    });
    sheet->addAction(QString::fromUtf8(patientside::kCancel), ui::AlertAction::Style::Cancel);
    // Kept in cameraActionSheet_ after it is shown.
    cameraActionSheet_ = sheet;
    sheet->show(true);
}

void VARQPersonalCenterViewController::showNoCameraAlert() {
    auto* alert = new ui::AlertController(QString::fromUtf8(patientside::kNoCamera), QString());
    alert->addAction(QString::fromUtf8(patientside::kConfirm), ui::AlertAction::Style::Default);
    alert->show(true);
}

void VARQPersonalCenterViewController::takePhoto() {
    using Picker = ui::ImagePickerController;
    const auto status = Picker::cameraAuthorizationStatus();
    // If the camera is unavailable, restricted or denied, the alert is shown. Any other status,
    // such as not yet asked, goes on to the picker.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera) || status == Picker::AuthorizationStatus::Restricted ||
        status == Picker::AuthorizationStatus::Denied) {
        showNoCameraAlert();
        return;
    }
    auto* picker = new Picker(Picker::SourceType::Camera);
    QPointer<VARQPersonalCenterViewController> self(this);
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& picked) {
        if (self) self->imagePickerDidFinishPicking(picked);
    });
    picker->presentOver(view());
}

void VARQPersonalCenterViewController::pickFromAlbum() {
    using Picker = ui::ImagePickerController;
    // The album picker opens without any permission check here.
    auto* picker = new Picker(Picker::SourceType::PhotoLibrary);
    QPointer<VARQPersonalCenterViewController> self(this);
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& picked) {
        if (self) self->imagePickerDidFinishPicking(picked);
    });
    picker->presentOver(view());
}

void VARQPersonalCenterViewController::imagePickerDidFinishPicking(const ui::PickedImage& picked) {
    // A pick that arrives during an upload is ignored.
    if (isRequestRunning()) return;
    auto& hud = HudHelper::getInstance();
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    // Signed in without a record: there is nobody's avatar to store.
    if (!record || (picked.image.isNull() && picked.path.isEmpty())) {
        hud.showHudOnWindow(QString::fromUtf8(patientside::kAvatarFailed), patientside::kMessageSeconds);
        emit headImageSaved(false);
        return;
    }
    beginRequest();
    hud.showHudOnWindow(QString::fromUtf8(patientside::kAvatarUploading), QImage(), true, 0);
    // A photo from the library is read again from its file with the tag
    // that says how to stand it up: the avatar is uploaded upright. The
    // picture is made and encoded off the GUI thread.
    const ui::PickedImage source = picked.path.isEmpty() ? picked : ui::PickedImage{QImage(), picked.path};
    QPointer<VARQPersonalCenterViewController> self(this);
    // The watch is copied into the callback, where cutShort() says whether the upload ended
    // because the service signed the user out.
    const SignOutWatch signOut;
    HeadImageUpload::upload(source, HeadImageUpload::Shape::Upright, record,
                            [self, signOut](const HeadImageUpload::Result& result) {
                                // On success the user information is synced even if the screen is
                                // already gone.
                                if (result.succeeded) VARQAPPContext::sharedAppContext().syncUserInformationToDB();
                                if (!self) return;
                                // The image is cached only when a file came back, because its URL
                                // is the cache key.
                                if (result.succeeded && result.file) {
                                    self->savedHeadImage_ = result.image;
                                    self->savedHeadImageUrl_ = result.file->url();
                                }
                                self->finishUpload(result.succeeded, signOut.cutShort());
                            });
}

void VARQPersonalCenterViewController::finishUpload(bool succeeded, bool endedByService) {
    // Ending the request first lets the next head-row tap start a new upload.
    endRequest();
    // A failure the service's sign-out caused goes unsaid: the sign-in screen says why.
    if (succeeded || !endedByService)
        HudHelper::getInstance().showHudOnWindow(
            QString::fromUtf8(succeeded ? patientside::kAvatarUploaded : patientside::kAvatarFailed),
            patientside::kMessageSeconds);
    // Only the head row is reloaded, which picks up the cached image.
    if (succeeded && tableView_) tableView_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(0, 0)});
    // Emitted for success and failure alike.
    emit headImageSaved(succeeded);
}

}  // namespace mirvale
