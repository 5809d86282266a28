// The recent conversations and their unread counts: kept in memory, written to the
// device folder, and acknowledged to the realtime client once written.
#include "chatkit/ChatKit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Conversation.h"
#include "realtime/ConversationQuery.h"
#include "ui/Application.h"
#include "ui/MemoryTrim.h"

namespace chatkit {

QString ChatKit::recentListPath() const {
    if (deviceFolder_.isEmpty() || clientId_.isEmpty()) return {};
    // The id names a file only through its hash: no id can reach outside the folder.
    const QByteArray hash = QCryptographicHash::hash(clientId_.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(deviceFolder_).filePath(QStringLiteral("chatkit/recent-%1.json").arg(QString::fromLatin1(hash.left(32))));
}

ChatKit::RecentListSnapshot ChatKit::recentListSnapshot() const {
    RecentListSnapshot snapshot;
    snapshot.path = recentListPath();
    if (snapshot.path.isEmpty()) return snapshot;
    // Shared, not copied: the screens' redraw has made the list in order already.
    snapshot.conversations = recentConversations();
    snapshot.unread = unread_;
    snapshot.taken = taken_;
    return snapshot;
}

QStringList ChatKit::idsOf(const QList<realtime::ConversationPtr>& conversations) {
    QStringList ids;
    ids.reserve(conversations.size());
    for (const auto& conversation : conversations) ids.append(conversation->conversationId());
    return ids;
}

bool ChatKit::writeRecentList(const RecentListSnapshot& snapshot) {
    QDir().mkpath(QFileInfo(snapshot.path).absolutePath());
    QSaveFile file(snapshot.path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A conversation's id never changes: it is read here, off the GUI thread.
    // An object keeps its keys in order: inserted in that order, each goes at
    // the end, where the hash's own order would move half the object each time.
    QStringList counted;
    counted.reserve(snapshot.unread.size());
    for (auto it = snapshot.unread.cbegin(); it != snapshot.unread.cend(); ++it)
        if (it.value() > 0) counted.append(it.key());
    counted.sort();
    QJsonObject unread;
    for (const QString& id : std::as_const(counted)) unread.insert(id, snapshot.unread.value(id));
    file.write(QJsonDocument(QJsonObject{{QString::fromUtf8(kKeptConversationsKey),
                                          QJsonArray::fromStringList(idsOf(snapshot.conversations))},
                                         {QString::fromUtf8(kKeptUnreadKey), unread},
                                         {QString::fromUtf8(kKeptTakenKey),
                                          QJsonArray::fromStringList(snapshot.taken.keys())}})
                   .toJson(QJsonDocument::Compact));
    return file.commit();
}

ChatKit::KeptList ChatKit::readKeptList(const QString& path) {
    KeptList kept;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return kept;
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& id : saved.value(QString::fromUtf8(kKeptConversationsKey)).toArray())
        kept.conversations.append(id.toString());
    const QJsonObject unread = saved.value(QString::fromUtf8(kKeptUnreadKey)).toObject();
    for (auto it = unread.constBegin(); it != unread.constEnd(); ++it)
        if (const int count = it.value().toInt(); count > 0) kept.unread.insert(it.key(), count);
    for (const QJsonValue& id : saved.value(QString::fromUtf8(kKeptTakenKey)).toArray())
        if (!id.toString().isEmpty()) kept.taken.append(id.toString());
    return kept;
}

ChatKit::KeptList ChatKit::keptList() {
    const QString path = recentListPath();
    // A change not written yet (a sign-in again right after a burst) is the
    // list kept now; a write may still be under way: the list queued last is
    // what the file will say.
    if (recentChangePending_ || recentListDirty_) queueRecentListWrite();
    if (path.isEmpty() || path != lastQueuedRecentList_.path) return readKeptList(path);
    KeptList kept;
    kept.conversations = idsOf(lastQueuedRecentList_.conversations);
    kept.unread = lastQueuedRecentList_.unread;
    kept.taken = lastQueuedRecentList_.taken.keys();
    return kept;
}

void ChatKit::restoreKeptList() {
    const KeptList kept = keptList();
    // Counted here until the service's counts come, and kept when the
    // service does not count (nothing is listed yet: the total stays).
    for (auto it = kept.unread.cbegin(); it != kept.unread.cend(); ++it) unread_.insert(it.key(), it.value());
    for (const QString& id : kept.taken) taken_.insert(id, 0);
}

void ChatKit::forgetTakenIdsTheLogHas() {
    // Ids kept by a launch that ended after the log recorded them come no more:
    // keeping them would only grow the list's file.
    QStringList kept;
    for (auto it = taken_.cbegin(); it != taken_.cend(); ++it)
        if (it.value() == 0) kept.append(it.key());
    if (kept.isEmpty()) return;
    std::shared_ptr<bool> alive = alive_;
    client_->findTaken(kept, [this, alive, client = QPointer<realtime::Client>(client_)](
                                 std::optional<QSet<QString>> recorded) {
        if (!*alive || !recorded || client != client_) return;
        for (const QString& id : *recorded) {
            const auto it = taken_.constFind(id);
            if (it != taken_.cend() && it.value() == 0) taken_.erase(it);
        }
    });
}

void ChatKit::saveRecentList() {
    recentListDirty_ = true;
    if (recentListWrites_ == 0) writeRecentListSoon();
}

void ChatKit::writeRecentListSoon() {
    // A change on its own is written at once; a burst's list at most a few
    // times a second.
    if (recentListSaveTimer_->isActive()) return;
    const qint64 since = lastRecentListWrite_.isValid() ? lastRecentListWrite_.elapsed() : kRecentListWriteIntervalMs;
    if (since >= kRecentListWriteIntervalMs)
        queueRecentListWrite();
    else
        recentListSaveTimer_->start(int(kRecentListWriteIntervalMs - since));
}

void ChatKit::queueRecentListWrite() {
    recentListDirty_ = false;
    recentListSaveTimer_->stop();
    lastRecentListWrite_.start();
    RecentListSnapshot snapshot = recentListSnapshot();
    // Everything the session handed so far is in this list and its counts.
    PendingAcknowledgement acknowledgement{std::make_shared<std::atomic_int>(PendingAcknowledgement::Writing),
                                           client_, session_, client_ ? client_->handedMark() : 0, taken_};
    if (snapshot.path.isEmpty()) {
        // No session, or none whose list is kept (nothing is kept on this
        // device: taken as it stands).
        if (!deviceFolder_.isEmpty()) return;
        acknowledgement.state->store(PendingAcknowledgement::Written);
        acknowledgements_.push_back(std::move(acknowledgement));
        acknowledgeWritten();
        return;
    }
    std::shared_ptr<std::atomic_int> state = acknowledgement.state;
    acknowledgements_.push_back(std::move(acknowledgement));
    lastQueuedRecentList_ = snapshot;
    ++recentListWrites_;
    std::shared_ptr<bool> alive = alive_;
    ChatKit* kit = this;
    recentListWriter_->start([snapshot = std::move(snapshot), alive, kit, state]() mutable {
        state->store(writeRecentList(snapshot) ? PendingAcknowledgement::Written : PendingAcknowledgement::Failed);
        // The conversations are let go on the GUI thread, which owns them.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, kit, conversations = std::move(snapshot.conversations)] {
                if (*alive) kit->recentListWritten();
            },
            Qt::QueuedConnection);
    });
}

