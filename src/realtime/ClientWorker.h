#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "realtime/ConversationData.h"
#include "realtime/Error.h"
#include "realtime/Store.h"

class QTimer;

namespace realtime {

// The answer of one command run on the worker.
struct Reply {
    Error error;
    QList<ConversationData> conversations;
    QList<Message> messages;
};

// Events the worker reports to its client, called on the worker thread.
struct WorkerEvents {
    std::function<void(QList<Delivery>)> delivered;
    std::function<void()> kicked;
    std::function<void(Error)> paused;
    std::function<void()> resumed;
};

// The client's own thread of work: one database connection, the session and
// its delivery cursor, and the poll that notices other connections' commits.
class ClientWorker : public QObject {
public:
    // How often the worker looks for commits of other connections.
    static constexpr int kPollIntervalMs = 20;

    ClientWorker(QString dataDir, QString tag, WorkerEvents events);
    ~ClientWorker() override;

    // Everything below runs on the worker thread.
    Store* store(Error* error);
    Error openSession(const QString& clientId, bool force);
    Error closeSession();
    const QString& clientId() const { return clientId_; }
    qint64 sessionId() const { return sessionId_; }
    // Stops the poll and lets go of the connection; ends on `home`.
    void shutdown(QThread* home);

private:
    void poll();
    void deliverPending();

    QString dataDir_;
    QString tag_;
    WorkerEvents events_;
    std::unique_ptr<Store> store_;
    QTimer* timer_ = nullptr;
    QString clientId_;
    qint64 sessionId_ = 0;
    qint64 cursor_ = 0;
    qint64 dataVersion_ = -1;
    bool paused_ = false;
};

}  // namespace realtime
