/*
 * Shows the signed-in doctor's chat-group patients as sections: each header is a patient, and a
 * tap on it loads that patient's family members as rows or folds them away again. Patients arrive
 * in pages through pages_: loadData replaces the list with the first page, and loadNextPage
 * appends one when the table scrolls near its end. A new-document flag on records drives the red
 * dots and the tab badge. Only loaded pages can be seen, so askFlaggedPastLoaded asks the server
 * for a flagged patient past the loaded end, and updateBadge combines both answers. Opening a
 * flagged member clears its flag, and also the patient's once none of its loaded members is
 * flagged.
 */
#include "patients/RPatientListController.h"

#include <QDateTime>
#include <QPointer>

#include "backend/Client.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "patients/PatientsTexts.h"
#include "patients/RHotChatGroupCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/Logging.h"
#include "shell/PullAnimationView.h"
#include "shell/ScreenFactories.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/InfiniteScrollingView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

namespace mirvale {

// A tap on a patient's header opens or closes the patient. The header takes
// no presses itself, so a drag that starts on it still scrolls the list.
class RPatientListController::PatientTable : public ui::TableView {
public:
    PatientTable(RPatientListController* owner, QWidget* parent)
        : ui::TableView(Style::Grouped, parent), owner_(owner) {}

protected:
    void tapAt(QPoint viewportPos) override {
        // Adds the scroll offset so the point and the header rects are in the same content
        // coordinates.
        const QPoint point = viewportPos + contentOffset().toPoint();
        for (int section = 0; section < numberOfSections(); ++section) {
            const QRect header = rectForHeaderInSection(section);
            // Headers are checked from top to bottom, so once the point is above a header's top,
            // no later header can contain it.
            if (point.y() < header.top()) break;
            if (header.contains(point)) {
                cancelPress();
                if (owner_) owner_->clickSection(section);
                return;
            }
        }
        // A tap outside any header reaches the table as an ordinary row tap.
        ui::TableView::tapAt(viewportPos);
    }

    // Nearing the end of the loaded patients asks for the next page early,
    // so a steady scroll rarely reaches the end before it.
    void didScroll() override {
        ui::TableView::didScroll();
        if (owner_ && contentEndsWithin(kNextPageDistance)) owner_->loadNextPage();
    }

private:
    QPointer<RPatientListController> owner_;
};

RPatientListController::RPatientListController(QObject* parent) : VARQBaseViewController(parent) {
    setTitle(QString::fromUtf8(patients::kPatientsTitle));
}

RPatientListController::~RPatientListController() = default;

void RPatientListController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kPatientsTitle));
    addRightBarButtonItemWithText(std::nullopt, QString::fromUtf8(patients::kPersonalCentreImage));
    // Both arrays start empty together, because sections and member lists are indexed in step.
    dataArray_.clear();
    memberArray_.clear();
    loadData();
}

void RPatientListController::navigationRightButtonAction(QObject*) {
    openPersonalCenter(navigationController());
}

