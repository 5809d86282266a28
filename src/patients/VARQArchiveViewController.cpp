/*
 * Shows the signed-in user's own archive records as cards, or an empty page with a camera button
 * when there are none. loadDocumentData asks for all records of the owner and translates each one
 * into a VARQArchiveModel. documents_ and recordArray_ are kept index-paired, and the data source
 * reads both at the same row. A new record starts from an action sheet (camera or album), and the
 * picked photo goes to the create form pushed on the navigation stack. A refresh notification only
 * sets a flag, so the reload waits for the next viewWillAppear. A tapped row opens a paged viewer
 * over a hidden spare card, and a deletion removes the record, then its row.
 */
#include "patients/VARQArchiveViewController.h"

#include <QLabel>
#include <QPointer>

#include <cmath>

#include "backend/Client.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "patients/VARQArchiveModel.h"
#include "patients/VARQArchiveTableViewCell.h"
#include "patients/VARQCreateNewArchiveViewController.h"
#include "records/AllRowsQuery.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/NotificationCenter.h"
#include "ui/PullToRefreshView.h"
#include "ui/Window.h"

namespace mirvale {

VARQArchiveViewController::VARQArchiveViewController(QObject* parent) : VARQBaseViewController(parent) {
    // Registered before any load, because the translator builds models by this class name.
    VARQArchiveModel::registerModel();
    setTitle(QString::fromUtf8(patients::kOwnArchiveTitle));
}

VARQArchiveViewController::~VARQArchiveViewController() = default;

void VARQArchiveViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kOwnArchiveTitle));
    // Both lists start empty together, which keeps their indices paired from the first load.
    documents_.clear();
    recordArray_.clear();
    addLeftBarButtonItemWithPersonalCenter();
    addRightBarButtonItemWithText(QString::fromUtf8(patients::kAddArchive), std::nullopt);
    // Creating the table first means the pull-to-refresh below has a view to attach to.
    archivesTableView();
    addNotification();
    QPointer<VARQArchiveViewController> self(this);
    archivesTableView()->addPullToRefresh([self] {
        if (self) self->loadDocumentData();
    });
    loadDocumentData();
}

void VARQArchiveViewController::viewWillAppear(bool animated) {
    VARQBaseViewController::viewWillAppear(animated);
    // The flag is set only by the refresh notification, so returning to the screen reloads only
    // after another screen announced a change.
    if (needRefreshMySelf_) loadDocumentData();
}

void VARQArchiveViewController::viewWillDisappear(bool animated) {
    VARQBaseViewController::viewWillDisappear(animated);
    // Cleared on leaving, so a notification counts only while the screen is away, and a flag left
    // from an earlier visit does not reload again.
    needRefreshMySelf_ = false;
}

void VARQArchiveViewController::viewWillLayoutSubviews() {
    VARQBaseViewController::viewWillLayoutSubviews();
    const int width = ui::Screen::logicalSize().width();
    // Each hint is placed below the one above it (gaps of 15, 3 and 15) and only once that one
    // exists. The empty page can therefore be laid out before or after its views are built.
    if (emptyHintImageView_)
        emptyHintImageView_->setGeometry((width - kEmptyImageWidth) / 2, kEmptyImageTop, kEmptyImageWidth,
                                         kEmptyImageHeight);
    if (emptyHintLabel_ && emptyHintImageView_)
        emptyHintLabel_->setGeometry(0, emptyHintImageView_->geometry().bottom() + 1 + 15, width,
                                     emptyHintLabel_->sizeHint().height());
    if (emptyHintLabel2_ && emptyHintLabel_)
        emptyHintLabel2_->setGeometry(0, emptyHintLabel_->geometry().bottom() + 1 + 3, width,
                                      emptyHintLabel2_->sizeHint().height());
    if (cameraButton_ && emptyHintLabel2_)
        cameraButton_->setGeometry(15, emptyHintLabel2_->geometry().bottom() + 1 + 15, width - 30, kCameraButtonHeight);
    // The table always fills the whole view, whether or not it is hidden.
    if (archivesTableView_) archivesTableView_->setGeometry(0, 0, width, view()->height());
}

void VARQArchiveViewController::gotoPersonalCenter() { openPatientPersonalCenter(navigationController()); }

