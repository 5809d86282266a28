#pragma once

#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "realtime/ClientConfiguration.h"
#include "realtime/ConversationData.h"
#include "realtime/DeliveryBatch.h"
#include "realtime/DeliveryLog.h"
#include "realtime/Error.h"
#include "realtime/Message.h"

class QThread;
class QTimer;

namespace realtime {

class ClientWorker;
class Conversation;
class ConversationQuery;
class Store;
struct Reply;

using ConversationPtr = std::shared_ptr<Conversation>;
using BooleanCallback = std::function<void(bool succeeded, const Error& error)>;
using ConversationCallback = std::function<void(ConversationPtr conversation, const Error& error)>;
using ConversationsCallback =
    std::function<void(QList<ConversationPtr> conversations, const Error& error)>;
using MessagesCallback = std::function<void(QList<Message> messages, const Error& error)>;
// `message` is the stored message (id, time, file) when the send succeeded;
// after a failure it is the message with the id the client gave it, so that
// sending it again (say after a time-out whose send still arrived) stores it once.
using SendCallback =
    std::function<void(bool succeeded, const Error& error, const Message& message)>;

enum class ClientStatus { Initial, Opening, Opened, Paused, Closing, Closed };

// Process-wide options, read by every client.
struct ClientOptions {
    bool unreadCountsEnabled = false;
};

// Options of a new conversation.
struct ConversationOptions {
    // A one-to-one conversation: creating it again with the same two members
    // answers the existing one, and nobody else may join it.
    bool unique = false;
};

// A session of the realtime service for one client id. Several clients (even
// for the same id) live side by side; the tag of their configuration tells
// which kind each is. Every completion and every delivery happens on the
// thread that owns the client (the GUI thread), exactly once, and always
// after the call that asked for it has returned. Destroying a client drops
// the completions still pending: owners that go first guard their callbacks.
// Each message reaches the app of a device until the app has taken it, and
// then never again: the client remembers what the app took in the device
// folder (see DeliveryLog) and never hands back what it sent. An app that
// saves what it takes acknowledges it (see acknowledgeHanded); what it was
// handed and had not saved when it died is handed again to its next session.
// An app that keeps nothing has taken a message once its receivers returned;
// the log records each slice before the next is handed, so a crash hands
// again at most the slice under way.
class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(ClientConfiguration configuration, QObject* parent = nullptr);
    ~Client() override;

    // The process's default client, created on first use with the default configuration.
    static Client* defaultClient();
    static void setDefaultConfiguration(const ClientConfiguration& configuration);
    static ClientConfiguration defaultConfiguration();
    static void setUserOptions(const ClientOptions& options);
    static ClientOptions userOptions();
    // The command time-out of every client without one of its own, unless set.
    static constexpr double kDefaultTimeoutSeconds = 20.0;
    static void setTimeoutIntervalInSeconds(double seconds);
    static double timeoutIntervalInSeconds();
    // How many delivered messages one turn of the event loop hands at most.
    static constexpr int kDeliverySliceSize = 50;

    QString clientId() const { return clientId_; }
    ClientStatus status() const { return status_; }
    QString tag() const { return configuration_.tag; }
    const ClientConfiguration& configuration() const { return configuration_; }

    // A command unanswered after this long fails with kErrorTimedOut.
    void setCommandTimeout(std::chrono::milliseconds timeout) { commandTimeout_ = timeout; }
    std::chrono::milliseconds commandTimeout() const;

