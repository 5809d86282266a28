#include "patientside/VARQLocationViewController.h"

#include "backend/Object.h"
#include "backend/Query.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQLocationCollectionViewCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQLocationViewController::VARQLocationViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQLocationViewController::~VARQLocationViewController() = default;

void VARQLocationViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    locations_.clear();
    initNavigationBar();
    initCollectionView();
    getLocationData();
}

void VARQLocationViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kLocationTitle));
    addLeftBarButtonItem();
}

void VARQLocationViewController::initCollectionView() {
    const QSize screen = ui::Screen::logicalSize();
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = kLineSpacing;
    layout.minimumInteritemSpacing = kItemSpacing;
    auto* grid = new ui::CollectionView(layout, view());
    grid->setGeometry(0, 0, screen.width(), screen.height() - ui::NavigationBar::kHeight);
    grid->setBackgroundColor(Qt::white);
    grid->setPagingEnabled(true);
    grid->setDataSource(this);
    grid->setDelegate(this);
    grid->show();
    collectioView_ = grid;
}

void VARQLocationViewController::getLocationData() {
    QPointer<VARQLocationViewController> self(this);
    AllRowsQuery::findAll(
        backend::Query(QString::fromUtf8(keys::agency::kClass)),
        [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
            if (!self) return;
            if (!error.isError()) {
                for (const backend::ObjectPtr& row : rows) {
                    auto model = VARQTranslatorHelper::translate<VARQLocationModel>(
                        row->dictionary(), QStringLiteral("VARQLocationModel"));
                    if (model) self->locations_.append(model);
                }
            }
            if (self->collectioView_) self->collectioView_->reloadData();
            emit self->locationsLoaded(!error.isError());
        });
}

int VARQLocationViewController::numberOfItemsInSection(ui::CollectionView&, int) { return int(locations_.size()); }

ui::CollectionViewCell* VARQLocationViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                          ui::IndexPath path) {
    auto* cell = static_cast<VARQLocationCollectionViewCell*>(
        view.dequeueReusableCell(QString::fromUtf8(patientside::kLocationCellId)));
    if (!cell) cell = new VARQLocationCollectionViewCell;
    if (path.item() < locations_.size()) cell->setTitle(locations_[path.item()]->area);
    return cell;
}

QSize VARQLocationViewController::sizeForItemAtIndexPath(ui::CollectionView&, ui::IndexPath) {
    const int w = ui::Screen::logicalSize().width();
    return QSize((w - 30) / 2, int((w - 30) * kHeightRatio));
}

std::optional<QMargins> VARQLocationViewController::insetForSectionAtIndex(ui::CollectionView&, int) {
    return QMargins(10, 5, 10, 5);
}

bool VARQLocationViewController::shouldSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath) { return true; }

void VARQLocationViewController::didSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath path) {
    ui::NavigationController* stack = navigationController();
    // A second tap while the picker slides away chooses nothing more.
    if (path.item() >= locations_.size() || (stack && stack->topViewController() != this)) return;
    if (location_) location_(locations_[path.item()]);
    if (stack) stack->popViewController(true);
}

}  // namespace mirvale