void VARQArchiveViewController::loadDocumentData() {
    const backend::ObjectPtr owner = VARQAPPContext::sharedAppContext().currentUserInformation();
    const auto query = RecordQueries::recordsOfOwner(owner);
    auto* client = backend::Client::defaultClient();
    // Nobody signed in: nothing is asked.
    if (!owner || !query || !client) {
        emptyPageDisplay();
        // The failure is still signalled, so listeners learn that no rows came.
        emit documentsLoaded(false);
        return;
    }
    // The spinner also runs for loads that do not come from a pull, such as the first load and the
    // reload in viewWillAppear.
    if (auto* pull = archivesTableView()->pullToRefreshView()) pull->startAnimating();
    QPointer<VARQArchiveViewController> self(this);
    AllRowsQuery::findAll(*query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        // The query may answer after the screen is gone, and then its rows are dropped.
        if (!self) return;
        if (auto* pull = self->archivesTableView()->pullToRefreshView()) pull->stopAnimating();
        if (error.isError()) {
            // The rows shown stay; nothing is said.
            self->archivesTableView()->reloadData();
            emit self->documentsLoaded(false);
            return;
        }
        // Both lists are cleared only once an answer came without error, so a failed reload keeps
        // the old rows.
        self->documents_.clear();
        self->recordArray_.clear();
        for (const backend::ObjectPtr& record : rows) {
            auto model = VARQTranslatorHelper::translate<VARQArchiveModel>(record->dictionary(),
                                                                           QString::fromUtf8(VARQArchiveModel::kClassName));
            // A record the model cannot read is no row; models and records stay paired.
            if (!model) continue;
            model->documentObject = record;
            self->documents_.append(model);
            self->recordArray_.append(record);
        }
        // The page is picked from the query's rows, not the models made from them.
        if (rows.isEmpty()) self->emptyPageDisplay();
        else self->nonEmptyPageDisplay();
        self->archivesTableView()->reloadData();
        emit self->documentsLoaded(true);
    });
}

// The navigation bar's add button and the empty page's camera button open the same sheet.
void VARQArchiveViewController::navigationRightButtonAction(QObject*) { cameraButtonAction(); }

void VARQArchiveViewController::cameraButtonAction() {
    // Without a signed-in user, the login screen is shown instead of the sheet.
    if (!VARQAPPContext::sharedAppContext().currentUserInformation()) {
        VARQAppNavigator::sharedInstance().presentLoginViewControllerWithCurrentNavigationController(
            navigationController());
        return;
    }
    auto* sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setButtonLook(ui::AlertButtonLook{});
    QPointer<VARQArchiveViewController> self(this);
    sheet->addAction(QString::fromUtf8(patients::kTakePhoto), ui::AlertAction::Style::Default, [self] {
        if (self) self->takePhoto();
    });
    sheet->addAction(QString::fromUtf8(patients::kPickFromAlbum), ui::AlertAction::Style::Default, [self] {
        if (self) self->pickFromAlbum();
    });
    // Cancel has no handler; it only closes the sheet.
    sheet->addAction(QString::fromUtf8(patients::kCancel), ui::AlertAction::Style::Cancel);
    sheet->show();
}

void VARQArchiveViewController::takePhoto() {
    using Picker = ui::ImagePickerController;
    const auto status = Picker::cameraAuthorizationStatus();
    // A missing camera, or access that is denied or restricted, gets an alert. Any other status,
    // including one not yet decided, goes on to the picker.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera) || status == Picker::AuthorizationStatus::Denied ||
        status == Picker::AuthorizationStatus::Restricted) {
        auto* alert = new ui::AlertController(QString::fromUtf8(patients::kCameraUnavailable), QString());
        alert->addAction(QString::fromUtf8(patients::kConfirm), ui::AlertAction::Style::Default);
        alert->show();
        return;
    }
    auto* picker = new Picker(Picker::SourceType::Camera);
    QPointer<VARQArchiveViewController> self(this);
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& picked) {
        if (self) self->openNewArchiveForm(picked.image);
    });
    picker->presentOver(view());
}

void VARQArchiveViewController::pickFromAlbum() {
    auto* picker = new ui::ImagePickerController(ui::ImagePickerController::SourceType::PhotoLibrary);
    QPointer<VARQArchiveViewController> self(this);
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& picked) {
        if (self) self->openNewArchiveForm(picked.image);
    });
    picker->presentOver(view());
}

void VARQArchiveViewController::openNewArchiveForm(const QImage& photo) {
    ui::NavigationController* stack = navigationController();
    // With no navigation stack or no image in the pick, nothing opens.
    if (!stack || photo.isNull()) return;
    auto* form = new VARQCreateNewArchiveViewController;
    form->setArchiveImage(photo);
    // The tab bar is hidden while the form is on top.
    form->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(form, true);
}

// Nothing is needed on dismissal. The spare card stays hidden until the next selection deletes it.
void VARQArchiveViewController::imageViewerWillDismissWithSelectedView(PagedImageViewer&, ui::ImageView*) {}

