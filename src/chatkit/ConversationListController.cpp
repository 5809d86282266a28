#include "chatkit/ConversationListController.h"

#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/ConversationService.h"
#include "realtime/Conversation.h"

namespace chatkit {

ConversationListController::ConversationListController(QObject* parent) : ui::ViewController(parent) {}

ConversationListController::~ConversationListController() = default;

void ConversationListController::viewDidLoad() {
    table_ = new ui::TableView(ui::TableView::Style::Plain, view());
    table_->setSeparatorInset(68);
    table_->setDataSource(this);
    table_->setDelegate(this);
    ChatKit& kit = ChatKit::sharedInstance();
    // Every change of the unread counts comes with this signal: one reload for both.
    connect(&kit, &ChatKit::recentConversationsChanged, this, &ConversationListController::refresh);
    connect(&kit, &ChatKit::profilesUpdated, this, &ConversationListController::profilesUpdated);
    viewWillLayoutSubviews();
    refresh();
}

void ConversationListController::viewWillAppear(bool) { refresh(); }

void ConversationListController::viewWillLayoutSubviews() {
    if (table_) table_->setGeometry(view()->rect());
}

void ConversationListController::refresh() {
    conversations_ = ChatKit::sharedInstance().recentConversations();
    if (table_) table_->reloadData();
}

void ConversationListController::profilesUpdated(const QStringList& clientIds) {
    // A dropped cache changes every row.
    if (clientIds.isEmpty() || !table_) {
        refresh();
        return;
    }
    // Only the rows on show are drawn; the others take the names when they come into view.
    const QSet<QString> changed(clientIds.begin(), clientIds.end());
    ChatKit& kit = ChatKit::sharedInstance();
    std::vector<ui::IndexPath> rows;
    for (const ui::IndexPath& path : table_->indexPathsForVisibleRows()) {
        if (path.row < 0 || path.row >= conversations_.size()) continue;
        // A row shows its peer's name and head image.
        if (changed.contains(kit.conversationService().peerIdOfConversation(conversations_[path.row])))
            rows.push_back(path);
    }
    if (!rows.empty()) table_->reloadRowsAtIndexPaths(rows);
}

QString ConversationListController::titleForConversation(const realtime::ConversationPtr& conversation) const {
    if (!conversation->name().isEmpty()) return conversation->name();
    ChatKit& kit = ChatKit::sharedInstance();
    const QString peer = kit.conversationService().peerIdOfConversation(conversation);
    if (!peer.isEmpty()) return displayName(kit.cachedProfileForClientId(peer), peer);
    return conversation->conversationId();
}

QString ConversationListController::lastMessageText(const realtime::ConversationPtr& conversation) {
    const auto last = conversation->lastMessage();
    if (!last) return {};
    switch (last->mediaType()) {
    case realtime::kMediaTypeText:
        return last->text().simplified();
    case realtime::kMediaTypeImage:
        return localizedString(QString::fromUtf8(strings::kImagePreview));
    case kMediaTypeLocation:
        return localizedString(QString::fromUtf8(strings::kLocationPreview));
    default:
        return localizedString(QString::fromUtf8(strings::kUnsupported));
    }
}

int ConversationListController::numberOfRowsInSection(ui::TableView&, int) { return int(conversations_.size()); }

int ConversationListController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return ConversationListCell::kHeight;
}

ui::TableViewCell* ConversationListController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = static_cast<ConversationListCell*>(
        table.dequeueReusableCell(QString::fromUtf8(ConversationListCell::kReuseIdentifier)));
    if (!cell) cell = new ConversationListCell();
    ChatKit& kit = ChatKit::sharedInstance();
    const realtime::ConversationPtr& conversation = conversations_[indexPath.row];
    const QString peer = kit.conversationService().peerIdOfConversation(conversation);
    cell->configure(conversation, titleForConversation(conversation), kit.cachedProfileForClientId(peer),
                    lastMessageText(conversation), kit.unreadCountForConversationId(conversation->conversationId()));
    return cell;
}

void ConversationListController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= conversations_.size()) return;
    ChatKit::sharedInstance().conversationSelected(indexPath, conversations_[indexPath.row], this);
}

bool ConversationListController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= conversations_.size()) return false;
    return !ChatKit::sharedInstance().editActionsForConversation(indexPath, conversations_[indexPath.row], this).isEmpty();
}

QString ConversationListController::titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                                     ui::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= conversations_.size()) return {};
    const QList<RowAction> actions =
        ChatKit::sharedInstance().editActionsForConversation(indexPath, conversations_[indexPath.row], this);
    return actions.isEmpty() ? QString() : actions.first().title;
}

void ConversationListController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle,
                                                    ui::IndexPath indexPath) {
    table.hideDeleteButton(true);
    if (indexPath.row < 0 || indexPath.row >= conversations_.size()) return;
    const QList<RowAction> actions =
        ChatKit::sharedInstance().editActionsForConversation(indexPath, conversations_[indexPath.row], this);
    // The list offers one swipe button: the first action.
    if (!actions.isEmpty() && actions.first().handler) actions.first().handler(indexPath);
}

}  // namespace chatkit
