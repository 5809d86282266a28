/*
 * Lists the patients of the signed-in doctor's group a page at a time and opens the archive of a
 * tapped patient's own family member. loadData asks the backend client for the first page,
 * replaces dataArray_ and hands the answer to pages_, whose hasMore turns the table's infinite
 * scrolling on or off. loadNextPage asks pages_ for the following page and appends it, but only
 * while no request of the controller's own is running and no page is already out. A tap fetches
 * every family row of the patient, picks the member marked as the patient, and pushes that
 * member's archive. Each callback holds a QPointer, and the first-page and family callbacks return
 * at once once the controller is gone.
 */
#include "patients/RArchiveAddController.h"

#include <QPointer>

#include "backend/Client.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "patients/RHotChatGroupCell.h"
#include "patients/RPatientListController.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/ScreenFactories.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/InfiniteScrollingView.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

RArchiveAddController::RArchiveAddController(QObject* parent) : VARQBaseViewController(parent) {
    setTitle(QString::fromUtf8(patients::kGroupPatientsTitle));
}

RArchiveAddController::~RArchiveAddController() = default;

void RArchiveAddController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kGroupPatientsTitle));
    addLeftBarButtonItem();
    loadData();
}

void RArchiveAddController::loadData() {
    // A reload asked for while a request is out is dropped, not queued, so the answer already
    // coming decides the list.
    if (isRequestRunning()) return;
    // The first page starts at offset 0 and holds at most kPageSize (50) patients.
    const auto query = RecordQueries::patientsOfGroupPage(VARQAPPContext::sharedAppContext().currentUserInformation(),
                                                          0, kPageSize);
    auto* client = backend::Client::defaultClient();
    // A doctor without a group asks nothing and never gets a list.
    if (!query || !client) {
        emit patientsLoaded(false);
        return;
    }
    pages_.beginLoad();
    beginRequest();
    // The backend may answer after the screen is gone; the guarded pointer then reads null and the
    // callback does nothing.
    QPointer<RArchiveAddController> self(this);
    client->findListElements(*query, [self](const backend::ListPart& part, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        // Clears any progress overlay left on the view before the list changes.
        HudHelper::getInstance().hideHudInView(self->view());
        self->stopMoreIndicator();
        // A failed answer (no group to read) leaves the list as it was, unmentioned.
        if (error.isError()) {
            emit self->patientsLoaded(false);
            return;
        }
        // Replaces rather than appends, so a reload starts the list over from the group's first
        // patients.
        self->dataArray_ = part.objects;
        self->pages_.takeFirst(part);
        // The bottom spinner stays available only while pages_ reports more patients beyond the
        // loaded ones.
        self->tableView()->setShowsInfiniteScrolling(self->pages_.hasMore());
        self->tableView()->reloadData();
        emit self->patientsLoaded(true);
    });
}

void RArchiveAddController::loadNextPage() {
    if (pages_.pageRunning()) return;
    // While a load or a patient's family is asked for, the next scroll near
    // the end asks again.
    QPointer<RArchiveAddController> self(this);
    // The && short-circuits: with a load or family request running, askNext is never called and
    // asked stays false.
    const bool asked = !isRequestRunning() &&
                       pages_.askNext(this, [self](const backend::ListPart& part, const backend::Error& error) {
                           self->stopMoreIndicator();
                           // A failed page changes nothing, so the next scroll near the end tries again.
                           if (error.isError()) {
                               emit self->pageLoaded(false, 0);
                               return;
                           }
                           // The new page goes after the rows already loaded, keeping the group's
                           // order.
                           self->dataArray_.append(part.objects);
                           self->tableView()->setShowsInfiniteScrolling(self->pages_.hasMore());
                           self->tableView()->reloadData();
                           // For a group of 120 with pages of 50, the third page would report 20
                           // rows here.
                           emit self->pageLoaded(true, int(part.objects.size()));
                       });
    // The infinite-scrolling handler may already have started the spinner; with no page asked,
    // nothing would stop it otherwise.
    if (!asked) stopMoreIndicator();
}

// With 70-pixel rows this triggers when the end is within 700 pixels, ten rows away.
void RArchiveAddController::scrollViewDidScroll(ui::TableView& table) {
    // Nearing the end of the loaded patients asks for the next page early,
    // so a steady scroll rarely reaches the end before it.
    if (table.contentEndsWithin(kNextPageDistance)) loadNextPage();
}