void VARQArchiveViewController::deleteCurrentArchiveWithIndexPath(ui::IndexPath indexPath) {
    // Only one request runs at a time, and a row outside the loaded records is ignored.
    if (isRequestRunning() || indexPath.row < 0 || indexPath.row >= recordArray_.size()) return;
    const backend::ObjectPtr record = recordArray_[indexPath.row];
    beginRequest();
    showHUD();
    QPointer<VARQArchiveViewController> self(this);
    // The record is captured, not the row number, so the answer can find it again.
    record->deleteInBackground([self, record](bool succeeded, const backend::Error&) {
        if (!self) return;
        self->endRequest();
        self->hideHUD();
        if (!succeeded) {
            // A failed deletion keeps the row and shows a short notice.
            self->showNotice(patients::kDeleteFailed);
            emit self->deletionFinished(false);
            return;
        }
        // A reload meanwhile may have moved the row: it is found by its record.
        const qsizetype row = self->recordArray_.indexOf(record);
        // If a reload already dropped the record, only the signal is sent.
        if (row >= 0) {
            self->documents_.removeAt(row);
            self->recordArray_.removeAt(row);
            self->archivesTableView()->deleteRowsAtIndexPaths({ui::IndexPath::forRow(int(row), 0)},
                                                              ui::TableView::RowAnimation::Fade);
        }
        emit self->deletionFinished(true);
    });
}

void VARQArchiveViewController::addNotification() {
    QPointer<VARQArchiveViewController> self(this);
    // The observer is tied to this screen, and the guarded pointer keeps a late notification from
    // reaching a deleted screen.
    ui::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromUtf8(patients::kRefreshArchiveNotification), nullptr, [self](const ui::Notification&) {
            if (self) self->refresh();
        });
}

// Only a flag is set, so a change while the screen is hidden costs one reload when it next
// appears.
void VARQArchiveViewController::refresh() { needRefreshMySelf_ = true; }

int VARQArchiveViewController::numberOfSectionsInTableView(ui::TableView&) { return 1; }

int VARQArchiveViewController::numberOfRowsInSection(ui::TableView&, int) { return int(documents_.size()); }

int VARQArchiveViewController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

int VARQArchiveViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // A row outside the models gets no height.
    if (indexPath.row < 0 || indexPath.row >= documents_.size()) return 0;
    // Rounded up, so a fractional card height is never cut short.
    return int(std::ceil(VARQArchiveTableViewCell::heightForRemark(documents_[indexPath.row]->descriptionRemark)));
}

VARQArchiveTableViewCell* VARQArchiveViewController::configuredCell(VARQArchiveTableViewCell* cell, int row) {
    // The caller must pass a row inside documents_. recordArray_ holds the same record at the same
    // index, which gives the creation time.
    const std::shared_ptr<VARQArchiveModel>& model = documents_[row];
    // The remark is set first because it measures and resizes the card.
    cell->setBeizhuContentString(model->descriptionRemark);
    cell->bingliLabel()->setText(model->type);
    cell->bingliLabel()->setAccessibleName(model->type);
    const QString time = VARQArchiveModel::transformerDate(recordArray_[row]->createdAt());
    cell->timeLabel()->setText(time);
    cell->timeLabel()->setAccessibleName(time);
    // The spoken name is the type and the time, or only the time when the record has no type.
    cell->setAccessibleName(model->type.isEmpty() ? time : model->type + QStringLiteral(", ") + time);
    return cell;
}

ui::TableViewCell* VARQArchiveViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQArchiveTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQArchiveTableViewCell::kReuseIdentifier)));
    if (!cell) cell = new VARQArchiveTableViewCell;
    configuredCell(cell, indexPath.row);
    // The placeholder shows until the photo arrives. A reused cell drops answers that belong to
    // its previous address.
    cell->loadPhoto(documents_[indexPath.row]->fileURL);
    return cell;
}

void VARQArchiveViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= documents_.size()) return;
    // A spare card lends its photo view to the viewer, so the row keeps its
    // thumbnail; it waits unseen on this screen until the viewer gives it back.
    if (viewerCell_) viewerCell_->deleteLater();
    viewerCell_ = configuredCell(new VARQArchiveTableViewCell, indexPath.row);
    viewerCell_->setParent(view());
    viewerCell_->hide();
    // The spare card is sized from its own measured height, so its photo view has the same
    // geometry as the row's.
    viewerCell_->resize(ui::Screen::logicalSize().width(), int(std::ceil(viewerCell_->autoCellHeight())));
    auto* shown = qobject_cast<VARQArchiveTableViewCell*>(table.cellForRowAtIndexPath(indexPath));
    // The full photo comes from the row on screen. If the row is off screen or its photo has not
    // arrived, the viewer starts with an empty image.
    const QImage full = shown ? shown->innerImage() : QImage();
    viewerCell_->setInnerImage(full);
    viewerCell_->archiveImageView()->setImage(full);
    auto* viewer = new PagedImageViewer;
    viewer->setDelegate(this);
    // The viewer keeps the row's index path, the same form that deleteCurrentArchiveWithIndexPath
    // takes.
    viewer->setIndexPath(indexPath);
    viewer->setOffersDeletion(true);
    viewer->showWithImageViews({viewerCell_->archiveImageView()}, viewerCell_->archiveImageView());
}