void RPatientListController::loadData() {
    // While a load or a member query runs, a new load is not started.
    if (isRequestRunning()) return;
    const backend::ObjectPtr doctor = VARQAPPContext::sharedAppContext().currentUserInformation();
    // The first page, from position 0.
    const auto query = RecordQueries::patientsOfGroupPage(doctor, 0, kPageSize);
    auto* client = backend::Client::defaultClient();
    // A doctor without a group asks nothing and never gets a list.
    if (!query || !client) {
        stopRefreshing();
        emit chatGroupLoaded(false);
        return;
    }
    // What the load before still has on its way is of no use now.
    pages_.beginLoad();
    // A check still on its way belongs to the previous load. Clearing the mark lets this load ask
    // its own, and the old answer fails the generation test once pages_ has moved on.
    checkRunning_ = false;
    beginRequest();
    showHUD();
    // Read now but stored only when the page arrives.
    const backend::ObjectPtr group = doctor->objectForKey(QString::fromUtf8(keys::doctor::kInChatGroup)).toObject();
    QPointer<RPatientListController> self(this);
    client->findListElements(*query, [self, group](const backend::ListPart& part, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        self->hideHUD();
        self->stopMoreIndicator();
        if (error.isError()) {
            // The list keeps what it showed; the check its load asked for was dropped.
            self->stopRefreshing();
            // Asks again only if no earlier answer is known, because the check that was running
            // was dropped at the start of this load.
            if (!self->flaggedPastLoaded_) self->askFlaggedPastLoaded();
            emit self->chatGroupLoaded(false);
            return;
        }
        self->chatGroup_ = group;
        self->dataArray_ = part.objects;
        // One empty member list per patient: every section is folded after a load, and
        // memberArray_ stays the same length as dataArray_ for clickSection and the row counts.
        self->memberArray_ = QList<QList<backend::ObjectPtr>>(self->dataArray_.size());
        self->pages_.takeFirst(part);
        // The earlier answer was measured from the old loaded end, so it is forgotten until
        // askFlaggedPastLoaded answers again.
        self->flaggedPastLoaded_.reset();
        self->badgeAwaitsCheck_ = false;
        // A load only ever sets the badge; clearing it is the taps' business.
        if (std::any_of(self->dataArray_.cbegin(), self->dataArray_.cend(), isFlagged)) self->setBadge(true);
        // The "more" indicator appears only while pages_ reports further pages.
        self->showMoreWhileAny();
        self->tableView()->reloadData();
        self->stopRefreshing();
        emit self->chatGroupLoaded(true);
        // Asked after the first page is shown, so it never holds it up.
        self->askFlaggedPastLoaded();
    });
}

void RPatientListController::loadNextPage() {
    // One page at a time, and none while a load replaces the list.
    if (pages_.pageRunning()) return;
    // While the overlay of a load or a member query covers the list, the next
    // scroll near the end asks again.
    QPointer<RPatientListController> self(this);
    // No page is asked while another request covers the list, and none when askNext does not start
    // one.
    const bool asked = !isRequestRunning() &&
                       pages_.askNext(this, [self](const backend::ListPart& part, const backend::Error& error) {
                           self->stopMoreIndicator();
                           // A failed page changes nothing, so the next scroll near the end tries again.
                           if (error.isError()) {
                               emit self->pageLoaded(false, 0);
                               return;
                           }
                           self->dataArray_.append(part.objects);
                           // Keeps memberArray_ in step with the appended patients, all of them
                           // folded.
                           self->memberArray_.append(QList<QList<backend::ObjectPtr>>(part.objects.size()));
                           if (std::any_of(part.objects.cbegin(), part.objects.cend(), isFlagged)) self->setBadge(true);
                           // The flagged patient found past the loaded ones may be loaded now:
                           // ask again from the new end.
                           if (self->flaggedPastLoaded_ && *self->flaggedPastLoaded_ >= 0 &&
                               *self->flaggedPastLoaded_ < self->pages_.loadedEnd()) {
                               self->flaggedPastLoaded_.reset();
                               self->askFlaggedPastLoaded();
                           }
                           self->showMoreWhileAny();
                           self->tableView()->reloadData();
                           emit self->pageLoaded(true, int(part.objects.size()));
                       });
    // Without this, the indicator would keep spinning with no page coming.
    if (!asked) stopMoreIndicator();
}

