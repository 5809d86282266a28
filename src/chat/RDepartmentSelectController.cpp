/*
 * Shows the department choice screen: a three-column grid of fixed-size cells, one per built-in
 * department, under a centred hint header. The controller serves as the grid's own data source and
 * delegate, and tapping a cell pushes a doctor-choice screen for that department. viewDidLoad
 * fills the two parallel lists before the grid is first built and shown, so the counts the grid
 * asks for match the names. Insets and spacing come from the screen's logical width.
 */
#include "chat/RDepartmentSelectController.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "chat/RDepartmentSelectCell.h"
#include "chat/RDoctorSelectController.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

RDepartmentSelectController::RDepartmentSelectController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

RDepartmentSelectController::~RDepartmentSelectController() = default;

void RDepartmentSelectController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    loadData();
    collectionView()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(consulttexts::kConsultTitle));
}

void RDepartmentSelectController::loadData() {
    // The names match the service's general departments; each icon is named after its department.
    static const char* const names[] = {"妇科", "儿科", "皮肤性病科", "内科", "男科", "产科", "外科", "中医科",
                                        "骨伤科", "精神心理科", "口腔颌面科", "眼科", "耳鼻咽喉科", "肿瘤及防治科",
                                        "整形美容科"};
    // Clearing first stops a second load from doubling the lists. Entry i of the titles always
    // pairs with entry i of the pictures.
    titleAry_.clear();
    pictureAry_.clear();
    for (const char* name : names) {
        titleAry_ << QString::fromUtf8(name);
        pictureAry_ << QString::fromUtf8(name) + QStringLiteral(".png");
    }
}

int RDepartmentSelectController::sideInset(int screenWidth) {
    // This takes the screen width less a fixed 240 and 40, halves it and rounds up: a 375-wide
    // screen gives ceil(95 / 2) = 48.
    return int(std::ceil((screenWidth - 240 - 40) / 2.0));
}

ui::CollectionView* RDepartmentSelectController::collectionView() {
    // The grid is built once; every later call returns the same one.
    if (collectionView_) return collectionView_;
    const QSize screen = ui::Screen::logicalSize();
    ui::CollectionViewFlowLayout layout;
    layout.headerReferenceSize = QSize(screen.width(), kHeaderHeight);
    layout.minimumLineSpacing = kLineSpacing;
    // Three columns fill the room between the insets.
    layout.minimumInteritemSpacing = (screen.width() - 2 * sideInset(screen.width()) - 3 * kItemWidth) / 2;
    auto* grid = new ui::CollectionView(layout, view());
    // The grid's height leaves out the navigation bar.
    grid->setGeometry(0, 0, screen.width(), screen.height() - ui::NavigationBar::kHeight);
    grid->setBackgroundColor(Qt::white);
    grid->setDataSource(this);
    grid->setDelegate(this);
    collectionView_ = grid;
    return grid;
}

// This counts the titles whatever section is asked for.
int RDepartmentSelectController::numberOfItemsInSection(ui::CollectionView&, int) { return int(titleAry_.size()); }

ui::CollectionViewCell* RDepartmentSelectController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                             ui::IndexPath path) {
    // A reused cell is taken when the grid has one under the identifier; otherwise a new cell is
    // made. Every shown field is set below, so nothing from the cell's last row remains.
    auto* cell = qobject_cast<RDepartmentSelectCell*>(
        view.dequeueReusableCell(QString::fromUtf8(consulttexts::kDepartmentCellIdentifier)));
    if (!cell) cell = new RDepartmentSelectCell;
    cell->setBackgroundColor(Qt::white);
    // value() gives an empty string for an out-of-range row, so such a row shows a blank title.
    const QString title = titleAry_.value(path.row);
    cell->imageView()->setImage(ui::Image::named(pictureAry_.value(path.row)));
    cell->titleLabel()->setText(title);
    cell->titleLabel()->setAccessibleName(title);
    cell->setAccessibleName(title);
    return cell;
}

// Each call builds a fresh header, and ownership passes to the caller through the unique_ptr.
std::unique_ptr<QWidget> RDepartmentSelectController::viewForSectionHeader(ui::CollectionView&, int) {
    auto header = std::make_unique<QWidget>();
    header->resize(ui::Screen::logicalSize().width(), kHeaderHeight);
    auto* label = new ui::Label(QString::fromUtf8(consulttexts::kChooseDepartmentFindDoctor), header.get());
    label->setGeometry(header->rect());
    label->setFontSize(14);
    label->setTextColor(palette::kHintGrey);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(label->text());
    return header;
}

QSize RDepartmentSelectController::sizeForItemAtIndexPath(ui::CollectionView&, ui::IndexPath) {
    return {kItemWidth, kItemHeight};
}

std::optional<QMargins> RDepartmentSelectController::insetForSectionAtIndex(ui::CollectionView&, int) {
    // This uses the same side inset as the spacing worked out when the grid was built, and no top
    // inset.
    const int side = sideInset(ui::Screen::logicalSize().width());
    return QMargins(side, 0, side, kBottomInset);
}

QSize RDepartmentSelectController::referenceSizeForHeaderInSection(ui::CollectionView&, int) {
    // This matches the header size set on the layout when the grid was built.
    return {ui::Screen::logicalSize().width(), kHeaderHeight};
}

void RDepartmentSelectController::didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) {
    // Deselecting first clears the highlight even when nothing is pushed.
    view.deselectItemAtIndexPath(path, true);
    // Out-of-range rows, and taps while the screen is on no stack, push nothing.
    if (path.row < 0 || path.row >= titleAry_.size() || !navigationController()) return;
    auto* doctors = new RDoctorSelectController;
    doctors->setDepartmentName(titleAry_[path.row]);
    // The new screen goes to the stack, and this controller keeps no pointer to it.
    navigationController()->pushViewController(doctors, true);
}

}  // namespace mirvale
