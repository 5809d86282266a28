#include "chat/VARQConsultHistoryViewController.h"

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultDetailViewController.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Conversation.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultHistoryViewController::VARQConsultHistoryViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQConsultHistoryViewController::~VARQConsultHistoryViewController() = default;

void VARQConsultHistoryViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(consulttexts::kHistoryTitle));
    addLeftBarButtonItem();
    loadNetworkData();
}

void VARQConsultHistoryViewController::loadNetworkData() {
    if (isRequestRunning()) return;
    dataArray_.clear();
    beginRequest();
    showHUD();
    QPointer<VARQConsultHistoryViewController> self(this);
    VARQMessageManager::sharedManager()->queryConversationWithCallBack(
        [self](QList<realtime::ConversationPtr> conversations, const realtime::Error& error) {
            if (!self) return;
            self->endRequest();
            if (error.isError()) {
                // The service's wording is for the log, not for the person.
                logging::logger()->info("consultations not loaded: {}", error.localizedDescription.toStdString());
                HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(consulttexts::kNetworkFailure),
                                                       kFailureSeconds);
                emit self->loaded(false);
                return;
            }
            self->hideHUD();
            for (const realtime::ConversationPtr& conversation : conversations)
                self->dataArray_.append(VARQConsultHistoryCellModel::modelWithChatConversation(conversation));
            self->tableView()->reloadData();
            emit self->loaded(true);
        });
}

ui::TableView* VARQConsultHistoryViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Grouped, view());
    table->setBackgroundColor(palette::kScreenGrey);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->show();
    tableView_ = table;
    return table;
}

ui::TableViewCell* VARQConsultHistoryViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           ui::IndexPath indexPath) {
    auto* cell = qobject_cast<VARQConsultHistoryCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kHistoryCellIdentifier)));
    if (!cell) cell = new VARQConsultHistoryCell;
    cell->setModel(dataArray_.value(indexPath.row));
    return cell;
}

void VARQConsultHistoryViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= dataArray_.size()) return;
    const std::shared_ptr<VARQConsultHistoryCellModel> model = dataArray_[indexPath.row];
    if (!model->conversaiton) return;
    // The status as stored before the detail marks it read.
    const bool newReply = model->conversaiton->attributes().value(QString::fromUtf8(consult::kStatus)).toString() ==
                          QString::fromUtf8(consult::kStatusNewReply);
    openDetail(model->conversaiton);
    if (!newReply) return;
    const QString read = QString::fromUtf8(consult::kStatusRead);
    if (auto* cell = qobject_cast<VARQConsultHistoryCell*>(table.cellForRowAtIndexPath(indexPath)))
        cell->showStatusText(read);
    model->status = read;
}

void VARQConsultHistoryViewController::openDetail(const realtime::ConversationPtr& conversation) {
    if (!navigationController()) return;
    auto* detail = new VARQConsultDetailViewController;
    detail->setConversation(conversation);
    navigationController()->pushViewController(detail, true);
}

}  // namespace mirvale