    // How many messages this client has handed so far: the mark of the last one.
    quint64 handedMark() const { return handedMark_; }
    // For an app that acknowledges its deliveries: every message this client
    // handed up to `mark` is taken (what the app keeps of it is saved). The
    // device's log records them on the client's own thread, and the position
    // moves past their batches. `recorded` (when given) hears true once all
    // of that is recorded, false when a write failed: it is tried again at
    // the next delivery or acknowledgement, and until then the service would
    // hand those messages again after a crash.
    using RecordedCallback = std::function<void(bool recorded)>;
    void acknowledgeHanded(quint64 mark, RecordedCallback recorded = {});
    // The same, except for the messages handed at the marks in `heldBack`
    // (what the app could not save yet): they are not taken, and the
    // position stays before the first of them, so a crash (or the next
    // session of their client id) hands them again; the rest is taken one by
    // one, never handed twice. What stays in memory meanwhile is the messages
    // held back and the latest position reached per client id. A held mark is
    // taken once a later acknowledgement leaves it out; a mark taken already
    // is not held back any more. `recorded` hears true once all but the held
    // ones are recorded.
    void acknowledgeHandedExcept(quint64 mark, const QList<quint64>& heldBack, RecordedCallback recorded = {});
    // How many handed messages and ends of batches wait to be recorded as
    // taken, acknowledged or not (for tests).
    qsizetype untakenCount() const { return qsizetype(untaken_.size()); }
    // For an app that acknowledges its deliveries: what this client handed
    // and the app has not acknowledged yet (or holds back) is not taken, and
    // no later acknowledgement covers it; the next session of its client id (here, or
    // at the next start) hands it again. Takes effect once the session that
    // handed it has ended (at once when none is open); what the session
    // still hands until then is left too. A session of another user's that
    // follows is acknowledged on its own.
    void leaveUnacknowledged();
    // Which of the messages the device's log has as taken (or sent from
    // here) for the open session's client id, read on the client's own
    // thread; none when it cannot tell (the log failed, no open session).
    using TakenCallback = std::function<void(std::optional<QSet<QString>> taken)>;
    void findTaken(const QStringList& messageIds, TakenCallback callback);

    // Opens a session for the client id. With `force`, the other sessions of
    // the same id and tag (in any process) are closed and told so with 4111.
    void open(const QString& clientId, bool force, BooleanCallback callback);
    void close(BooleanCallback callback);

    // The creator is always a member; it is added first when missing.
    void createConversation(const QString& name, const QStringList& clientIds,
                            const QJsonObject& attributes, ConversationOptions options,
                            ConversationCallback callback);
    // Fails with 4401 when there is no such conversation.
    void fetchConversation(const QString& conversationId, ConversationCallback callback);
    ConversationQuery conversationQuery();

signals:
    void statusChanged(realtime::ClientStatus status);
    void didReceiveTypedMessage(realtime::ConversationPtr conversation, realtime::Message message);
    void didReceiveCommonMessage(realtime::ConversationPtr conversation, realtime::Message message);
    // The session was closed from elsewhere (4111: a forced open of the same
    // id; 4114: the credential it was opened with was revoked, and an open
    // with that credential is refused too).
    void didOffline(realtime::Error error);
    void imClientPaused(realtime::Error error);
    void imClientResumed();

private:
    friend class Conversation;
    friend class ConversationQuery;

    using Work = std::function<Reply(ClientWorker&)>;
    using Done = std::function<void(const Reply&)>;
    // What a command does to the service. A stopping client answers the reads
    // still queued (and the one running) with an error; every write runs.
    enum class Access { Read, Write };

