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
#include <atomic>
#include <utility>

#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationListController.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Conversation.h"
#include "realtime/ConversationQuery.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/MessageBar.h"
#include "ui/NavigationController.h"
#include "ui/Pasteboard.h"
#include "ui/ProgressHud.h"
#include "ui/Image.h"
#include "ui/MemoryTrim.h"
#include "ui/Window.h"

namespace chatkit {

namespace {

std::unique_ptr<ChatKit>& instance() {
    static std::unique_ptr<ChatKit> kit;
    return kit;
}

// Seconds the component's own notifications and result overlays stay.
constexpr double kNotificationSeconds = 1.0;
constexpr double kResultOverlaySeconds = 1.0;

void later(QObject* context, std::function<void()> call) { QTimer::singleShot(0, context, std::move(call)); }

}  // namespace

ChatKit& ChatKit::sharedInstance() {
    auto& kit = instance();
    if (!kit) kit.reset(new ChatKit());
    return *kit;
}

void ChatKit::destroySharedInstance() { instance().reset(); }

ChatKit::ChatKit()
    : service_(std::make_unique<ConversationService>(*this)),
      requests_(std::make_shared<ProfileRequests>()),
      profileWorker_(std::make_unique<QThreadPool>()),
      profileBatchWorkers_(std::make_unique<QThreadPool>()),
      alive_(std::make_shared<bool>(true)),
      recentChangeTimer_(new QTimer(this)),
      recentListSaveTimer_(new QTimer(this)),
      recentListWriter_(std::make_unique<QThreadPool>()) {
    // Asks are sorted into batches one after the other, in the order they came;
    // lookups of one batch wait on each other in the program, and a few
    // batches go at once.
    profileWorker_->setMaxThreadCount(1);
    profileBatchWorkers_->setMaxThreadCount(kProfileBatchesAtOnce);
    // One writer: the writes of the recent list happen in the order they were queued.
    recentListWriter_->setMaxThreadCount(1);
    recentChangeTimer_->setSingleShot(true);
    recentChangeTimer_->setInterval(kRecentChangeDelayMs);
    connect(recentChangeTimer_, &QTimer::timeout, this, &ChatKit::flushRecentChange);
    recentListSaveTimer_->setSingleShot(true);
    connect(recentListSaveTimer_, &QTimer::timeout, this, [this] {
        if (recentListWrites_ == 0 && recentListDirty_) queueRecentListWrite();
    });
    // The last list reaches its file before the program ends.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ChatKit::finishRecentListWrites);
}

ChatKit::~ChatKit() {
    *alive_ = false;
    // A change still waiting for its save is not lost.
    finishRecentListWrites();
    waitForProfileWorker();
    if (client_) delete client_.data();
}

void ChatKit::waitForProfileWorker() {
    // A lookup in flight waits for an answer posted to the GUI thread (this
    // one): hand those over while waiting, or neither side would go on.
    // The sorting worker first: it may still queue batches.
    for (QThreadPool* pool : {profileWorker_.get(), profileBatchWorkers_.get()}) {
        while (!pool->waitForDone(5)) {
            if (QCoreApplication::instance())
                QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
    }
}

void ChatKit::stopProfileLookups() {
    profileLookupsStopped_ = true;
    {
        // The running ask starts no further batch.
        std::lock_guard lock(requests_->mutex);
        requests_->stopped = true;
    }
    profileWorker_->clear();
    profileBatchWorkers_->clear();
    waitForProfileWorker();
}

void ChatKit::setAppId(const QString& appId, const QString& clientKey) {
    appId_ = appId;
    clientKey_ = clientKey;
}

void ChatKit::setRealtimeConfiguration(const realtime::ClientConfiguration& configuration) {
    configuration_ = configuration;
    configuration_->tag = QString::fromUtf8(kClientTag);
    // A delivery is taken once the recent list and its counts are written.
    configuration_->appAcknowledgesDeliveries = true;
}

void ChatKit::setDeviceFolder(const QString& folder) { deviceFolder_ = folder; }

QString ChatKit::outboxFolder(const QString& deviceFolder) {
    return QDir(deviceFolder).filePath(QStringLiteral("chatkit/outbox"));
}

bool ChatKit::isOpened() const { return client_ && client_->status() == realtime::ClientStatus::Opened; }

ConversationService& ChatKit::conversationService() { return *service_; }

void ChatKit::openWithClientId(const QString& clientId, bool force, realtime::BooleanCallback callback) {
    if (appId_.isEmpty() || clientKey_.isEmpty() || !configuration_) {
        later(this, [callback] {
            if (callback)
                callback(false, realtime::Error::make(realtime::kErrorInvalidArgument,
                                                      localizedString(QString::fromUtf8(strings::kNotConfigured))));
        });
        return;
    }
    if (isOpened() && client_->clientId() == clientId) {
        later(this, [callback] {
            if (callback) callback(true, realtime::Error::none());
        });
        return;
    }
    // The same id asked again while its session opens (the app signs in to
    // chat again when a refreshed record confirms the stored one): one
    // session, and both callers hear its answer.
    if (client_ && clientId_ == clientId && client_->status() == realtime::ClientStatus::Opening) {
        openWaiters_.append(std::move(callback));
        return;
    }
    // Waiters of an opening session for another id: that session goes, and they hear so.
    if (!openWaiters_.isEmpty()) {
        later(this, [waiters = std::exchange(openWaiters_, {})] {
            const auto error = realtime::Error::make(realtime::kErrorClientNotOpened,
                                                     QStringLiteral("replaced by a sign-in for another id"));
            for (const auto& waiter : waiters)
                if (waiter) waiter(false, error);
        });
    }
    // A fresh session each time: the previous client may be closed, kicked or another id's.
    if (client_) retireClient(client_);
    const bool anotherId = clientId != clientId_;
    if (anotherId) {
        // The list of the id before is written as it stands, and no change of
        // it is left to write under the next id's name.
        const bool changePending = std::exchange(recentChangePending_, false);
        recentChangeTimer_->stop();
        if (changePending || recentListDirty_) queueRecentListWrite();
        if (changePending) unreadChanged();
        clearRecentList();
        clearUnread();
        taken_.clear();
        movedAt_.clear();
        emit recentConversationsChanged();
    }
    // Badges must survive a restart: only the service's counts (read marks
    // included) know what earlier sessions received and never read.
    realtime::ClientOptions options = realtime::Client::userOptions();
    if (!options.unreadCountsEnabled) {
        options.unreadCountsEnabled = true;
        realtime::Client::setUserOptions(options);
    }
    client_ = new realtime::Client(*configuration_, this);
    ++session_;
    clientId_ = clientId;
    if (anotherId) restoreKeptList();
    attachClient();
    QPointer<realtime::Client> opening = client_;
    client_->open(clientId, force, [this, opening, callback](bool succeeded, const realtime::Error& error) {
        QList<realtime::BooleanCallback> waiters;
        if (opening == client_) {
            waiters.swap(openWaiters_);
            if (succeeded) {
                forgetTakenIdsTheLogHas();
                loadRecentList();
            }
            emit sessionChanged();
        }
        if (callback) callback(succeeded, error);
        for (const auto& waiter : waiters)
            if (waiter) waiter(succeeded, error);
    });
}

void ChatKit::closeWithCallback(realtime::BooleanCallback callback) {
    if (!client_) {
        clientId_.clear();
        later(this, [callback] {
            if (callback) callback(true, realtime::Error::none());
        });
        return;
    }
    QPointer<realtime::Client> closing = client_;
    client_->close([this, closing, callback](bool succeeded, const realtime::Error& error) {
        if (closing == client_ && succeeded) {
            recentChangeTimer_->stop();
            if (std::exchange(recentChangePending_, false) || recentListDirty_) queueRecentListWrite();
            clientId_.clear();
            clearRecentList();
            clearUnread();
            taken_.clear();
            movedAt_.clear();
            emit recentConversationsChanged();
            unreadChanged();
            emit sessionChanged();
        }
        if (callback) callback(succeeded, error);
    });
}

void ChatKit::retireClient(realtime::Client* client) {
    // Its commands still in flight (a send, a forwarding's fetch) answer
    // their callers: the client stays until each has answered or timed out.
    if (client->status() != realtime::ClientStatus::Closed && client->status() != realtime::ClientStatus::Initial)
        client->close({});
    QPointer<realtime::Client> retired = client;
    const auto grace = client->commandTimeout() + std::chrono::milliseconds(kRetiredClientGraceMs);
    QTimer::singleShot(grace, this, [retired] {
        if (retired) retired->deleteLater();
    });
}

void ChatKit::attachClient() {
    realtime::Client* client = client_;
    connect(client, &realtime::Client::didReceiveTypedMessage, this,
            [this, client](realtime::ConversationPtr conversation, realtime::Message message) {
                if (client == client_) receive(conversation, message);
            });
    connect(client, &realtime::Client::didOffline, this, [this, client](realtime::Error error) {
        if (client == client_) handleOffline(error);
    });
}

// --- profiles -------------------------------------------------------------

ParticipantPtr ChatKit::cachedProfileForClientId(const QString& clientId) const { return profiles_.value(clientId); }

std::optional<QList<ParticipantPtr>> ChatKit::cachedProfilesForClientIds(const QStringList& clientIds) const {
    QList<ParticipantPtr> result;
    for (const QString& id : clientIds) {
        ParticipantPtr participant = profiles_.value(id);
        if (!participant) return std::nullopt;
        result.append(participant);
    }
    return result;
}

void ChatKit::cacheProfiles(const QList<ParticipantPtr>& participants) {
    QStringList ids;
    for (const ParticipantPtr& participant : participants) {
        if (!participant || participant->clientId().isEmpty()) continue;
        profiles_.insert(participant->clientId(), participant);
        ids.append(participant->clientId());
    }
    if (ids.isEmpty()) return;
    {
        // A cached profile is not asked for (and replaced by the program's answer) later.
        std::lock_guard lock(requests_->mutex);
        for (const QString& id : ids) requests_->requested.insert(id);
    }
    emit profilesUpdated(ids);
}

void ChatKit::removeAllCachedProfiles() {
    profiles_.clear();
    sendersToAsk_.clear();
    {
        std::lock_guard lock(requests_->mutex);
        requests_->requested.clear();
        // Answers still on their way belong to the dropped cache.
        ++requests_->generation;
    }
    emit profilesUpdated({});
}

void ChatKit::setFetchProfilesHook(FetchProfilesHook hook) {
    fetchProfiles_ = hook ? std::make_shared<FetchProfilesHook>(std::move(hook)) : nullptr;
}

void ChatKit::fetchProfilesForClientIds(const QStringList& clientIds) {
    if (!fetchProfiles_ || profileLookupsStopped_ || clientIds.isEmpty()) return;
    std::shared_ptr<FetchProfilesHook> hook = fetchProfiles_;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<ProfileRequests> requests = requests_;
    ChatKit* kit = this;
    QThreadPool* workers = profileBatchWorkers_.get();
    quint64 generation = 0;
    {
        std::lock_guard lock(requests_->mutex);
        generation = requests_->generation;
    }
    // The program's lookups wait for answers delivered on the GUI thread, so
    // they must never run there; sorting out what to ask does not either.
    profileWorker_->start([hook, clientIds, alive, requests, generation, kit, workers] {
        QStringList ids;
        {
            std::lock_guard lock(requests->mutex);
            // Asked for a cache that has been dropped since.
            if (generation != requests->generation) return;
            for (const QString& id : clientIds) {
                // Marked as asked at once, so a repeated id is skipped too.
                if (id.isEmpty() || requests->requested.contains(id)) continue;
                requests->requested.insert(id);
                ids.append(id);
            }
        }
        // Batches are queued in order, so the first rows' names come first;
        // a few run at once, so the program's queries follow each other
        // without waiting for the previous batch's answer to be handled.
        for (qsizetype from = 0; from < ids.size(); from += kProfileBatchSize) {
            {
                std::lock_guard lock(requests->mutex);
                if (requests->stopped) return;
            }
            const QStringList batch = ids.mid(from, kProfileBatchSize);
            workers->start([hook, batch, alive, requests, generation, kit] {
                {
                    std::lock_guard lock(requests->mutex);
                    if (requests->stopped) return;
                }
                auto answered = std::make_shared<std::atomic_bool>(false);
                (*hook)(batch, [=](QList<ParticipantPtr> participants, const realtime::Error& error) {
                    if (answered->exchange(true)) return;
                    // A failed batch leaves its ids shown by their client id, and not asked for again.
                    if (error.isError()) return;
                    // Sorted out here, where the answer comes: the GUI thread only takes it in.
                    const QList<ParticipantPtr> known = answerForBatch(batch, participants);
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [=] {
                            if (!*alive) return;
                            {
                                std::lock_guard lock(requests->mutex);
                                if (generation != requests->generation) return;
                            }
                            kit->takeProfiles(known);
                        },
                        Qt::QueuedConnection);
                });
            });
        }
    });
}

QList<ParticipantPtr> ChatKit::answerForBatch(const QStringList& asked, const QList<ParticipantPtr>& participants) {
    const QSet<QString> askedIds(asked.begin(), asked.end());
    QList<ParticipantPtr> known;
    known.reserve(asked.size());
    QSet<QString> answered;
    for (const ParticipantPtr& participant : participants) {
        if (!participant || !askedIds.contains(participant->clientId())) continue;
        known.append(participant);
        answered.insert(participant->clientId());
    }
    // Ids the program left out are shown by their client id.
    for (const QString& id : asked)
        if (!answered.contains(id)) known.append(BasicParticipant::make(id));
    return known;
}

void ChatKit::takeProfiles(const QList<ParticipantPtr>& participants) {
    // Their ids are marked as asked already.
    QStringList ids;
    ids.reserve(participants.size());
    for (const ParticipantPtr& participant : participants) {
        profiles_.insert(participant->clientId(), participant);
        ids.append(participant->clientId());
    }
    if (!ids.isEmpty()) emit profilesUpdated(ids);
    // The lookups' rows and pages are freed by now; once the last batch is in,
    // what the allocator keeps of them goes back.
    ui::MemoryTrim::soon();
}

// --- input plug-ins ---------------------------------------------------------

void ChatKit::registerInputPlugin(InputPlugin plugin) {
    if (!plugins_.contains(plugin)) plugins_.append(plugin);
}

// --- recent list and unread counts ---------------------------------------------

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
    QJsonObject unread;
    for (auto it = snapshot.unread.cbegin(); it != snapshot.unread.cend(); ++it)
        if (it.value() > 0) unread.insert(it.key(), it.value());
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
    for (auto it = taken_.begin(); it != taken_.end();) {
        if (it.value() == 0 && client_->isTaken(it.key()))
            it = taken_.erase(it);
        else
            ++it;
    }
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
        if (state == PendingAcknowledgement::Written && front.client &&
            front.client->acknowledgeHanded(front.handedMark)) {
            for (auto it = front.taken.cbegin(); it != front.taken.cend(); ++it) {
                if (it.value() != front.session) continue;
                const auto kept = taken_.constFind(it.key());
                if (kept != taken_.cend() && kept.value() == front.session) taken_.erase(kept);
            }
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

// --- hooks and the component's own behaviour ---------------------------------

void ChatKit::conversationSelected(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                                   ConversationListController* controller) {
    if (selected_) {
        selected_(indexPath, conversation, controller);
        return;
    }
    if (!controller || !controller->navigationController() || !conversation) return;
    auto* screen = new ConversationViewController(ConversationViewController::OpenBy::ConversationId,
                                                  conversation->conversationId());
    controller->navigationController()->pushViewController(screen, true);
}

void ChatKit::conversationDeleted(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                                  ConversationListController* controller) {
    if (deleted_) deleted_(indexPath, conversation, controller);
}

void ChatKit::conversationInvalid(const QString& conversationId, ConversationViewController* controller,
                                  const QString& administratorId, const realtime::Error& error) {
    if (invalid_) {
        ParticipantPtr administrator = cachedProfileForClientId(administratorId);
        if (!administrator) administrator = BasicParticipant::make(administratorId);
        invalid_(conversationId, controller, administrator, error);
        return;
    }
    // The service's own wording is for the log, not for the person.
    showNotification(controller, localizedString(QString::fromUtf8(strings::kLoadFailed)), QString(),
                     kNotificationError);
}

void ChatKit::latestMessagesLoaded(ConversationViewController* controller, bool succeeded,
                                   const realtime::Error& error) {
    if (loaded_) {
        loaded_(controller, succeeded, error);
        return;
    }
    if (controller && controller->isViewLoaded()) overlayAction(controller, controller->view(), {}, kOverlayHide);
}

QList<MenuItem> ChatKit::menuItemsForMessage(const realtime::Message& message, ConversationViewController* controller) {
    if (longPress_) {
        QVariantMap userInfo;
        userInfo.insert(QString::fromUtf8(kConversationViewControllerKey),
                        QVariant::fromValue<QObject*>(controller));
        return longPress_(message, userInfo);
    }
    if (message.mediaType() != realtime::kMediaTypeText) return {};
    const QString text = message.text();
    return {MenuItem{localizedString(QString::fromUtf8(strings::kCopy)),
                     [text] { ui::Pasteboard::general().setString(text); }}};
}

void ChatKit::overlayAction(ui::ViewController* controller, QWidget* view, const QString& title, int type) {
    if (overlay_) {
        overlay_(controller, view, title, type);
        return;
    }
    if (!view) return;
    switch (type) {
    case kOverlayShow: {
        ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(view, true, true);
        hud->setLabelText(title);
        break;
    }
    case kOverlayHide:
        ui::ProgressHud::hideAllHudsForView(view, true);
        break;
    case kOverlayError:
    case kOverlaySuccess: {
        ui::ProgressHud* hud = ui::ProgressHud::showHudAddedTo(view, true, true);
        hud->setCustomImage(ui::ProgressHud::bundleImage(type == kOverlayError ? QStringLiteral("error")
                                                                                : QStringLiteral("success")));
        hud->setLabelText(title);
        hud->hide(true, kResultOverlaySeconds);
        break;
    }
    default:
        break;
    }
}

void ChatKit::showNotification(ui::ViewController* controller, const QString& title, const QString& subtitle,
                               int type) {
    if (notification_) {
        notification_(controller, title, subtitle, type);
        return;
    }
    const ui::MessageBarStyle style = type == kNotificationError     ? ui::MessageBarStyle::Error
                                      : type == kNotificationSuccess ? ui::MessageBarStyle::Success
                                                                     : ui::MessageBarStyle::Information;
    ui::MessageBar::showMessage(title, subtitle, style, kNotificationSeconds);
}

QList<RowAction> ChatKit::editActionsForConversation(ui::IndexPath indexPath,
                                                     const realtime::ConversationPtr& conversation,
                                                     ConversationListController* controller) {
    QPointer<ConversationListController> list = controller;
    QList<RowAction> defaults{RowAction{localizedString(QString::fromUtf8(strings::kDelete)),
                                        [this, conversation, list](ui::IndexPath path) {
                                            removeRecentConversation(conversation->conversationId());
                                            conversationDeleted(path, conversation, list);
                                        }}};
    if (editActions_) {
        std::optional<QList<RowAction>> answer = editActions_(indexPath, defaults, conversation, controller);
        if (answer) return *answer;
    }
    return defaults;
}

void ChatKit::previewLocationMessage(const Location& location, const QString& text) {
    if (location_) {
        location_(location, text);
        return;
    }
    ui::MessageBar::showMessage(text,
                                QStringLiteral("%1, %2").arg(location.latitude).arg(location.longitude),
                                ui::MessageBarStyle::Information, kNotificationSeconds);
}

void ChatKit::handleOffline(const realtime::Error& error) {
    emit sessionChanged();
    if (askingToReconnect_) return;
    ui::Window* window = ui::Application::mainWindow();
    if (!window || !window->rootViewController()) {
        // Nobody to ask: the session stays closed until the program reopens it.
        answerReconnection(error, false);
        return;
    }
    askingToReconnect_ = true;
    auto* alert = new ui::AlertController(localizedString(QString::fromUtf8(strings::kKickedTitle)),
                                          localizedString(QString::fromUtf8(strings::kKickedMessage)));
    QPointer<ChatKit> self = this;
    alert->addAction(localizedString(QString::fromUtf8(strings::kCancel)), ui::AlertAction::Style::Cancel,
                     [self, error] {
                         if (self) self->answerReconnection(error, false);
                     });
    alert->addAction(localizedString(QString::fromUtf8(strings::kReconnect)), ui::AlertAction::Style::Default,
                     [self, error] {
                         if (self) self->answerReconnection(error, true);
                     });
    alert->show(true);
}

void ChatKit::answerReconnection(const realtime::Error& error, bool granted) {
    askingToReconnect_ = false;
    QPointer<ChatKit> self = this;
    ReconnectCallback done = [self](bool succeeded, const realtime::Error&) {
        if (self && succeeded) emit self->sessionChanged();
    };
    if (reconnect_) {
        reconnect_(error, granted, activeConversationController(), done);
        return;
    }
    if (!granted) {
        done(false, error);
        return;
    }
    openWithClientId(clientId_, true, done);
}

}  // namespace chatkit