void VARQArchiveViewController::showNotice(const char* text) {
    HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(text), kNoticeSeconds);
}

// The camera button is shown only by emptyPageDisplay, so its visibility tells which page is up.
bool VARQArchiveViewController::isShowingEmptyPage() const { return cameraButton_ && !cameraButton_->isHidden(); }

void VARQArchiveViewController::emptyPageDisplay() {
    emptyHintImageView()->show();
    emptyHintLabel()->show();
    emptyHintLabel2()->show();
    cameraButton()->show();
    archivesTableView()->hide();
    // The hints may have been created just now, so they are laid out again at once.
    viewWillLayoutSubviews();
}

void VARQArchiveViewController::nonEmptyPageDisplay() {
    emptyHintImageView()->hide();
    emptyHintLabel()->hide();
    emptyHintLabel2()->hide();
    cameraButton()->hide();
    archivesTableView()->show();
}

ui::ImageView* VARQArchiveViewController::emptyHintImageView() {
    if (!emptyHintImageView_) {
        // Each empty-page view is made hidden and appears only through emptyPageDisplay.
        emptyHintImageView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(patients::kEmptyArchiveImage)), view());
        emptyHintImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
        emptyHintImageView_->setAccessibleName(QString::fromUtf8(patients::kEmptyArchiveLine1));
        emptyHintImageView_->hide();
    }
    return emptyHintImageView_;
}

QLabel* VARQArchiveViewController::emptyHintLabel() {
    if (!emptyHintLabel_) {
        const QString text = QString::fromUtf8(patients::kEmptyArchiveLine1);
        emptyHintLabel_ = new QLabel(text, view());
        QFont font = emptyHintLabel_->font();
        font.setPixelSize(kHintFont);
        emptyHintLabel_->setFont(font);
        emptyHintLabel_->setAlignment(Qt::AlignCenter);
        QPalette pal = emptyHintLabel_->palette();
        pal.setColor(QPalette::WindowText, palette::kHintGrey);
        emptyHintLabel_->setPalette(pal);
        emptyHintLabel_->setAccessibleName(text);
        emptyHintLabel_->hide();
    }
    return emptyHintLabel_;
}

QLabel* VARQArchiveViewController::emptyHintLabel2() {
    if (!emptyHintLabel2_) {
        const QString text = QString::fromUtf8(patients::kEmptyArchiveLine2);
        emptyHintLabel2_ = new QLabel(text, view());
        // The second line copies the first line's font and colour, creating the first line if it
        // does not exist yet.
        emptyHintLabel2_->setFont(emptyHintLabel()->font());
        emptyHintLabel2_->setAlignment(Qt::AlignCenter);
        emptyHintLabel2_->setPalette(emptyHintLabel()->palette());
        emptyHintLabel2_->setAccessibleName(text);
        emptyHintLabel2_->hide();
    }
    return emptyHintLabel2_;
}

ui::Button* VARQArchiveViewController::cameraButton() {
    if (!cameraButton_) {
        const QString title = QString::fromUtf8(patients::kCameraUpload);
        cameraButton_ = new ui::Button(ui::Button::Type::System, view());
        cameraButton_->setTitle(title);
        cameraButton_->setTitleColor(Qt::white);
        cameraButton_->setBackgroundColor(palette::kBrandBlue);
        cameraButton_->setCornerRadius(kCameraButtonRadius);
        QFont font = cameraButton_->font();
        font.setPixelSize(kCameraButtonFont);
        cameraButton_->setFont(font);
        cameraButton_->setAccessibleName(title);
        cameraButton_->hide();
        // The click runs the same action as the navigation button, including the login check.
        connect(cameraButton_, &ui::Button::clicked, this, &VARQArchiveViewController::cameraButtonAction);
    }
    return cameraButton_;
}

ui::TableView* VARQArchiveViewController::archivesTableView() {
    if (!archivesTableView_) {
        archivesTableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
        archivesTableView_->setDataSource(this);
        archivesTableView_->setDelegate(this);
        archivesTableView_->setBackgroundColor(palette::kFormGrey);
        archivesTableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
        archivesTableView_->setShowsVerticalScrollIndicator(false);
        archivesTableView_->setAccessibleName(QString::fromUtf8(patients::kOwnArchiveTitle));
        // An initial frame so the table is usable at once; viewWillLayoutSubviews keeps it sized
        // to the view afterwards.
        archivesTableView_->setGeometry(0, 0, ui::Screen::logicalSize().width(), view()->height());
        archivesTableView_->show();
    }
    return archivesTableView_;
}

}  // namespace mirvale