    quint64 beginCommand(Done done);
    void dispatch(quint64 command, Work work, Access access = Access::Write);
    // Ends the worker's thread once the writes queued have run, the reads
    // answered as stopped; later commands fail.
    void stopWorker();
    void finish(quint64 command, const Reply& reply);
    void run(Work work, Done done, Access access = Access::Write) {
        dispatch(beginCommand(std::move(done)), std::move(work), access);
    }
    // A command whose store call answers one conversation: the answer
    // refreshes this client's object of it before `done` gets it (null on an error).
    using ConversationWork = std::function<Error(ClientWorker& worker, ConversationData* out)>;
    void runConversationCommand(ConversationWork work, ConversationCallback done,
                                Access access = Access::Write);
    void later(std::function<void()> call);
    bool requireOpened(const std::function<void(const Error&)>& fail);
    void setStatus(ClientStatus status);
    // The open itself, once the identity check let the client id through.
    void openSession(const QString& clientId, bool force, BooleanCallback callback);
    ConversationPtr conversationFor(const ConversationData& data);
    QList<ConversationPtr> conversationsFor(const QList<ConversationData>& data);
    // Deliveries wait in a queue and are handed a slice per turn of the
    // event loop: a catch-up of thousands never holds the window up, and
    // what the app does per message stays between redraws.
    void queueDeliveries(DeliveryBatch batch);
    void handNextSlice();
    struct QueuedBatch {
        DeliveryBatch batch;
        // The session it was read for (a count of opens).
        quint64 session = 0;
    };
    bool isCurrent(const QueuedBatch& queued) const;
    // Whether the next slice waits for the record of those handed before.
    bool waitsForRecord() const;
    // Has the worker record in the device's log what the app has taken (up
    // to takenMark_, but for what it holds back), one record at a time.
    void recordTaken();
    void recorded(quint64 record, size_t count, bool succeeded);
    // Drops what was handed past the acknowledged mark, what the app holds
    // back and the ends of batches after it (see leaveUnacknowledged).
    void forgetUnacknowledged();
    static bool sameKey(const DeliveryLog::Key& a, const DeliveryLog::Key& b);
    struct Handed;
    // Whether a record of the taken passes `handed` over: held back by the
    // app, or the end of a batch after one that is. Walked in the order
    // handed, `behindHeld` noting a held one for those that follow.
    static bool passedOver(const Handed& handed, bool& behindHeld);
    // Tells the acknowledgements that wait what became of them.
    void settleAcknowledgements(bool failed);
    // Lets go of the ids of records every batch still to hand was read after.
    void forgetRecordedIds();
    void handleKicked();
    void handleRevoked();
    void sendStoredMessage(quint64 command, const QString& conversationId, Message message);
    void uploadAndSend(const QString& conversationId, const Message& message, SendCallback callback);

    struct Pending {
        Done done;
        QTimer* timer = nullptr;
    };

    ClientConfiguration configuration_;
    QString clientId_;
    ClientStatus status_ = ClientStatus::Initial;
    // Counts opens, so a background identity check answering late never
    // opens for a later open of the same client.
    quint64 openAttempt_ = 0;
    std::optional<std::chrono::milliseconds> commandTimeout_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<ClientWorker> worker_;
    bool workerStopped_ = false;
    QHash<quint64, Pending> pending_;
    quint64 nextCommand_ = 0;
    QHash<QString, ConversationPtr> conversations_;
    // Batches read but not yet handed in full, oldest first; `handed_`: how
    // much of the first one is.
    std::deque<QueuedBatch> queued_;
    qsizetype handed_ = 0;
    quint64 sessions_ = 0;
    bool sliceScheduled_ = false;
    bool handing_ = false;
    // Set by a successful open.
    std::shared_ptr<DeliveryLog> log_;
    DeliveryLog::Key deliveryKey_;
    // Handed and not yet recorded as taken, in the order handed: messages,
    // and the ends of the batches they came in (no id, the position reached).
    // An end after a message held back waits for it; of those, only the
    // latest of a client id stays.
    struct Handed {
        DeliveryLog::Taken taken;
        quint64 mark = 0;
        // Acknowledged, but held back by the app.
        bool held = false;
        // In the record under way.
        bool recording = false;
    };
    std::deque<Handed> untaken_;
    // How many of them are held back.
    qsizetype heldCount_ = 0;
    // Their client ids and message ids, and those of the records that ran
    // after a batch still to hand was read (whose look-up missed them): a
    // batch that comes again does not hand them twice.
    using HandedId = std::pair<QString, QString>;
    QSet<HandedId> untakenIds_;
    struct RecordedIds {
        quint64 record = 0;
        std::vector<HandedId> ids;
    };
    std::deque<RecordedIds> recordedIds_;
    quint64 handedMark_ = 0;
    quint64 takenMark_ = 0;
    // Set by leaveUnacknowledged() while a session is open: the mark no
    // acknowledgement passes until that session ends.
    std::optional<quint64> leaveAbove_;
    // Records asked of the worker (the last one's number), and whether one runs.
    quint64 records_ = 0;
    bool recording_ = false;
    struct Acknowledgement {
        quint64 mark = 0;
        RecordedCallback recorded;
    };
    std::deque<Acknowledgement> acknowledgements_;
};

}  // namespace realtime

Q_DECLARE_METATYPE(realtime::ConversationPtr)
Q_DECLARE_METATYPE(realtime::Message)
Q_DECLARE_METATYPE(realtime::Error)
