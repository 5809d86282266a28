#include "realtime/ClientWorker.h"

#include <algorithm>

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "servicewatch/ServiceFolderWatch.h"

namespace realtime {

ClientWorker::ClientWorker(const ClientConfiguration& configuration, WorkerEvents events)
    : dataDir_(configuration.dataDir),
      tag_(configuration.tag),
      deviceDir_(configuration.deviceDir),
      openedConversations_(configuration.openedConversations),
      events_(std::move(events)) {}

ClientWorker::~ClientWorker() = default;

Error ClientWorker::stopped() {
    return Error::make(kErrorServiceUnavailable, QStringLiteral("the realtime client has stopped"));
}

Store* ClientWorker::store(Error* error) {
    if (shutDown_) {
        if (error) *error = stopped();
        return nullptr;
    }
    if (!store_) {
        store_ = Store::open(dataDir_, error);
        if (store_)
            store_->setInterruptCheck([this] {
                if (!readRunning_ || !stopping_) return false;
                interrupted_ = true;
                return true;
            });
    }
    return store_.get();
}

Reply ClientWorker::read(const std::function<Reply(ClientWorker&)>& work) {
    Reply reply;
    if (stopping_) {
        reply.error = stopped();
        return reply;
    }
    readRunning_ = true;
    interrupted_ = false;
    reply = work(*this);
    readRunning_ = false;
    if (interrupted_) {
        reply = Reply();
        reply.error = stopped();
    }
    return reply;
}

QStringList ClientWorker::opened() const {
    return openedConversations_ && !clientId_.isEmpty() ? openedConversations_(clientId_) : QStringList();
}

Error ClientWorker::openSession(const QString& clientId, bool force, Reply* reply, const QString& credential) {
    Error error;
    Store* db = store(&error);
    if (!db) return error;
    if (!log_) {
        log_ = DeliveryLog::open(deviceDir_, &error);
        if (!log_) return error;
    }
    DeliveryLog::Key key{QString(), clientId, tag_};
    error = db->serviceId(&key.serviceId);
    if (error.isError()) return error;
    // Whatever the device's app took before is not delivered again.
    const qint64 position = log_->position(key, &error);
    if (error.isError()) return error;
    log_->forgetPassed(key);
    if (sessionId_ != 0) closeSession();
    qint64 session = 0;
    error = db->openSession(clientId, tag_, force, &session, credential);
    if (error.isError()) return error;
    clientId_ = clientId;
    sessionId_ = session;
    revoked_ = false;
    key_ = key;
    cursor_ = position;
    reply->log = log_;
    reply->key = key;
    dataVersion_ = -1;
    paused_ = false;
    watchService();
    // Offline messages go out right after the open's answer, before the first tick.
    QTimer::singleShot(0, this, [this, session] {
        if (sessionId_ == session) deliverPending();
    });
    return {};
}

Error ClientWorker::asSession(bool writes, const std::function<Error(Store& store)>& work) {
    Error error;
    Store* db = store(&error);
    if (!db) return error;
    error = db->asSession(sessionId_, writes, [&] { return work(*db); });
    if (error.code == kErrorSessionRevoked) sessionRevoked();
    return error;
}

void ClientWorker::sessionRevoked() {
    if (revoked_ || sessionId_ == 0) return;
    revoked_ = true;
    stopWatching();
    if (events_.revoked) events_.revoked();
}

Error ClientWorker::closeSession() {
    stopWatching();
    if (sessionId_ == 0 || !store_) return {};
    const Error closed = store_->closeSession(sessionId_);
    sessionId_ = 0;
    return closed;
}

void ClientWorker::shutdown(QThread* home) {
    shutDown_ = true;
    closeSession();
    delete watch_;
    watch_ = nullptr;
    delete recheck_;
    recheck_ = nullptr;
    delete lateRecheck_;
    lateRecheck_ = nullptr;
    store_.reset();
    moveToThread(home);
}

void ClientWorker::stopWatching() {
    if (!watch_) return;
    watch_->stop();
    recheck_->stop();
    lateRecheck_->stop();
}

QTimer* ClientWorker::makeRecheck(int delayMs) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    connect(timer, &QTimer::timeout, this, [this] { poll(); });
    return timer;
}

void ClientWorker::watchService() {
    if (!watch_) {
        watch_ = new servicewatch::ServiceFolderWatch(
            Store::databasePath(dataDir_), {kWatchedFallbackPollIntervalMs, kFallbackPollIntervalMs},
            [this](servicewatch::ServiceFolderWatch::Wake wake) {
                if (wake == servicewatch::ServiceFolderWatch::Wake::Change) changed();
                else poll();
            },
            this);
        recheck_ = makeRecheck(kRecheckDelayMs);
        lateRecheck_ = makeRecheck(kLateRecheckDelayMs);
    }
    watch_->start();
}

