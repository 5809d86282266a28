/*
 * Shows one order's detail. viewDidLoad sets the row titles and then starts getOrderData, which
 * picks a query by subscribeType_, runs it asynchronously under a HUD, translates the last row
 * returned into a VARQOrderModel and builds the table and its header through initTableView.
 * applyStatusSteps then sets the header's step marks from the badge and the order's status. The
 * cells and the row heights both read their values through valueAt, so the data source and the
 * measuring agree.
 */
#include "patientside/VARQSubscribeDetailViewController.h"

#include "backend/Client.h"
#include "backend/Object.h"
#include "patientside/PatientSideMetrics.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQSubscribeDetailViewCell.h"
#include "patientside/VARQSubscribeDetailViewHeadView.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQSubscribeDetailViewController::VARQSubscribeDetailViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQSubscribeDetailViewController::~VARQSubscribeDetailViewController() = default;

void VARQSubscribeDetailViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // The row order here must match the switch cases in valueAt: section 0 is time, doctor and
    // hospital, and section 1 is patient, contact and ID number.
    leftTitleArr_ = {{QString::fromUtf8(patientside::kVisitTime), QString::fromUtf8(patientside::kVisitDoctor),
                      QString::fromUtf8(patientside::kVisitHospital)},
                     {QString::fromUtf8(patientside::kVisitPatient), QString::fromUtf8(patientside::kVisitContact),
                      QString::fromUtf8(patientside::kVisitIdNumber)}};
    initNavigationBar();
    // The titles are set first because the table built from the reply reads them.
    getOrderData();
}

void VARQSubscribeDetailViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kDetailTitle));
    addLeftBarButtonItem();
}

void VARQSubscribeDetailViewController::getOrderData() {
    // There are three cases: ByOwner asks for the owner's orders; otherwise an orderId_ of 0 with
    // a non-empty orderRecordId_ looks up that record, and anything else looks up by number.
    const backend::ObjectPtr owner = VARQAPPContext::sharedAppContext().currentUserInformation();
    // Only the signed-in user's own orders are ever looked up, and never by
    // an empty number: either would show someone else's order.
    const auto query = subscribeType_ == ByOwner ? RecordQueries::ordersOfOwnerForDetail(owner)
                       : orderId_ == 0 && !orderRecordId_.isEmpty()
                           ? RecordQueries::orderOfOwnerWithRecordId(owner, orderRecordId_)
                           : RecordQueries::orderOfOwnerWithNumber(owner, orderId_);
    auto* client = backend::Client::defaultClient();
    // Without a query or a client the table is still built with no model, so every value shows
    // empty.
    if (!query || !client) {
        initTableView(nullptr);
        emit orderLoaded(false);
        return;
    }
    showHUD();
    // The reply may come after the controller is gone; the guarded pointer turns the callback into
    // a no-op then.
    QPointer<VARQSubscribeDetailViewController> self(this);
    client->findObjects(*query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        self->hideHUD();
        // On error the HUD goes but no table is built.
        if (error.isError()) {
            emit self->orderLoaded(false);
            return;
        }
        std::shared_ptr<VARQOrderModel> model;
        // If several rows come back, only the last is used. An empty list or a null last row
        // leaves the model null and the values empty.
        if (!rows.isEmpty() && rows.last())
            model = VARQTranslatorHelper::translate<VARQOrderModel>(rows.last()->dictionary(),
                                                                    QStringLiteral("VARQOrderModel"));
        self->initTableView(model);
        emit self->orderLoaded(true);
    });
}

void VARQSubscribeDetailViewController::initTableView(const std::shared_ptr<VARQOrderModel>& model) {
    model_ = model;
    const QSize screen = ui::Screen::logicalSize();
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setEstimatedRowHeight(PatientSideMetrics::scaled(50));
    // The header is created here and then owned by the table; headView_ keeps a guarded pointer so
    // applyStatusSteps and the accessor can reach it.
    auto head = std::make_unique<VARQSubscribeDetailViewHeadView>();
    head->resize(screen.width(), VARQSubscribeDetailViewHeadView::kHeight);
    headView_ = head.get();
    // With no model the header shows order number 0.
    const qint64 number = model_ ? model_->orderId : 0;
    headView_->orderNumber()->setText(QString::fromUtf8(patientside::kOrderNumberFormat).arg(number));
    headView_->orderNumber()->setAccessibleName(headView_->orderNumber()->text());
    // Opened right after booking, the order is pending whatever it says.
    headView_->setStatusText(subscribeType_ == ByOwner ? QString::fromUtf8(keys::order::kStatusPending)
                                                       : (model_ ? model_->status : QString()));
    // This must follow setStatusText, because the first test in applyStatusSteps reads the badge's
    // text.
    applyStatusSteps();
    table->setTableHeaderView(std::move(head));
    table->setTableFooterView(std::make_unique<QWidget>());
    table->show();
    tableView_ = table;
}