void ChatKit::recentListWritten() {
    if (recentListWrites_ > 0) --recentListWrites_;
    acknowledgeWritten();
    // What changed while it was written goes next, as it is then.
    if (recentListWrites_ == 0 && recentListDirty_) writeRecentListSoon();
}

void ChatKit::acknowledgeWritten() {
    while (!acknowledgements_.empty()) {
        PendingAcknowledgement& front = acknowledgements_.front();
        const int state = front.state->load();
        if (state == PendingAcknowledgement::Writing) return;
        // A failed write acknowledges nothing: the next one covers its deliveries too.
        if (state == PendingAcknowledgement::Written && front.client) {
            // Once the log has them, the list need not keep their ids.
            std::shared_ptr<bool> alive = alive_;
            front.client->acknowledgeHanded(
                front.handedMark, [this, alive, taken = std::move(front.taken), session = front.session](bool recorded) {
                    if (!*alive || !recorded) return;
                    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                        if (it.value() != session) continue;
                        const auto kept = taken_.constFind(it.key());
                        if (kept != taken_.cend() && kept.value() == session) taken_.erase(kept);
                    }
                });
        }
        acknowledgements_.pop_front();
    }
}

void ChatKit::finishRecentListWrites() {
    if (recentChangePending_) {
        recentChangePending_ = false;
        recentChangeTimer_->stop();
        recentListDirty_ = true;
    }
    if (recentListDirty_) queueRecentListWrite();
    recentListWriter_->waitForDone();
    recentListWrites_ = 0;
    // The session's last deliveries are taken now, not at the next launch.
    acknowledgeWritten();
}

