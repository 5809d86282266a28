#include "realtime/ClientWorker.h"

#include <algorithm>

#include <QFileInfo>
#include <QThread>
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

Error ClientWorker::openSession(const QString& clientId, bool force, Reply* reply) {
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
    error = db->openSession(clientId, tag_, force, &session);
    if (error.isError()) return error;
    clientId_ = clientId;
    sessionId_ = session;
    key_ = key;
    cursor_ = position;
    sessionStart_ = position;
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
    if (sessionId_ == 0 || !store_ || stopping_) return;
    // The device's log takes in what the client wrote to it meanwhile.
    if (log_) log_->checkpointIfDue();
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
    bool kicked = false;
    if (!store_->sessionKicked(sessionId_, &kicked).isError() && kicked) {
        stopWatching();
        sessionId_ = 0;
        if (events_.kicked) events_.kicked();
        return;
    }
    deliverPending();
}

void ClientWorker::deliverPending() {
    // A batch already asked for the next one: that one reads on from the cursor.
    if (nextBatchQueued_ || stopping_) return;
    const qint64 before = cursor_;
    DeliveryBatch batch;
    readRunning_ = true;
    const Error error = store_->pendingDeliveries(clientId_, sessionId_, &cursor_, &batch.deliveries);
    readRunning_ = false;
    if (error.isError()) return;  // the next tick tries again
    if (cursor_ == before) return;
    // The client saves the position once the app has taken these.
    batch.key = key_;
    batch.upTo = cursor_;
    batch.from = before;
    batch.sessionId = sessionId_;
    batch.readEpoch = readEpoch_;
    if (events_.delivered) events_.delivered(std::move(batch));
    // One batch a turn: a long catch-up (a busy doctor back after days) lets
    // the client's commands and its shutdown in between its batches.
    nextBatchQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, epoch = readEpoch_] {
            nextBatchQueued_ = false;
            // After a re-read was asked for, the next change or poll reads:
            // a log that keeps failing is not read for in a tight loop.
            if (epoch != readEpoch_) return;
            if (!shutDown_ && !stopping_ && sessionId_ != 0 && store_) deliverPending();
        },
        Qt::QueuedConnection);
}

void ClientWorker::rereadDeliveries(quint64 epoch, qint64 sessionId, qint64 from) {
    readEpoch_ = epoch;
    // A session opened since read its dropped batches from its start.
    cursor_ = sessionId == sessionId_ ? std::min(cursor_, from) : sessionStart_;
    // The next poll reads even if nothing changed in the service.
    dataVersion_ = -1;
}

}  // namespace realtime