void ClientWorker::changed() {
    poll();
    if (sessionId_ == 0) return;
    recheck_->start();
    lateRecheck_->start();
}

void ClientWorker::poll() {
    if (sessionId_ == 0 || revoked_ || !store_ || stopping_) return;
    // The device's log takes in what was written to it meanwhile.
    checkpointLogSoon();
    // A service folder whose database went away counts as a dropped service.
    Error error;
    if (!QFileInfo::exists(Store::databasePath(dataDir_)))
        error = Error::make(kErrorServiceUnavailable, QStringLiteral("the realtime service is unreachable"));
    const qint64 version = error.isError() ? -1 : store_->dataVersion(&error);
    if (error.isError()) {
        if (!paused_) {
            paused_ = true;
            if (events_.paused) events_.paused(error);
        }
        return;
    }
    if (paused_) {
        paused_ = false;
        if (events_.resumed) events_.resumed();
        dataVersion_ = -1;
    }
    if (version == dataVersion_) return;
    dataVersion_ = version;
    Store::SessionState state = Store::SessionState::Open;
    if (!store_->sessionState(sessionId_, &state).isError()) {
        if (state == Store::SessionState::Kicked) {
            stopWatching();
            sessionId_ = 0;
            if (events_.kicked) events_.kicked();
            return;
        }
        if (state == Store::SessionState::Revoked) {
            sessionRevoked();
            return;
        }
    }
    deliverPending();
}

void ClientWorker::deliverPending() {
    // A batch already asked for the next one: that one reads on from the cursor.
    if (nextBatchQueued_ || stopping_ || revoked_) return;
    const qint64 before = cursor_;
    DeliveryBatch batch;
    readRunning_ = true;
    // Read in one snapshot with the session's check: a message committed
    // after a revocation is never read for the session it ended.
    const Error error = asSession(false, [&](Store& db) {
        return db.pendingDeliveries(clientId_, sessionId_, &cursor_, &batch.deliveries);
    });
    readRunning_ = false;
    if (error.isError()) return;  // the next tick tries again
    if (cursor_ == before) return;
    batch.upTo = cursor_;
    lookUpTaken(&batch);
    const bool cut = batch.upTo != cursor_;
    cursor_ = batch.upTo;
    if (cursor_ == before) return;
    // The client saves the position once the app has taken these.
    batch.key = key_;
    batch.sessionId = sessionId_;
    batch.recordsBefore = recordsRun_;
    if (events_.delivered) events_.delivered(std::move(batch));
    // A log that keeps failing is not read for in a tight loop.
    if (cut) return;
    // One batch a turn: a long catch-up (a busy doctor back after days) lets
    // the client's commands and its shutdown in between its batches.
    nextBatchQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            nextBatchQueued_ = false;
            if (!shutDown_ && !stopping_ && !revoked_ && sessionId_ != 0 && store_) deliverPending();
        },
        Qt::QueuedConnection);
}

void ClientWorker::lookUpTaken(DeliveryBatch* batch) {
    if (!log_) return;
    for (qsizetype i = 0; i < batch->deliveries.size(); ++i) {
        const Message& message = batch->deliveries[i].message;
        const std::optional<bool> taken = log_->remembers(key_, message.messageId());
        if (!taken) {
            // Handing on would let the position pass it unread: the batch
            // ends before it, and the next change or poll reads from there.
            batch->upTo = message.sequence() - 1;
            batch->deliveries.erase(batch->deliveries.begin() + i, batch->deliveries.end());
            dataVersion_ = -1;
            return;
        }
        if (*taken) batch->alreadyTaken.insert(message.messageId());
    }
}

Error ClientWorker::recordTaken(quint64 record, const std::vector<DeliveryLog::Taken>& taken) {
    if (!log_) return stopped();
    const Error error = log_->recordTaken(taken);
    if (!error.isError()) recordsRun_ = record;
    checkpointLogSoon();
    return error;
}

std::optional<QSet<QString>> ClientWorker::takenAmong(const QStringList& messageIds) {
    if (!log_ || clientId_.isEmpty()) return QSet<QString>();
    QSet<QString> taken;
    for (const QString& id : messageIds) {
        const std::optional<bool> found = log_->remembers(key_, id);
        if (!found) return std::nullopt;
        if (*found) taken.insert(id);
    }
    return taken;
}

void ClientWorker::checkpointLogSoon() {
    // Off this thread, which reads the next batches meanwhile.
    if (log_ && log_->checkpointDue()) QThreadPool::globalInstance()->start([log = log_] { log->checkpointIfDue(); });
}

}  // namespace realtime
