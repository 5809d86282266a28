#include "chat/RDoctorSelectController.h"

#include "backend/Client.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "chat/ConsultTexts.h"
#include "chat/RDoctorDetailController.h"
#include "chat/RDoctorSelectCell.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/TableScreen.h"
#include "ui/Image.h"
#include "ui/InfiniteScrollingView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

RDoctorSelectController::RDoctorSelectController(QObject* parent) : VARQBaseViewController(parent) {}

RDoctorSelectController::~RDoctorSelectController() = default;

void RDoctorSelectController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    tableView()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(consulttexts::kConsultTitle));
    dataArray_.clear();
    loadData();
}

ui::TableView* RDoctorSelectController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setEstimatedRowHeight(120);
    table->setSectionHeaderHeight(0);
    table->setTableFooterView(std::make_unique<QWidget>());
    QPointer<RDoctorSelectController> self(this);
    table->addInfiniteScrolling([self] {
        if (self) self->loadData();
    });
    tableView_ = table;
    return table;
}

void RDoctorSelectController::loadData() {
    // One page at a time: a scroll to the end while a page loads asks nothing more.
    if (isRequestRunning()) return;
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    backend::Query departments(QString::fromUtf8(keys::department::kClass));
    departments.whereKeyEqualTo(QString::fromUtf8(keys::department::kName), backend::Value(departmentName_));
    backend::Query query(QString::fromUtf8(keys::doctor::kClass));
    query.includeKey(QString::fromUtf8(keys::doctor::kInHospital))
        .setLimit(consulttexts::kDoctorPageSize)
        .setSkip(int(dataArray_.size()))
        .whereKeyMatchesQuery(QString::fromUtf8(keys::doctor::kInDepartment), departments);
    beginRequest();
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RDoctorSelectController> self(this);
    client->findObjects(query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        HudHelper::getInstance().hideHudInView(self->view());
        ui::TableView* table = self->tableView();
        if (auto* more = table->infiniteScrollingView()) more->stopAnimating();
        // A failed or empty page changes nothing, so the next scroll to the end tries again.
        if (!error.isError() && !rows.isEmpty()) {
            self->dataArray_.append(rows);
            table->reloadData();
            if (rows.size() < consulttexts::kDoctorPageSize) table->setShowsInfiniteScrolling(false);
        }
        emit self->pageLoaded(!error.isError(), int(rows.size()));
    });
}

QString RDoctorSelectController::describeOf(const backend::ObjectPtr& doctor) {
    const backend::Value value = doctor->objectForKey(QString::fromUtf8(keys::doctor::kDescription));
    return value.isNull() || value.isUndefined() ? QString::fromUtf8(consulttexts::kNoIntroduction) : value.toString();
}

int RDoctorSelectController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

int RDoctorSelectController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.row >= dataArray_.size()) return 0;
    return RDoctorSelectCell::rowHeight(describeOf(dataArray_[indexPath.row]), ui::Screen::logicalSize().width());
}

ui::TableViewCell* RDoctorSelectController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<RDoctorSelectCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kDoctorCellIdentifier)));
    if (!cell) cell = new RDoctorSelectCell;
    const backend::ObjectPtr& doctor = dataArray_[indexPath.row];
    const QImage placeholder = ui::Image::named(QString::fromUtf8(consulttexts::kDoctorPlaceholder));
    const backend::FilePtr avatar = doctor->objectForKey(QString::fromUtf8(keys::doctor::kAvatar)).toFile();
    if (avatar) cell->portraitImageView()->setImageWithURL(QUrl(avatar->url()), placeholder);
    else cell->portraitImageView()->setImageWithURL(QUrl(), placeholder);
    const backend::ObjectPtr hospital = doctor->objectForKey(QString::fromUtf8(keys::doctor::kInHospital)).toObject();
    const QString texts[] = {
        doctor->objectForKey(QString::fromUtf8(keys::doctor::kName)).toString(),
        departmentName_,
        doctor->objectForKey(QString::fromUtf8(keys::doctor::kLevel)).toString(),
        hospital ? hospital->objectForKey(QString::fromUtf8(keys::hospital::kName)).toString() : QString(),
        describeOf(doctor),
    };
    ui::Label* labels[] = {cell->nameLabel(), cell->departmentLabel(), cell->positionLabel(), cell->locationLabel(),
                           cell->describeLabel()};
    for (int i = 0; i < 5; ++i) {
        labels[i]->setText(texts[i]);
        labels[i]->setAccessibleName(texts[i]);
    }
    cell->portraitImageView()->setAccessibleName(texts[0]);
    cell->setAccessibleName(texts[0]);
    return cell;
}

void RDoctorSelectController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // The doctor's page shows sample content: no record is handed over.
    if (auto* stack = navigationController()) stack->pushViewController(new RDoctorDetailController, true);
}

}  // namespace mirvale
