#include "patients/RArchiveDetailController.h"

#include "backend/Object.h"
#include "backend/Query.h"
#include "patients/ArchiveFooterButton.h"
#include "patients/PatientsTexts.h"
#include "patients/RArchiveAddViewController.h"
#include "patients/RArchiveDetailCell.h"
#include "patients/RArchiveDocumentDetailController.h"
#include "patients/RHotChatGroupCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/VARQAPPContext.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace mirvale {

RArchiveDetailController::RArchiveDetailController(QObject* parent) : VARQBaseViewController(parent) {}

RArchiveDetailController::~RArchiveDetailController() = default;

void RArchiveDetailController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patients::kArchiveTitle));
    addLeftBarButtonItem();
    loadData();
}

void RArchiveDetailController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    if (tableView_) tableView_->setGeometry(view()->rect());
}

QString RArchiveDetailController::textOf(const backend::ObjectPtr& record, const char* key) {
    return record ? record->objectForKey(QString::fromUtf8(key)).toString() : QString();
}

void RArchiveDetailController::clickAddRecord() {
    // A record is always added to a member: without one it would show in no archive.
    if (!member_) return;
    auto* form = new RArchiveAddViewController;
    form->setMember(member_);
    form->setUserInfo(userInfo_);
    QPointer<RArchiveDetailController> self(this);
    form->setFinishBlock([self](bool) {
        if (self) self->loadDoctorDocument();
    });
    if (auto* stack = navigationController()) stack->pushViewController(form, true);
    else delete form;
}

void RArchiveDetailController::loadData() {
    memberDocument_.clear();
    doctorDocument_.clear();
    loadMemberDocument();
    loadDoctorDocument();
}

void RArchiveDetailController::loadMemberDocument() {
    const auto query = RecordQueries::othersRecordsOfMember(
        member_, VARQAPPContext::sharedAppContext().currentUserInformation());
    QPointer<RArchiveDetailController> self(this);
    if (!query) {
        // No member or no doctor: nothing is asked, the list still shows its titles.
        tableView()->reloadData();
        emit memberDocumentLoaded(false);
        return;
    }
    AllRowsQuery::findAll(*query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        HudHelper::getInstance().hideHudInView(self->view());
        if (!error.isError() && !rows.isEmpty()) self->memberDocument_.append(rows);
        self->tableView()->reloadData();
        emit self->memberDocumentLoaded(!error.isError());
    });
}

void RArchiveDetailController::loadDoctorDocument() {
    const auto query = RecordQueries::doctorsRecordsOfMember(
        member_, VARQAPPContext::sharedAppContext().currentUserInformation());
    QPointer<RArchiveDetailController> self(this);
    if (!query) {
        tableView()->reloadData();
        emit doctorDocumentLoaded(false);
        return;
    }
    AllRowsQuery::findAll(*query, [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        HudHelper::getInstance().hideHudInView(self->view());
        // An empty or failed answer keeps what the section had.
        if (!error.isError() && !rows.isEmpty()) self->doctorDocument_ = rows;
        self->tableView()->reloadData();
        emit self->doctorDocumentLoaded(!error.isError());
    });
}

int RArchiveDetailController::numberOfSectionsInTableView(ui::TableView&) { return 3; }

int RArchiveDetailController::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == 1) return 1 + static_cast<int>(memberDocument_.size());
    if (section == 2) return 1 + static_cast<int>(doctorDocument_.size());
    return 1;
}

int RArchiveDetailController::heightForFooterInSection(ui::TableView&, int) { return kSectionFooterHeight; }

int RArchiveDetailController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

backend::ObjectPtr RArchiveDetailController::recordAt(ui::IndexPath indexPath) const {
    const QList<backend::ObjectPtr>* list = indexPath.section == 1   ? &memberDocument_
                                            : indexPath.section == 2 ? &doctorDocument_
                                                                     : nullptr;
    if (!list || indexPath.row < 1 || indexPath.row > list->size()) return nullptr;
    return list->at(indexPath.row - 1);
}