void RPatientListController::askFlaggedPastLoaded() {
    // One check at a time; a check that is running will also settle the badge.
    if (checkRunning_) return;
    if (!pages_.hasMore()) {
        // With no further pages nothing lies past the loaded end, so -1 ("none") is known without
        // asking.
        flaggedPastLoaded_ = -1;
        return;
    }
    // Only positions past the loaded ones: the flags the doctor clears are
    // all loaded, so a clear still being saved cannot be counted as set.
    const auto query = RecordQueries::flaggedPatientOfGroupFrom(
        VARQAPPContext::sharedAppContext().currentUserInformation(), pages_.loadedEnd());
    auto* client = backend::Client::defaultClient();
    // With no query the answer stays unknown, so an updateBadge that waits on it keeps waiting.
    if (!query || !client) return;
    checkRunning_ = true;
    // Taken now, so an answer that belongs to an earlier load is dropped.
    const int generation = pages_.generation();
    QPointer<RPatientListController> self(this);
    client->findListElements(*query, [self, generation](const backend::ListPart& part, const backend::Error& error) {
        if (!self || generation != self->pages_.generation()) return;
        self->checkRunning_ = false;
        // Unanswered, the badge stays as it is.
        if (error.isError()) return;
        // The position of the first flagged patient past the loaded end, or -1 when there is none.
        const int found = part.positions.value(0, -1);
        // Pages that came meanwhile may hold it: ask again from their end.
        if (found >= 0 && found < self->pages_.loadedEnd()) {
            self->askFlaggedPastLoaded();
            return;
        }
        self->flaggedPastLoaded_ = found;
        // A found patient shows the badge. With none found, an updateBadge that was held back now
        // runs with the answer known.
        if (found >= 0) self->setBadge(true);
        else if (self->badgeAwaitsCheck_) self->updateBadge();
        self->badgeAwaitsCheck_ = false;
        emit self->flaggedPatientsChecked(found >= 0);
    });
}

void RPatientListController::clickSection(int section) {
    // Header taps are ignored while a request runs, and for sections that are no longer present.
    if (isRequestRunning() || section < 0 || section >= dataArray_.size()) return;
    // An open patient is closed by a second tap, without asking the server.
    if (!memberArray_[section].isEmpty()) {
        memberArray_[section].clear();
        tableView()->reloadData();
        return;
    }
    const backend::ObjectPtr patient = dataArray_[section];
    const auto query = RecordQueries::familyOfPatient(patient);
    auto* client = backend::Client::defaultClient();
    // A patient without a user has no family to ask for: asking with a
    // missing condition would list every member.
    if (!query || !client) {
        emit membersLoaded(section, false);
        return;
    }
    // The running request also keeps loads and paging away until the members come back.
    beginRequest();
    showHUD();
    QPointer<RPatientListController> self(this);
    AllRowsQuery::findAll(*query, [self, section, patient](const QList<backend::ObjectPtr>& rows,
                                                          const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        self->hideHUD();
        // A reload while the query ran may have replaced the patients.
        const bool stillShown = section < self->dataArray_.size() && self->dataArray_[section] == patient;
        if (error.isError() || !stillShown) {
            emit self->membersLoaded(section, false);
            return;
        }
        // A reload in between would have failed the stillShown test, so this index still belongs
        // to the patient.
        self->memberArray_[section] = rows;
        // With no flagged member, or no members at all, the patient's own flag is cleared, and the
        // save is logged.
        if (std::none_of(rows.cbegin(), rows.cend(), isFlagged)) clearFlag(patient, true);
        self->tableView()->reloadData();
        // Clearing may have taken away the last loaded flag, so the badge is worked out again.
        self->updateBadge();
        emit self->membersLoaded(section, true);
    });
}

QString RPatientListController::descriptionOfPatient(const backend::ObjectPtr& patient, const QDate& today) {
    // A null patient gives an empty text.
    if (!patient) return {};
    QStringList parts;
    const QString sex = patient->objectForKey(QString::fromUtf8(keys::patient::kSex)).toString();
    if (!sex.isEmpty()) parts << sex;
    const backend::Value birthday = patient->objectForKey(QString::fromUtf8(keys::patient::kBirthday));
    if (birthday.type() == backend::Value::Type::Date) {
        // Only calendar years are compared: a birthday year four less than today's gives 4,
        // wherever in the year the birthday falls.
        const int age = today.year() - birthday.toDate().toLocalTime().date().year();
        // An age below 1 (born this year, or a later date) is left out.
        if (age >= 1) parts << QString::number(age);
    }
    const QString married = patient->objectForKey(QString::fromUtf8(keys::patient::kIsMarried)).toString();
    if (!married.isEmpty()) parts << married;
    // Parts that are missing are skipped, so separators never stand next to each other.
    return parts.join(QString::fromUtf8(patients::kDescriptionSeparator));
}