void ChatKit::loadRecentList() { loadRecentPage(client_, keptList().conversations, moves_, {}); }

void ChatKit::loadRecentPage(realtime::Client* client, const QStringList& saved, quint64 movesBefore,
                             QList<realtime::ConversationPtr> found) {
    // Page after page until one comes back short: a long-serving doctor's list has no cap.
    client->conversationQuery()
        .whereMembersContain(clientId_)
        .orderByDescending(QStringLiteral("updatedAt"))
        .setLimit(kRecentPageSize)
        .setSkip(int(found.size()))
        .findConversations([this, client, saved, movesBefore, found](QList<realtime::ConversationPtr> page,
                                                                     const realtime::Error& error) mutable {
            if (client != client_ || error.isError()) return;
            const bool last = page.size() < kRecentPageSize;
            found += page;
            if (!last) {
                loadRecentPage(client, saved, movesBefore, std::move(found));
                return;
            }
            const QList<realtime::ConversationPtr> list = mergeRecentList(found, saved, movesBefore);
            setRecentList(list);
            saveRecentList();
            emit recentConversationsChanged();
            unreadChanged();
            // The pages read on the way are freed.
            ui::MemoryTrim::soon();
            // The names are asked for after the list is on show, in turns of their own.
            QTimer::singleShot(0, this, [this, client, list] { askProfilesOfList(client, list, 0); });
        });
}

void ChatKit::askProfilesOfList(realtime::Client* client, const QList<realtime::ConversationPtr>& list,
                                qsizetype from) {
    // The session changed meanwhile: its own list asks for its people.
    if (client != client_) return;
    const qsizetype end = std::min(list.size(), from + kProfileAskRows);
    QStringList people;
    people.reserve(2 * (end - from));
    for (qsizetype i = from; i < end; ++i) {
        const realtime::ConversationPtr& conversation = list[i];
        const QString peer = service_->peerIdOfConversation(conversation);
        if (!peer.isEmpty()) people.append(peer);
        if (const auto& last = conversation->lastMessage()) people.append(last->clientId());
    }
    fetchProfilesForClientIds(people);
    if (end < list.size())
        QTimer::singleShot(0, this, [this, client, list, end] { askProfilesOfList(client, list, end); });
}

ChatKit::Recency ChatKit::recencyOf(const realtime::ConversationPtr& conversation) {
    const auto& last = conversation->lastMessage();
    // Message sequences run across conversations: at the same time, the later message is the newer news.
    return {std::max(conversation->updateAt(), last ? last->sendTimestamp() : qint64(0)), last ? last->sequence() : 0};
}