int RArchiveDetailController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.section == 0) return kHeaderHeight;
    const backend::ObjectPtr record = recordAt(indexPath);
    if (!record) return kTitleRowHeight;
    // One template cell measures every row.
    if (!heightTemplate_) heightTemplate_ = std::make_unique<RArchiveDetailCell>();
    return heightTemplate_->fittingHeightForTexts(
        textOf(record, keys::document::kType),
        QString::fromUtf8(patients::kDepartmentFormat).arg(textOf(record, keys::document::kDepartment)),
        textOf(record, keys::document::kDescriptionRemark));
}

ui::TableViewCell* RArchiveDetailController::headerCell(ui::TableView& table) {
    auto* cell = qobject_cast<RHotChatGroupCell*>(
        table.dequeueReusableCell(QString::fromUtf8(RHotChatGroupCell::kReuseIdentifier)));
    if (!cell) cell = new RHotChatGroupCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const QString name = textOf(member_, keys::member::kPatientName);
    cell->titleLabel()->setText(name);
    cell->titleLabel()->setAccessibleName(name);
    cell->descriptionLabel()->clear();
    cell->portraitImageView()->setAccessibleName(name);
    cell->portraitImageView()->setImageWithURL(QUrl(textOf(member_, keys::member::kHeadImage)),
                                               ui::Image::named(QString::fromUtf8(patients::kPortraitPlaceholder)));
    cell->setAccessibleName(name);
    return cell;
}

ui::TableViewCell* RArchiveDetailController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (indexPath.section == 0) return headerCell(table);
    if (const backend::ObjectPtr record = recordAt(indexPath)) {
        auto* cell = static_cast<RArchiveDetailCell*>(table.dequeueReusableCell(QString::fromUtf8(RArchiveDetailCell::kReuseId)));
        if (!cell) cell = new RArchiveDetailCell;
        cell->setTexts(textOf(record, keys::document::kType),
                       QString::fromUtf8(patients::kDepartmentFormat).arg(textOf(record, keys::document::kDepartment)),
                       textOf(record, keys::document::kDescriptionRemark));
        return cell;
    }
    const QString cellId = QString::fromUtf8(kTitleCellId);
    ui::TableViewCell* cell = table.dequeueReusableCell(cellId);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, cellId);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const QString text = QString::fromUtf8(indexPath.section == 1 ? patients::kOthersRecordsTitle
                                                                  : patients::kOwnRecordsTitle);
    cell->textLabel()->setText(text);
    cell->textLabel()->setAccessibleName(text);
    return cell;
}

void RArchiveDetailController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const backend::ObjectPtr record = recordAt(indexPath);
    if (!record) return;
    auto* detail = new RArchiveDocumentDetailController;
    detail->setDocument(record);
    detail->setUserInfo(userInfo_);
    detail->setMember(member_);
    if (auto* stack = navigationController()) stack->pushViewController(detail, true);
    else delete detail;
}

ui::TableView* RArchiveDetailController::tableView() {
    if (!tableView_) {
        tableView_ = new ui::TableView(ui::TableView::Style::Plain);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->setAccessibleName(QString::fromUtf8(patients::kArchiveTitle));
        const int width = ui::Screen::logicalSize().width();
        auto footer = std::make_unique<QWidget>();
        footer->resize(width, kFooterHeight);
        ArchiveFooterButton::place(addRecord(), footer.get(), width);
        tableView_->setTableFooterView(std::move(footer));
        tableView_->setParent(view());
        tableView_->setGeometry(view()->rect());
        tableView_->show();
    }
    return tableView_;
}

ui::Button* RArchiveDetailController::addRecord() {
    if (!addRecord_) {
        addRecord_ = ArchiveFooterButton::make(QString::fromUtf8(patients::kAddRecord));
        connect(addRecord_, &ui::Button::clicked, this, &RArchiveDetailController::clickAddRecord);
    }
    return addRecord_;
}

}  // namespace mirvale
