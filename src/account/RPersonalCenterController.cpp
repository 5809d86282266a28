#include "account/RPersonalCenterController.h"

#include <QUrl>

#include "account/AccountTexts.h"
#include "account/RArticleController.h"
#include "account/RPersonalInfomationController.h"
#include "account/VARQSettingViewController.h"
#include "backend/File.h"
#include "records/RecordKeys.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/VARQPersonalCenterCells.h"

namespace mirvale {

RPersonalCenterController::RPersonalCenterController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
}

RPersonalCenterController::~RPersonalCenterController() = default;

void RPersonalCenterController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // Only the first two rows are shown; the others belong to the patient side.
    titles_ = {QString::fromUtf8(account::kArticlesRow), QString::fromUtf8(account::kSettingTitle),
               QStringLiteral("我的家庭成员"), QStringLiteral("基础健康信息"), QStringLiteral("我的消息")};
    imgs_ = {QString::fromUtf8(account::kArticlesIcon), QString::fromUtf8(account::kSettingIcon)};
    initNavigationBar();
    initTableView();
}

void RPersonalCenterController::viewWillAppear(bool animated) {
    VARQBaseViewController::viewWillAppear(animated);
    // A name or head image changed on a screen above shows on return.
    userInformation_ = VARQAPPContext::sharedAppContext().currentUserInformation();
    if (tableView_) tableView_->reloadData();
}

void RPersonalCenterController::initNavigationBar() {
    setTitle(QString::fromUtf8(account::kPersonalCenterTitle));
    addLeftBarButtonItem();
}

void RPersonalCenterController::initTableView() {
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kScreenGrey);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

RPersonalCenterController::HeadTexts RPersonalCenterController::headTexts(const backend::ObjectPtr& record) {
    if (!record) return {QString::fromUtf8(account::kNotSignedIn), QString(), QString()};
    HeadTexts texts;
    const backend::Value name = record->objectForKey(QLatin1String(keys::doctor::kName));
    if (!name.isUndefined() && !name.isNull()) texts.name = name.toString();
    if (const backend::ObjectPtr department =
            record->objectForKey(QLatin1String(keys::doctor::kInDepartment)).toObject()) {
        const backend::Value departmentName = department->objectForKey(QLatin1String(keys::department::kName));
        if (!departmentName.isUndefined() && !departmentName.isNull()) texts.status = departmentName.toString();
    }
    if (const backend::FilePtr file = record->objectForKey(QLatin1String(keys::doctor::kHeadImage)).toFile())
        texts.headImageUrl = file->url();
    return texts;
}

int RPersonalCenterController::numberOfSectionsInTableView(ui::TableView&) { return 2; }

int RPersonalCenterController::numberOfRowsInSection(ui::TableView&, int section) { return section == 0 ? 1 : 2; }

int RPersonalCenterController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    return indexPath.section == 0 ? kHeadRowHeight : kRowHeight;
}

int RPersonalCenterController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? 0 : kSectionGap;
}

ui::TableViewCell* RPersonalCenterController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (indexPath.section == 0) {
        auto* cell = qobject_cast<VARQpersonalCenterHeadTableViewCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQpersonalCenterHeadTableViewCell::kReuseIdentifier)));
        if (!cell) cell = new VARQpersonalCenterHeadTableViewCell;
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        const HeadTexts texts = headTexts(userInformation_);
        const QImage placeholder = ui::Image::named(QString::fromUtf8(account::kPlaceholderPortrait));
        if (texts.headImageUrl.isEmpty()) cell->headView()->setImage(placeholder);
        else cell->headView()->setImageWithURL(QUrl(texts.headImageUrl), placeholder);
        cell->name()->setText(texts.name);
        cell->status()->setText(texts.status);
        cell->setAccessibleName(texts.status.isEmpty() ? texts.name : texts.name + QLatin1Char(' ') + texts.status);
        return cell;
    }
    auto* cell = qobject_cast<VARQPersonalCenterTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQPersonalCenterTableViewCell::kReuseIdentifier)));
    if (!cell) cell = new VARQPersonalCenterTableViewCell;
    cell->title()->setText(titles_.value(indexPath.row));
    cell->headView()->setImage(ui::Image::named(imgs_.value(indexPath.row)));
    cell->setAccessibleName(titles_.value(indexPath.row));
    return cell;
}

void RPersonalCenterController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    ui::NavigationController* stack = navigationController();
    // Without a signed-in user every row asks for a sign-in first; a record
    // is not needed, so an account without one still reaches settings.
    if (!VARQAPPContext::sharedAppContext().currentUser()) {
        VARQAppNavigator::sharedInstance().presentLoginViewControllerWithCurrentNavigationController(stack);
        return;
    }
    if (!stack) return;
    if (ui::ViewController* next = screenForRow(indexPath)) stack->pushViewController(next, true);
}

ui::ViewController* RPersonalCenterController::screenForRow(ui::IndexPath indexPath) {
    if (indexPath.section == 0) return new RPersonalInfomationController;
    if (indexPath.section == 1 && indexPath.row == 0) return new RArticleController;
    if (indexPath.section == 1 && indexPath.row == 1) return new VARQSettingViewController;
    return nullptr;
}

void RPersonalCenterController::editHeadImageAction() {
    headImage_.showSheet([this](ui::AlertController* sheet, int index) { actionSheet(sheet, index); });
}

void RPersonalCenterController::actionSheet(ui::AlertController* sheet, int buttonIndex) {
    headImage_.openPicker(
        sheet, buttonIndex,
        [this](ui::ImagePickerController* picker, const ui::PickedImage& picked) {
            imagePickerController(picker, picked);
        },
        [this](ui::ImagePickerController* picker) { imagePickerControllerDidCancel(picker); });
}

void RPersonalCenterController::imagePickerControllerDidCancel(ui::ImagePickerController* picker) {
    headImage_.pickerCancelled(picker);
}

void RPersonalCenterController::imagePickerController(ui::ImagePickerController*, const ui::PickedImage& info) {
    headImage_.upload(info, HeadImageUpload::Shape::AsTaken, userInformation_, nullptr,
                      [this](const HeadImageUpload::Result& result) {
                          if (result.succeeded && tableView_) {
                              if (auto* cell = qobject_cast<VARQpersonalCenterHeadTableViewCell*>(
                                      tableView_->cellForRowAtIndexPath({0, 0})))
                                  cell->headView()->setImage(result.image);
                          }
                          emit headImageFinished(result.succeeded);
                      });
}

}  // namespace mirvale