QList<realtime::ConversationPtr> ChatKit::mergeRecentList(const QList<realtime::ConversationPtr>& found,
                                                         const QStringList& saved, quint64 movesBefore) const {
    // Each id once, whichever list names it: the conversation that stands
    // for it (the pages' object replaces an earlier session's) and where it
    // stands. Every list is walked once, with one look-up per entry.
    struct Slot {
        realtime::ConversationPtr conversation;
        bool inPages = false;
        bool saved = false;
        bool listed = false;
    };
    const QList<realtime::ConversationPtr> before = recentConversations();
    std::vector<Slot> entries;
    entries.reserve(size_t(found.size() + before.size()));
    // One more than the slot's index: a fresh entry reads 0.
    QHash<QString, size_t> slotOf;
    slotOf.reserve(found.size() + before.size());
    const auto slotFor = [&](const realtime::ConversationPtr& conversation) -> size_t {
        size_t& place = slotOf[conversation->conversationId()];
        if (place == 0) {
            entries.push_back(Slot{conversation});
            place = entries.size();
        }
        return place - 1;
    };

    // Newest activity first, messages included; each key is worked out once, ties keep the pages' order.
    std::vector<std::pair<Recency, qsizetype>> order;
    order.reserve(size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) order.emplace_back(recencyOf(found[i]), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> pageSlots;
    pageSlots.reserve(order.size());
    for (const auto& [recency, index] : order) {
        Slot& slot = entries[slotFor(found[index])];
        // The last of the pages' entries of an id stands for it.
        slot.conversation = found[index];
        slot.inPages = true;
        pageSlots.push_back(size_t(&slot - entries.data()));
    }
    std::vector<size_t> beforeSlots;
    std::vector<bool> movedSince;
    beforeSlots.reserve(size_t(before.size()));
    movedSince.reserve(size_t(before.size()));
    for (const auto& conversation : before) {
        beforeSlots.push_back(slotFor(conversation));
        movedSince.push_back(movedAt_.value(conversation->conversationId()) > movesBefore);
    }
    std::vector<size_t> savedSlots;
    savedSlots.reserve(size_t(saved.size()));
    for (const QString& id : saved) {
        const auto it = slotOf.constFind(id);
        if (it == slotOf.constEnd() || !entries[*it - 1].inPages) continue;
        entries[*it - 1].saved = true;
        savedSlots.push_back(*it - 1);
    }

    QList<realtime::ConversationPtr> list;
    list.reserve(qsizetype(entries.size()));
    // What moved to the top while the pages were read (the session's offline
    // messages are handed before the first page answers) is newer than the
    // kept order and than the pages: it stays on top, in the order it moved.
    for (size_t j = 0; j < beforeSlots.size(); ++j) {
        Slot& slot = entries[beforeSlots[j]];
        if (!movedSince[j] || slot.listed) continue;
        slot.listed = true;
        list.append(slot.conversation);
    }
    // Conversations the list held that the pages do not place stay next, in their order.
    QList<realtime::ConversationPtr> placed;
    placed.reserve(qsizetype(entries.size()));
    // Conversations with news since the last launch come first among the pages', newest first.
    for (size_t k = 0; k < order.size(); ++k) {
        Slot& slot = entries[pageSlots[k]];
        const realtime::ConversationPtr& conversation = found[order[k].second];
        if (conversation->unreadMessagesCount() <= 0 || slot.saved || slot.listed) continue;
        slot.listed = true;
        placed.append(conversation);
    }
    // Then the kept list's order.
    for (size_t index : savedSlots) {
        Slot& slot = entries[index];
        if (slot.listed) continue;
        slot.listed = true;
        placed.append(slot.conversation);
    }
    for (size_t index : beforeSlots) {
        Slot& slot = entries[index];
        if (slot.listed) continue;
        slot.listed = true;
        list.append(slot.conversation);
    }
    list.append(placed);
    return list;
}

QList<realtime::ConversationPtr> ChatKit::recentConversations() const {
    if (!recentInOrder_) {
        QList<realtime::ConversationPtr> list;
        list.reserve(qsizetype(recentByStamp_.size()));
        for (auto it = recentByStamp_.crbegin(); it != recentByStamp_.crend(); ++it) list.append(it->second);
        recentInOrder_ = std::move(list);
    }
    return *recentInOrder_;
}

void ChatKit::setRecentList(const QList<realtime::ConversationPtr>& list) {
    clearRecentList();
    const bool serviceCounts = serviceCountsUnread();
    recentStamps_.reserve(list.size());
    // The first one gets the highest stamp.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        const realtime::ConversationPtr& conversation = *it;
        const QString id = conversation->conversationId();
        const quint64 stamp = ++lastStamp_;
        // Each stamp is the highest yet: it goes at the end, without a search.
        recentByStamp_.emplace_hint(recentByStamp_.end(), stamp, conversation);
        recentStamps_.insert(id, stamp);
        int& count = unread_[id];
        if (id == activeConversationId_)
            count = 0;
        else if (serviceCounts)
            // The service's count covers what earlier sessions received and never read.
            count = conversation->unreadMessagesCount();
        else
            count = std::max(count, conversation->unreadMessagesCount());
        // Only the listed conversations count in the total, each once.
        unreadTotal_ += count;
    }
    recentInOrder_ = list;
}

