/*
 * Shows the "我的信息" screen: a table whose header holds a two-segment control, with 咨询 rows built
 * from the consultations the message manager reports as newly answered. viewDidLoad loads at once
 * if the shared realtime client is already open for the signed-in user. Otherwise it opens the
 * client first and leaves the screen if that fails. type_ records the segment on show, and the
 * base class's request flag allows one query at a time, so a segment switch made during one is
 * reverted. Each completed load emits dataLoaded.
 */
#include "chat/VARQNotificationViewController.h"

#include <cmath>

#include "chat/ConsultTexts.h"
#include "chat/VARQMessageManager.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQNotificationViewController::VARQNotificationViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
    // 0 is the 通知 segment, matching the index tableView() selects.
    type_ = 0;
}

VARQNotificationViewController::~VARQNotificationViewController() = default;

void VARQNotificationViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(consulttexts::kMyMessagesTitle));
    addLeftBarButtonItem();
    // tableView() builds the table and its header on first use, so calling it here creates them.
    tableView()->show();
    VARQMessageManager* manager = VARQMessageManager::sharedManager();
    realtime::Client* client = manager->client();
    // The client is reused only if it is open and signed in as the current user; one that is still
    // opening or belongs to another id leads to a new open.
    if (client && client->status() == realtime::ClientStatus::Opened &&
        client->clientId() == VARQMessageManager::signedInUserName()) {
        loadData();
        return;
    }
    // While the open runs, the request flag makes segmentControlAction put back any switch.
    beginRequest();
    showHUD();
    // The screen is kept until the answer has run: a failure takes it back off its stack.
    QPointer<VARQNotificationViewController> self(this);
    manager->openClientWithUserName(VARQMessageManager::signedInUserName(),
                                    [self](bool succeeded, const realtime::Error& error) {
                                        // The screen may be gone before the open answers; the
                                        // QPointer then reads null.
                                        if (!self) return;
                                        self->endRequest();
                                        if (succeeded && !error.isError()) {
                                            self->loadData();
                                            return;
                                        }
                                        HudHelper::getInstance().showHudOnView(
                                            self->view(), QString::fromUtf8(consulttexts::kNetworkFailure), QImage(),
                                            false,
                                            [self] {
                                                if (self && self->navigationController())
                                                    self->navigationController()->popViewController(true);
                                            },
                                            kFailureSeconds);
                                    });
}

ui::TableView* VARQNotificationViewController::tableView() {
    // Built lazily once; later calls return the same table while it exists.
    if (tableView_) return tableView_;
    const QSize screen = ui::Screen::logicalSize();
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    auto header = std::make_unique<QWidget>();
    header->resize(screen.width(), kHeaderHeight);
    auto* segment = new ui::SegmentedControl(
        {QString::fromUtf8(consulttexts::kNotificationsSegment), QString::fromUtf8(consulttexts::kConsultSegment)},
        header.get());
    // The 40-point segment starts 10 points down in the 60-point header, with 15-point margins at
    // each side.
    segment->setGeometry(15, 10, screen.width() - 30, 40);
    segment->setSelectedSegmentIndex(0);
    segment->setTintColor(palette::kBrandBlue);
    QFont font = segment->font();
    font.setPixelSize(17);
    segment->setFont(font);
    segment->setValueChangedHandler([this](ui::SegmentedControl&) { segmentControlAction(); });
    segmentControl_ = segment;
    table->setTableHeaderView(std::move(header));
    tableView_ = table;
    return table;
}

void VARQNotificationViewController::segmentControlAction() {
    // Any index other than 0 maps to 1, so type_ only ever holds 0 or 1.
    const int chosen = segmentControl_ && segmentControl_->selectedSegmentIndex() != 0 ? 1 : 0;
    // One query at a time: a switch meanwhile is taken back.
    if (isRequestRunning()) {
        // Reverting to type_ keeps the control in step with the rows on show.
        if (segmentControl_) segmentControl_->setSelectedSegmentIndex(type_);
        return;
    }
    type_ = chosen;
    loadData();
}

void VARQNotificationViewController::loadData() {
    // The 通知 path clears its list and reloads synchronously, with no request flag, and reports
    // success.
    if (type_ != 1) {
        showHUD();
        notificationArray_.clear();
        hideHUD();
        tableView()->reloadData();
        emit dataLoaded(true);
        return;
    }
    // A 咨询 load asked for during one already running is dropped without emitting dataLoaded.
    if (isRequestRunning()) return;
    // Old rows are cleared and the table reloaded before the query, so no stale rows show while it
    // runs.
    messageArray_.clear();
    tableView()->reloadData();
    beginRequest();
    showHUD();
    QPointer<VARQNotificationViewController> self(this);
    VARQMessageManager::sharedManager()->queryNewReplyConversationWithCallBack(
        [self](QList<realtime::ConversationPtr> conversations, const realtime::Error& error) {
            if (!self) return;
            self->endRequest();
            if (error.isError()) {
                // On error messageArray_ stays empty, and the failure message replaces the HUD.
                HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(consulttexts::kNetworkFailure),
                                                       kFailureSeconds);
                emit self->dataLoaded(false);
                return;
            }
            self->hideHUD();
            for (const realtime::ConversationPtr& conversation : conversations)
                self->messageArray_.append(VARQNotificationMessageModel::modelWithConversation(conversation));
            // Rows only while 咨询 is still the segment on show.
            self->tableView()->reloadData();
            emit self->dataLoaded(true);
        });
}

int VARQNotificationViewController::numberOfRowsInSection(ui::TableView&, int) {
    // messageArray_ is not cleared on a switch to 通知; the count then comes from notificationArray_
    // instead.
    return type_ == 1 ? int(messageArray_.size()) : int(notificationArray_.size());
}

int VARQNotificationViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Heights always come from messageArray_. QList::value() returns null past the end, and the
    // row is then measured for an empty answer.
    const auto model = messageArray_.value(indexPath.row);
    QFont font;
    font.setPixelSize(17);
    const double answer = tableviewRowHeightWithLineSpacing(1, ui::Screen::logicalSize().width() - 100, font,
                                                            model ? model->answer : QString());
    // The row height is 105 plus the answer's height, rounded up: with an answer 40.5 high, 145.5
    // becomes 146.
    return int(std::ceil(kRowBase + answer));
}

ui::TableViewCell* VARQNotificationViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                         ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQNotificationCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kNotificationCellIdentifier)));
    // A fresh cell is made when none can be reused; its constructor registers the same identifier
    // used for dequeuing.
    if (!cell) cell = new VARQNotificationCell;
    // Past the end of the list this passes null, and the cell then skips layout.
    cell->setModel(messageArray_.value(indexPath.row));
    return cell;
}

}  // namespace mirvale
