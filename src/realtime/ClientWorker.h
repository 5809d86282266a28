#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "realtime/ClientConfiguration.h"
#include "realtime/ConversationData.h"
#include "realtime/DeliveryBatch.h"
#include "realtime/DeliveryLog.h"
#include "realtime/Error.h"
#include "realtime/Store.h"

class QTimer;

namespace servicewatch {
class ServiceFolderWatch;
}

namespace realtime {

// The answer of one command run on the worker.
struct Reply {
    Error error;
    QList<ConversationData> conversations;
    QList<Message> messages;
    // An open's answer: where the client remembers what it hands.
    std::shared_ptr<DeliveryLog> log;
    DeliveryLog::Key key;
    // Message ids a look-up in the device's log found.
    QSet<QString> ids;
};

// Events the worker reports to its client, called on the worker thread.
struct WorkerEvents {
    std::function<void(DeliveryBatch)> delivered;
    std::function<void()> kicked;
    // The session's credential was revoked: the session is over.
    std::function<void()> revoked;
    std::function<void(Error)> paused;
    std::function<void()> resumed;
};

// The client's own thread of work: one database connection, the session and
// how far it has read (the device's saved position is moved once the app has
// taken the messages), the watch that notices other connections' commits, and
// every read and write of the device's delivery log, so the app's thread
// never waits on that file.
class ClientWorker : public QObject {
public:
    // Commits of other connections wake the worker through a watch on the
    // service's write-ahead log and folder; a poll only backs the watch up.
    // While the watch is in place, the poll has only an event that came too
    // early for both rechecks to catch, and an idle app should hardly wake:
    // every 10 s. While it cannot be (a file system without change events,
    // no watches left), the poll is what delivers: every 2 s.
    static constexpr int kWatchedFallbackPollIntervalMs = 10000;
    static constexpr int kFallbackPollIntervalMs = 2000;
    // A writer updates the log's shared index only after writing the log: a
    // look right at the event can come too early, one shortly after does not,
    // and a later one covers a writer held up in between (a busy machine).
    static constexpr int kRecheckDelayMs = 5;
    static constexpr int kLateRecheckDelayMs = 100;

    ClientWorker(const ClientConfiguration& configuration, WorkerEvents events);
    ~ClientWorker() override;

    // Everything below runs on the worker thread.
    Store* store(Error* error);
    Error openSession(const QString& clientId, bool force, Reply* reply, const QString& credential = QString());
    // Runs a command of the open session (its calls of `store`) as
    // Store::asSession does: refused once the session's credential is
    // revoked, which then ends the session here as the poll would.
    Error asSession(bool writes, const std::function<Error(Store& store)>& work);
    Error closeSession();
    const QString& clientId() const { return clientId_; }
    qint64 sessionId() const { return sessionId_; }
    // The conversations opened to this client beside its own (see ClientConfiguration).
    QStringList opened() const;
    // Stops the poll and lets go of the connection; ends on `home`.
    void shutdown(QThread* home);

    // Callable from any thread, as the client stops: a read not begun yet is
    // answered with stopped() without running, a read running gives up, and
    // no more deliveries are read. Sends and other writes still run: what
    // the user sent is never dropped.
    void stop() { stopping_ = true; }
    bool stopping() const { return stopping_; }
    // Records in the device's log what the app has taken (the client's
    // record number `record`): batches read from now on have them as taken.
    Error recordTaken(quint64 record, const std::vector<DeliveryLog::Taken>& taken);
    // Which of the ids the device's log has as taken for the open session's
    // client id; none when it cannot tell.
    std::optional<QSet<QString>> takenAmong(const QStringList& messageIds);
    // Runs a command that only reads the service.
    Reply read(const std::function<Reply(ClientWorker&)>& work);
    static Error stopped();

private:
    void poll();
    void watchService();
    void changed();
    void stopWatching();
    QTimer* makeRecheck(int delayMs);
    void deliverPending();
    // The service revoked the session's credential: no more polls or
    // deliveries, and the client hears it once. The session id stays, so
    // every later command is refused.
    void sessionRevoked();
    // Notes in the batch what the device's log has taken already. Stops at
    // the first message the log cannot tell about: the batch is cut there and
    // the reads go on from it at the next change or poll.
    void lookUpTaken(DeliveryBatch* batch);
    // Starts a checkpoint of the device's log off this thread when one is due.
    void checkpointLogSoon();

    QString dataDir_;
    QString tag_;
    QString deviceDir_;
    OpenedConversations openedConversations_;
    WorkerEvents events_;
    std::unique_ptr<Store> store_;
    std::shared_ptr<DeliveryLog> log_;
    DeliveryLog::Key key_;
    servicewatch::ServiceFolderWatch* watch_ = nullptr;
    QTimer* recheck_ = nullptr;
    QTimer* lateRecheck_ = nullptr;
    QString clientId_;
    qint64 sessionId_ = 0;
    qint64 cursor_ = 0;
    // The number of the client's last record of what the app took that ran here.
    quint64 recordsRun_ = 0;
    qint64 dataVersion_ = -1;
    bool paused_ = false;
    bool revoked_ = false;
    bool shutDown_ = false;
    bool nextBatchQueued_ = false;
    std::atomic_bool stopping_ = false;
    // Only a read may be interrupted: a write gives up nothing half-way.
    bool readRunning_ = false;
    bool interrupted_ = false;
};

}  // namespace realtime