void ChatKit::clearRecentList() {
    recentByStamp_.clear();
    recentStamps_.clear();
    recentInOrder_.reset();
    unreadTotal_ = 0;
}

void ChatKit::moveToTop(const realtime::ConversationPtr& conversation) {
    const QString id = conversation->conversationId();
    movedAt_.insert(id, ++moves_);
    const auto found = recentStamps_.constFind(id);
    if (found != recentStamps_.constEnd()) {
        // Deliveries come in runs per conversation: the top one stays where it is.
        if (*found == lastStamp_) {
            recentByStamp_[lastStamp_] = conversation;
            // A list shared with a write under way is not copied for the same object.
            if (recentInOrder_ && recentInOrder_->constFirst() != conversation) recentInOrder_->first() = conversation;
            recentChanged();
            return;
        }
        recentByStamp_.erase(*found);
    } else {
        // Newly listed: its count joins the total.
        unreadTotal_ += unread_.value(id);
    }
    const quint64 stamp = ++lastStamp_;
    recentByStamp_.emplace(stamp, conversation);
    recentStamps_.insert(id, stamp);
    recentInOrder_.reset();
    recentChanged();
}

void ChatKit::recentChanged() {
    // A burst of deliveries (a session's offline messages) saves and redraws once a frame.
    if (recentChangePending_) return;
    recentChangePending_ = true;
    recentChangeTimer_->start();
}

void ChatKit::flushRecentChange() {
    if (!recentChangePending_) return;
    recentChangePending_ = false;
    recentChangeTimer_->stop();
    saveRecentList();
    emit recentConversationsChanged();
    unreadChanged();
}

void ChatKit::insertRecentConversation(const realtime::ConversationPtr& conversation) {
    if (!conversation) return;
    moveToTop(conversation);
    const QString peer = service_->peerIdOfConversation(conversation);
    if (!peer.isEmpty()) fetchProfilesForClientIds({peer});
}

void ChatKit::removeRecentConversation(const QString& conversationId) {
    const auto found = recentStamps_.find(conversationId);
    if (found == recentStamps_.end()) return;
    unreadTotal_ -= unread_.value(conversationId);
    recentByStamp_.erase(*found);
    recentStamps_.erase(found);
    recentInOrder_.reset();
    unread_.remove(conversationId);
    movedAt_.remove(conversationId);
    saveRecentList();
    emit recentConversationsChanged();
    unreadChanged();
}