// Chooses one of four patterns: pending gives only the first mark done; booked gives two marks and
// the first line; visited gives all three marks and both lines; failed leaves every step open,
// hides the middle step and its caption, relabels the last caption and greys the badge. Any other
// status leaves the marks as the header made them.
void VARQSubscribeDetailViewController::applyStatusSteps() {
    // This relies on initTableView having set headView_ first.
    VARQSubscribeDetailViewHeadView* head = headView_;
    const QString status = model_ ? model_->status : QString();
    const QImage done = ui::Image::named(QString::fromUtf8(patientside::kStepDoneMark));
    const QImage open = ui::Image::named(QString::fromUtf8(patientside::kStepOpenMark));
    const QImage doneLine = ui::Image::named(QString::fromUtf8(patientside::kLineDone));
    const QImage openLine = ui::Image::named(QString::fromUtf8(patientside::kLineOpen));
    // Each view is also named after the picture it shows.
    const auto set = [](ui::ImageView* view, bool isDone, const QImage& doneImage, const QImage& openImage,
                        const char* doneName, const char* openName) {
        view->setImage(isDone ? doneImage : openImage);
        view->setObjectName(QString::fromUtf8(isDone ? doneName : openName));
    };
    const auto steps = [&](bool first, bool second, bool third, bool line1, bool line2) {
        using namespace patientside;
        set(head->commitImg(), first, done, open, kStepDoneMark, kStepOpenMark);
        set(head->successImg(), second, done, open, kStepDoneMark, kStepOpenMark);
        set(head->completeImg(), third, done, open, kStepDoneMark, kStepOpenMark);
        set(head->line_1(), line1, doneLine, openLine, kLineDone, kLineOpen);
        set(head->line_2(), line2, doneLine, openLine, kLineDone, kLineOpen);
        // Each mark's accessible name is one of two fixed strings, chosen by whether that step is
        // done.
        head->commitImg()->setAccessibleName((first ? QStringLiteral("已完成") : QStringLiteral("未完成")));
        head->successImg()->setAccessibleName((second ? QStringLiteral("已完成") : QStringLiteral("未完成")));
        head->completeImg()->setAccessibleName((third ? QStringLiteral("已完成") : QStringLiteral("未完成")));
    };
    // The first test reads the badge, the others the order itself.
    if (head->status()->text() == QString::fromUtf8(keys::order::kStatusPending)) {
        steps(true, false, false, false, false);
    } else if (status == QString::fromUtf8(keys::order::kStatusBooked)) {
        steps(true, true, false, true, false);
    } else if (status == QString::fromUtf8(keys::order::kStatusVisited)) {
        steps(true, true, true, true, true);
    } else if (status == QString::fromUtf8(keys::order::kStatusFailed)) {
        steps(false, false, false, false, false);
        head->successImg()->hide();
        head->successSubscribe()->hide();
        head->complete()->setText(QString::fromUtf8(patientside::kStepFailed));
        head->complete()->setAccessibleName(QString::fromUtf8(patientside::kStepFailed));
        head->status()->setFillColor(QColor(Qt::lightGray));
    }
}

// A null model, or a null person in section 1, gives empty strings. A row past 2 falls to the
// default, so (0, 5) reads the hospital and (1, 2) reads the ID number.
QString VARQSubscribeDetailViewController::valueAt(int section, int row) const {
    if (!model_) return {};
    if (section == 0) {
        switch (row) {
            case 0: return model_->expectedTime;
            case 1: return model_->expectedDoctor;
            default: return model_->hospital;
        }
    }
    const auto& person = model_->userInformationModel;
    if (!person) return {};
    switch (row) {
        case 0: return person->patientName;
        case 1: return person->patientPhoneNumber;
        default: return person->patientIDNumber;
    }
}

// Two sections once viewDidLoad has run, and zero before it.
int VARQSubscribeDetailViewController::numberOfSectionsInTableView(ui::TableView&) { return int(leftTitleArr_.size()); }

int VARQSubscribeDetailViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // An out-of-range section reads as an empty list, so it has zero rows.
    return int(leftTitleArr_.value(section).size());
}

ui::TableViewCell* VARQSubscribeDetailViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // The cast yields null when no cell is free or the cell found is of another class, and a new
    // cell is made in that case.
    auto* cell = qobject_cast<VARQSubscribeDetailViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(VARQSubscribeDetailViewCell::kReuseIdentifier)));
    if (!cell) cell = new VARQSubscribeDetailViewCell;
    const QString title = leftTitleArr_.value(indexPath.section).value(indexPath.row);
    const QString value = valueAt(indexPath.section, indexPath.row);
    cell->leftTitle()->setText(title);
    cell->leftTitle()->setAccessibleName(title);
    cell->rightTitle()->setText(value);
    cell->rightTitle()->setAccessibleName(value);
    cell->setAccessibleName(title + QLatin1Char(' ') + value);
    return cell;
}

int VARQSubscribeDetailViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Measured on a cell filled as for display.
    VARQSubscribeDetailViewCell cell;
    cell.leftTitle()->setText(leftTitleArr_.value(indexPath.section).value(indexPath.row));
    cell.rightTitle()->setText(valueAt(indexPath.section, indexPath.row));
    return cell.fittingHeight();
}

int VARQSubscribeDetailViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // No gap above the first section and 15 px above the second.
    return section == 0 ? 0 : kSecondSectionGap;
}

void VARQSubscribeDetailViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // Rows have no action, so a tap only flashes the selection away.
    table.deselectRowAtIndexPath(indexPath, true);
}

}  // namespace mirvale