ui::TableView* RPatientListController::tableView() {
    // The table is built on the first call and reused after that; the data-source calls rely on
    // this.
    if (tableView_) return tableView_;
    const QSize screen = ui::Screen::logicalSize();
    auto* table = new PatientTable(this, view());
    TableScreen::fill(table, this, this, ui::TabBar::kHeight);
    table->setBackgroundColor(Qt::white);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    auto header = std::make_unique<QWidget>();
    header->resize(screen.width(), 1);  // the thinnest header the toolkit lays out
    table->setTableHeaderView(std::move(header));
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setSectionHeaderHeight(0);
    table->setSectionFooterHeight(0);
    QPointer<RPatientListController> self(this);
    // A pull reloads the first page and drops the pages loaded so far.
    table->addPullToRefresh([self] {
        if (self) self->loadData();
    });
    // Reaching the end before the next page came shows it coming.
    table->addInfiniteScrolling([self] {
        if (self) self->loadNextPage();
    });
    // Off until a load shows that pages_ has more.
    table->setShowsInfiniteScrolling(false);
    PullAnimationView::addToPullToRefresh(table->pullToRefreshView());
    table->show();
    tableView_ = table;
    return table;
}

int RPatientListController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

int RPatientListController::numberOfRowsInSection(ui::TableView&, int section) {
    // The check keeps the row count at zero if memberArray_ falls behind the patients.
    return section < memberArray_.size() ? int(memberArray_[section].size()) : 0;
}

int RPatientListController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

int RPatientListController::heightForHeaderInSection(ui::TableView&, int) { return kHeaderHeight; }

std::unique_ptr<QWidget> RPatientListController::viewForHeaderInSection(ui::TableView&, int section) {
    // A section past the patients has no header.
    if (section >= dataArray_.size()) return nullptr;
    const backend::ObjectPtr& patient = dataArray_[section];
    auto header = std::make_unique<RHotChatGroupCell>();
    // Lets the tap go through to PatientTable::tapAt, which finds the header by its position.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->redDot()->setVisible(isFlagged(patient));
    const backend::FilePtr image = patient->objectForKey(QString::fromUtf8(keys::patient::kHeadImage)).toFile();
    // Without a file the URL is empty and the placeholder stays.
    const QUrl url = image ? QUrl(image->url()) : QUrl();
    header->portraitImageView()->setImageWithURL(url, ui::Image::named(QString::fromUtf8(patients::kPortraitPlaceholder)));
    const QString name = patient->objectForKey(QString::fromUtf8(keys::patient::kName)).toString();
    header->titleLabel()->setText(name);
    header->titleLabel()->setAccessibleName(name);
    const QString description = descriptionOfPatient(patient, QDate::currentDate());
    header->descriptionLabel()->setText(description);
    header->descriptionLabel()->setAccessibleName(description);
    header->setAccessibleName(name);
    header->setShowsSeparator(true);
    return header;
}

ui::TableViewCell* RPatientListController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = qobject_cast<RPatientListCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RPatientListCell::kReuseIdentifier)));
    if (!cell) cell = new RPatientListCell;
    // No bounds check here; the table asks only for rows within numberOfRowsInSection.
    const QList<backend::ObjectPtr>& members = memberArray_[indexPath.section];
    const backend::ObjectPtr& member = members[indexPath.row];
    // A member's head image is a URL string, while a patient's is a file.
    const QString headImage = member->objectForKey(QString::fromUtf8(keys::member::kHeadImage)).toString();
    cell->portraitImageView()->setImageWithURL(QUrl(headImage),
                                               ui::Image::named(QString::fromUtf8(patients::kPortraitPlaceholder)));
    const QString title =
        QString::fromUtf8(patients::kMemberTitleFormat)
            .arg(member->objectForKey(QString::fromUtf8(keys::member::kPatientName)).toString(),
                 member->objectForKey(QString::fromUtf8(keys::member::kPatientRelationship)).toString());
    cell->titleLabel()->setText(title);
    cell->titleLabel()->setAccessibleName(title);
    cell->descriptionLabel()->clear();
    cell->redDot()->setVisible(isFlagged(member));
    cell->setAccessibleName(title);
    // Only a patient's last member row draws the separator that closes its group.
    cell->setShowsSeparator(indexPath.row == members.size() - 1);
    return cell;
}