int ChatKit::unreadCountForConversationId(const QString& conversationId) const {
    return unread_.value(conversationId);
}

int ChatKit::totalUnreadCount() const { return unreadTotal_; }

void ChatKit::setUnread(const QString& conversationId, int count) {
    int& stored = unread_[conversationId];
    // Only the listed conversations count in the total.
    if (recentStamps_.contains(conversationId)) unreadTotal_ += count - stored;
    stored = count;
}

void ChatKit::clearUnread() {
    unread_.clear();
    unreadTotal_ = 0;
}

bool ChatKit::serviceCountsUnread() { return realtime::Client::userOptions().unreadCountsEnabled; }

void ChatKit::unreadChanged() { emit totalUnreadCountChanged(totalUnreadCount()); }

void ChatKit::setActiveConversationId(const QString& conversationId) { activeConversationId_ = conversationId; }

ConversationViewController* ChatKit::activeConversationController() const {
    return qobject_cast<ConversationViewController*>(activeController_.data());
}

void ChatKit::setActiveConversationController(ConversationViewController* controller) {
    activeController_ = controller;
}

void ChatKit::markConversationAsRead(const realtime::ConversationPtr& conversation) {
    if (!conversation) return;
    const bool had = unread_.value(conversation->conversationId()) > 0;
    setUnread(conversation->conversationId(), 0);
    if (isOpened()) conversation->markAsRead({});
    if (had) {
        saveRecentList();
        emit recentConversationsChanged();
        unreadChanged();
    }
}

void ChatKit::increaseUnreadCount(const realtime::ConversationPtr& conversation) {
    if (!conversation) return;
    setUnread(conversation->conversationId(), unread_.value(conversation->conversationId()) + 1);
    saveRecentList();
    emit recentConversationsChanged();
    unreadChanged();
}

void ChatKit::handleRemoteNotification(const QVariantMap&) {
    if (isOpened()) loadRecentList();
}

void ChatKit::syncBadge(ui::ViewController* controller) {
    if (badge_) badge_(totalUnreadCount(), controller);
}

void ChatKit::receive(const realtime::ConversationPtr& conversation, const realtime::Message& message) {
    const auto known = taken_.find(message.messageId());
    if (known != taken_.end()) {
        // Taken and written before the log recorded it (a crash, or a session
        // replaced in between): not again. This session acknowledges it.
        known.value() = session_;
        saveRecentList();
        return;
    }
    taken_.insert(message.messageId(), session_);
    const QString id = conversation->conversationId();
    if (id == activeConversationId_) {
        setUnread(id, 0);
        conversation->markAsRead({});
    } else if (serviceCountsUnread()) {
        // A delivery carries the service's count as of its delivery, this message included.
        setUnread(id, conversation->unreadMessagesCount());
    } else {
        setUnread(id, unread_.value(id) + 1);
    }
    // A conversation new to the list shows its peer, who need not be the sender
    // (a line from this person's other device).
    const bool listed = recentStamps_.contains(id);
    moveToTop(conversation);
    askSenderProfile(message.clientId());
    if (!listed) askSenderProfile(service_->peerIdOfConversation(conversation));
    emit messageReceived(conversation, message);
}

void ChatKit::askSenderProfile(const QString& clientId) {
    if (clientId.isEmpty() || profiles_.contains(clientId)) return;
    // A burst of deliveries (a session's offline messages) asks once for all
    // its senders, after the deliveries already queued.
    const bool pending = !sendersToAsk_.isEmpty();
    sendersToAsk_.insert(clientId);
    if (pending) return;
    QTimer::singleShot(0, this, [this] {
        const QStringList senders(sendersToAsk_.begin(), sendersToAsk_.end());
        sendersToAsk_.clear();
        fetchProfilesForClientIds(senders);
    });
}

}  // namespace chatkit
