// The component's participant profiles: the cache, and the lookups that fill it.
#include "chatkit/ChatKit.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <utility>

#include "background/BackgroundPriority.h"
#include "ui/MemoryTrim.h"

namespace chatkit {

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
        // The lookups and their sorting give way to the GUI thread.
        background::applyBackgroundPriority();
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
                background::applyBackgroundPriority();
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

}  // namespace chatkit