void RPatientListController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // A tap on a row that a reload has just removed does nothing.
    if (indexPath.section >= memberArray_.size() || indexPath.row >= memberArray_[indexPath.section].size()) return;
    const backend::ObjectPtr patient = dataArray_[indexPath.section];
    const backend::ObjectPtr member = memberArray_[indexPath.section][indexPath.row];
    // The archive opens whether or not the member is flagged; only flagged members go on to the
    // clearing below.
    openMemberArchive(navigationController(), patient, member);
    if (!isFlagged(member)) return;
    clearFlag(member, false);
    const QList<backend::ObjectPtr>& members = memberArray_[indexPath.section];
    // The patient's flag goes only once no loaded member of the patient is still flagged; these
    // saves are not logged.
    if (std::none_of(members.cbegin(), members.cend(), isFlagged)) clearFlag(patient, false);
    // Reloaded so the cleared red dots disappear straight away.
    table.reloadData();
    updateBadge();
}

bool RPatientListController::isFlagged(const backend::ObjectPtr& record) {
    if (!record) return false;
    // Both record classes name the flag alike.
    const backend::Value flag = record->objectForKey(QString::fromUtf8(keys::patient::kNewDocument));
    // Only true, the integer 1 or the double 1.0 count as flagged; 2, "1" or a missing value do
    // not.
    switch (flag.type()) {
    case backend::Value::Type::Bool: return flag.toBool();
    case backend::Value::Type::Integer: return flag.toInteger() == 1;
    case backend::Value::Type::Double: return flag.toDouble() == 1.0;
    default: return false;
    }
}

void RPatientListController::clearFlag(const backend::ObjectPtr& record, bool logSave) {
    // The local value changes before the save, so isFlagged reads false at once, whatever the save
    // does.
    record->setObject(backend::Value(qint64(0)), QString::fromUtf8(keys::patient::kNewDocument));
    // A failed save goes unreported: the server keeps the flag, and the next load shows it again.
    if (!logSave) {
        record->saveInBackground();
        return;
    }
    // The id is copied for the log line, so the callback does not need the record.
    const QString id = record->objectId();
    record->saveInBackground([id](bool succeeded, const backend::Error&) {
        if (succeeded) logging::logger()->info("new-record flag of patient {} cleared", id.toStdString());
    });
}

void RPatientListController::updateBadge() {
    // Any flagged loaded patient settles it at once.
    if (std::any_of(dataArray_.cbegin(), dataArray_.cend(), isFlagged)) {
        setBadge(true);
        return;
    }
    if (!flaggedPastLoaded_) {
        // With the answer past the loaded end still unknown, the badge is left as it is until
        // askFlaggedPastLoaded answers.
        badgeAwaitsCheck_ = true;
        return;
    }
    // Only a flagged patient found past the loaded end (a position of 0 or more) keeps the badge.
    setBadge(*flaggedPastLoaded_ >= 0);
}

void RPatientListController::setBadge(bool shown) {
    ui::NavigationController* stack = navigationController();
    // The badge goes on the navigation controller's tab item when there is one, otherwise on this
    // controller's.
    ui::ViewController* owner = stack ? static_cast<ui::ViewController*>(stack) : this;
    // "Shown" passes an empty but non-null string, and "cleared" passes a null QString.
    owner->tabBarItem()->setBadgeValue(shown ? QStringLiteral("") : QString());
}

void RPatientListController::showMoreWhileAny() {
    tableView()->setShowsInfiniteScrolling(pages_.hasMore());
}

void RPatientListController::stopMoreIndicator() {
    // The table may not be built yet, and the indicator may be absent.
    if (tableView_ && tableView_->infiniteScrollingView()) tableView_->infiniteScrollingView()->stopAnimating();
}

void RPatientListController::stopRefreshing() {
    if (tableView_ && tableView_->pullToRefreshView()) tableView_->pullToRefreshView()->stopAnimating();
}

}  // namespace mirvale
