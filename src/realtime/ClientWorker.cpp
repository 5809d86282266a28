#include "realtime/ClientWorker.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace realtime {

ClientWorker::ClientWorker(QString dataDir, QString tag, WorkerEvents events)
    : dataDir_(std::move(dataDir)), tag_(std::move(tag)), events_(std::move(events)) {}

ClientWorker::~ClientWorker() = default;

Store* ClientWorker::store(Error* error) {
    if (!store_) store_ = Store::open(dataDir_, error);
    return store_.get();
}

Error ClientWorker::openSession(const QString& clientId, bool force) {
    Error error;
    Store* db = store(&error);
    if (!db) return error;
    if (sessionId_ != 0) closeSession();
    qint64 session = 0;
    qint64 cursor = 0;
    error = db->openSession(clientId, tag_, force, &session, &cursor);
    if (error.isError()) return error;
    clientId_ = clientId;
    sessionId_ = session;
    cursor_ = cursor;
    dataVersion_ = -1;
    paused_ = false;
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(kPollIntervalMs);
        connect(timer_, &QTimer::timeout, this, [this] { poll(); });
    }
    timer_->start();
    // Offline messages go out right after the open's answer, before the first tick.
    QTimer::singleShot(0, this, [this, session] {
        if (sessionId_ == session) deliverPending();
    });
    return {};
}

Error ClientWorker::closeSession() {
    if (timer_) timer_->stop();
    if (sessionId_ == 0 || !store_) return {};
    const Error saved = store_->saveCursor(clientId_, tag_, cursor_);
    const Error closed = store_->closeSession(sessionId_);
    sessionId_ = 0;
    return saved.isError() ? saved : closed;
}

void ClientWorker::shutdown(QThread* home) {
    closeSession();
    delete timer_;
    timer_ = nullptr;
    store_.reset();
    moveToThread(home);
}

void ClientWorker::poll() {
    if (sessionId_ == 0 || !store_) return;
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
        timer_->stop();
        store_->saveCursor(clientId_, tag_, cursor_);
        sessionId_ = 0;
        if (events_.kicked) events_.kicked();
        return;
    }
    deliverPending();
}

void ClientWorker::deliverPending() {
    for (;;) {
        const qint64 before = cursor_;
        QList<Delivery> deliveries;
        const Error error = store_->pendingDeliveries(clientId_, sessionId_, &cursor_, &deliveries);
        if (error.isError()) return;  // the next tick tries again
        if (!deliveries.isEmpty() && events_.delivered) events_.delivered(std::move(deliveries));
        if (cursor_ == before) return;
        // Persisting the cursor keeps a reopened session from seeing these again.
        store_->saveCursor(clientId_, tag_, cursor_);
    }
}

}  // namespace realtime