void RArchiveAddController::stopMoreIndicator() {
    // Reads tableView_ directly, not tableView(), so stopping a spinner never builds a table.
    if (tableView_ && tableView_->infiniteScrollingView()) tableView_->infiniteScrollingView()->stopAnimating();
}

// The first member whose relationship equals the self value wins; null entries are skipped, and an
// empty family gives null.
backend::ObjectPtr RArchiveAddController::ownMemberOf(const QList<backend::ObjectPtr>& family) {
    const QString self = QString::fromUtf8(patients::kSelfRelationship);
    for (const backend::ObjectPtr& member : family)
        if (member && member->objectForKey(QString::fromUtf8(keys::member::kPatientRelationship)).toString() == self)
            return member;
    return nullptr;
}

void RArchiveAddController::openArchiveOfPatient(int row) {
    // A row index from a stale tap or a list replaced by a reload is ignored rather than read out
    // of range.
    if (isRequestRunning() || row < 0 || row >= dataArray_.size()) return;
    const backend::ObjectPtr patient = dataArray_[row];
    // The archive is a member's: without the patient's user there is no
    // family to ask for, and an archive without a member is never opened.
    const auto query = RecordQueries::familyOfPatient(patient);
    auto* client = backend::Client::defaultClient();
    if (!query || !client) {
        showNotice(patients::kNoOwnArchive);
        emit archiveOpenFinished(false);
        return;
    }
    beginRequest();
    showHUD();
    QPointer<RArchiveAddController> self(this);
    // findAll collects every family row, not a single page, so the self member is found however
    // large the family is; patient is captured for the archive that is pushed.
    AllRowsQuery::findAll(*query, [self, patient](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        self->hideHUD();
        if (error.isError()) {
            self->showNotice(patients::kLoadFailed);
            emit self->archiveOpenFinished(false);
            return;
        }
        const backend::ObjectPtr member = ownMemberOf(rows);
        if (!member) {
            self->showNotice(patients::kNoOwnArchive);
            emit self->archiveOpenFinished(false);
            return;
        }
        // The archive opens on this controller's navigation stack with both the tapped patient and
        // the found member.
        openMemberArchive(self->navigationController(), patient, member);
        emit self->archiveOpenFinished(true);
    });
}

void RArchiveAddController::showNotice(const char* text) {
    // The notice disappears by itself after kNoticeSeconds (one second).
    HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(text), kNoticeSeconds);
}

// Built once; tableView_ is a QPointer, so if the table is destroyed it reads null and a new one
// is built on the next call.
ui::TableView* RArchiveAddController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setSectionHeaderHeight(0);
    // An empty footer widget leaves the area below the last patient blank.
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setAccessibleName(QString::fromUtf8(patients::kGroupPatientsTitle));
    QPointer<RArchiveAddController> self(this);
    // Reaching the end before the next page came shows a spinner there.
    table->addInfiniteScrolling([self] {
        if (self) self->loadNextPage();
    });
    // Kept off until the first answered page tells whether more patients exist.
    table->setShowsInfiniteScrolling(false);
    table->show();
    tableView_ = table;
    return table;
}

// Every section reports the whole loaded list; the table has no grouping.
int RArchiveAddController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

int RArchiveAddController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

int RArchiveAddController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

ui::TableViewCell* RArchiveAddController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    // A recycled cell of another type casts to null and a fresh cell is made instead.
    auto* cell = qobject_cast<RHotChatGroupCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RHotChatGroupCell::kReuseIdentifier)));
    if (!cell) cell = new RHotChatGroupCell;
    const backend::ObjectPtr& patient = dataArray_[indexPath.row];
    const backend::FilePtr image = patient->objectForKey(QString::fromUtf8(keys::patient::kHeadImage)).toFile();
    const QString name = patient->objectForKey(QString::fromUtf8(keys::patient::kName)).toString();
    // A patient without a head image gets an empty URL, so no earlier image is requested for the
    // cell.
    cell->portraitImageView()->setImageWithURL(image ? QUrl(image->url()) : QUrl());
    cell->portraitImageView()->setAccessibleName(name);
    cell->titleLabel()->setText(name);
    cell->titleLabel()->setAccessibleName(name);
    // The description is worked out against today's date each time the cell is filled.
    const QString description = RPatientListController::descriptionOfPatient(patient, QDate::currentDate());
    cell->descriptionLabel()->setText(description);
    cell->descriptionLabel()->setAccessibleName(description);
    cell->setAccessibleName(name);
    return cell;
}

void RArchiveAddController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    openArchiveOfPatient(indexPath.row);
}

}  // namespace mirvale
