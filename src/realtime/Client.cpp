#include "realtime/Client.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <mutex>
#include <utility>

#include "realtime/ClientWorker.h"
#include "realtime/Conversation.h"
#include "realtime/ConversationQuery.h"
#include "realtime/LocalFileStore.h"

namespace realtime {

namespace {

struct Globals {
    std::mutex mutex;
    ClientConfiguration defaultConfiguration;
    ClientOptions options;
    double timeoutSeconds = Client::kDefaultTimeoutSeconds;
    QPointer<Client> defaultClient;
};

Globals& globals() {
    static Globals instance;
    return instance;
}

Error notOpened() {
    return Error::make(kErrorClientNotOpened, QStringLiteral("the realtime client is not open"));
}

}  // namespace

Client::Client(ClientConfiguration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)) {
    qRegisterMetaType<ConversationPtr>();
    qRegisterMetaType<Message>();
    qRegisterMetaType<Error>();
    WorkerEvents events;
    // The worker calls these on its own thread; each hops to this client's thread.
    events.delivered = [this](DeliveryBatch batch) {
        QMetaObject::invokeMethod(
            this, [this, batch = std::move(batch)]() mutable { queueDeliveries(std::move(batch)); },
            Qt::QueuedConnection);
    };
    events.kicked = [this] {
        QMetaObject::invokeMethod(this, [this] { handleKicked(); }, Qt::QueuedConnection);
    };
    events.revoked = [this] {
        QMetaObject::invokeMethod(this, [this] { handleRevoked(); }, Qt::QueuedConnection);
    };
    events.paused = [this](Error error) {
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (status_ != ClientStatus::Opened) return;
                setStatus(ClientStatus::Paused);
                emit imClientPaused(error);
            },
            Qt::QueuedConnection);
    };
    events.resumed = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (status_ != ClientStatus::Paused) return;
                setStatus(ClientStatus::Opened);
                emit imClientResumed();
            },
            Qt::QueuedConnection);
    };
    worker_ = std::make_unique<ClientWorker>(configuration_, std::move(events));
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("realtime-client"));
    worker_->moveToThread(thread_.get());
    thread_->start();
    // Stopped while the application still runs: after the event loop the
    // statics its work uses may already be gone.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Client::stopWorker);
}

Client::~Client() {
    // The worker must be done before this object goes: it posts to it.
    stopWorker();
    for (Pending& pending : pending_) delete pending.timer;
}

void Client::stopWorker() {
    if (workerStopped_) return;
    workerStopped_ = true;
    // Reads still queued need not hold the quit up: only writes run from now on.
    worker_->stop();
    if (!pending_.isEmpty())
        qInfo("realtime client %s: stopping with %d commands unfinished", qPrintable(configuration_.tag),
              int(pending_.size()));
    QThread* home = thread();
    QMetaObject::invokeMethod(
        worker_.get(), [worker = worker_.get(), home] { worker->shutdown(home); },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

Client* Client::defaultClient() {
    // Created and used on the GUI thread only; the lock guards the settings.
    Globals& g = globals();
    if (!g.defaultClient) g.defaultClient = new Client(defaultConfiguration(), QCoreApplication::instance());
    return g.defaultClient;
}

void Client::setDefaultConfiguration(const ClientConfiguration& configuration) {
    std::lock_guard lock(globals().mutex);
    globals().defaultConfiguration = configuration;
}

ClientConfiguration Client::defaultConfiguration() {
    std::lock_guard lock(globals().mutex);
    return globals().defaultConfiguration;
}

void Client::setUserOptions(const ClientOptions& options) {
    std::lock_guard lock(globals().mutex);
    globals().options = options;
}

ClientOptions Client::userOptions() {
    std::lock_guard lock(globals().mutex);
    return globals().options;
}

void Client::setTimeoutIntervalInSeconds(double seconds) {
    std::lock_guard lock(globals().mutex);
    if (seconds > 0) globals().timeoutSeconds = seconds;
}

double Client::timeoutIntervalInSeconds() {
    std::lock_guard lock(globals().mutex);
    return globals().timeoutSeconds;
}

std::chrono::milliseconds Client::commandTimeout() const {
    if (commandTimeout_) return *commandTimeout_;
    return std::chrono::milliseconds(static_cast<qint64>(timeoutIntervalInSeconds() * 1000.0));
}

quint64 Client::beginCommand(Done done) {
    const quint64 command = ++nextCommand_;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, command] {
        Reply reply;
        reply.error = Error::make(kErrorTimedOut, QStringLiteral("the realtime service did not answer in time"));
        finish(command, reply);
    });
    timer->start(commandTimeout());
    pending_.insert(command, Pending{std::move(done), timer});
    return command;
}

void Client::dispatch(quint64 command, Work work, Access access) {
    if (workerStopped_) {
        later([this, command] {
            Reply reply;
            reply.error = ClientWorker::stopped();
            finish(command, reply);
        });
        return;
    }
    ClientWorker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker,
        [this, worker, command, access, work = std::move(work)] {
            const Reply reply = access == Access::Read ? worker->read(work) : work(*worker);
            QMetaObject::invokeMethod(
                this, [this, command, reply] { finish(command, reply); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Client::finish(quint64 command, const Reply& reply) {
    auto it = pending_.find(command);
    if (it == pending_.end()) return;  // already timed out
    Pending pending = std::move(it.value());
    pending_.erase(it);
    pending.timer->stop();
    pending.timer->deleteLater();
    pending.done(reply);
}

void Client::later(std::function<void()> call) {
    QTimer::singleShot(0, this, std::move(call));
}

bool Client::requireOpened(const std::function<void(const Error&)>& fail) {
    if (status_ == ClientStatus::Opened || status_ == ClientStatus::Paused) return true;
    later([fail] { fail(notOpened()); });
    return false;
}

void Client::setStatus(ClientStatus status) {
    if (status_ == status) return;
    status_ = status;
    // However the session ended (closed, kicked, revoked, never opened), what
    // the app left is for the next session of its client id to hand again.
    if (status == ClientStatus::Closed && std::exchange(leaveAbove_, std::nullopt)) forgetUnacknowledged();
    emit statusChanged(status);
}

void Client::open(const QString& clientId, bool force, BooleanCallback callback) {
    auto fail = [this, callback](const Error& error) {
        later([callback, error] {
            if (callback) callback(false, error);
        });
    };
    if (status_ != ClientStatus::Initial && status_ != ClientStatus::Closed) {
        fail(Error::make(kErrorInvalidArgument, QStringLiteral("the realtime client is already open")));
        return;
    }
    if (!configuration_.identityCheck && !configuration_.identityCheckInBackground) {
        fail(Error::make(kErrorIdentityCheckMissing,
                         QStringLiteral("no identity check is configured for the realtime client")));
        return;
    }
    const Error refused = Error::make(kErrorIdentityRefused,
                                      QStringLiteral("client id %1 is not the signed-in user").arg(clientId));
    if (!configuration_.identityCheckInBackground) {
        if (!configuration_.identityCheck(clientId)) {
            fail(refused);
            return;
        }
        setStatus(ClientStatus::Opening);
        openSession(clientId, force, std::move(callback));
        return;
    }
    // Opening already while the check runs, so a second open waits for this one.
    const ClientStatus before = status_;
    setStatus(ClientStatus::Opening);
    QPointer<Client> self(this);
    const quint64 attempt = ++openAttempt_;
    auto answered = std::make_shared<bool>(false);
    configuration_.identityCheckInBackground(
        clientId, [self, attempt, answered, before, clientId, force, callback, refused](bool allowed) {
            if (!self || std::exchange(*answered, true)) return;
            const auto failWith = [self, callback](const Error& error) {
                self->later([callback, error] {
                    if (callback) callback(false, error);
                });
            };
            if (self->status_ != ClientStatus::Opening || self->openAttempt_ != attempt) {
                // Closed while the check ran: nothing opens.
                failWith(Error::make(kErrorClientNotOpened, QStringLiteral("the client was closed before it opened")));
                return;
            }
            if (!allowed) {
                self->setStatus(before);
                failWith(refused);
                return;
            }
            self->openSession(clientId, force, callback);
        });
}

void Client::openSession(const QString& clientId, bool force, BooleanCallback callback) {
    const QString credential = configuration_.sessionCredential ? configuration_.sessionCredential(clientId) : QString();
    const quint64 command = beginCommand([this, clientId, callback](const Reply& reply) {
        if (reply.error.isError()) {
            if (reply.error.code == kErrorTimedOut) {
                // The open may still land later: make sure it does not stay open.
                dispatch(beginCommand([](const Reply&) {}), [](ClientWorker& worker) {
                    Reply r;
                    r.error = worker.closeSession();
                    return r;
                });
            }
            setStatus(ClientStatus::Closed);
            if (callback) callback(false, reply.error);
            return;
        }
        clientId_ = clientId;
        ++sessions_;
        log_ = reply.log;
        deliveryKey_ = reply.key;
        setStatus(ClientStatus::Opened);
        if (callback) callback(true, {});
    });
    dispatch(command, [clientId, force, credential](ClientWorker& worker) {
        Reply reply;
        reply.error = worker.openSession(clientId, force, &reply, credential);
        return reply;
    });
}

void Client::close(BooleanCallback callback) {
    if (status_ == ClientStatus::Initial || status_ == ClientStatus::Closed) {
        setStatus(ClientStatus::Closed);
        later([callback] {
            if (callback) callback(true, {});
        });
        return;
    }
    setStatus(ClientStatus::Closing);
    run(
        [](ClientWorker& worker) {
            Reply reply;
            reply.error = worker.closeSession();
            return reply;
        },
        [this, callback](const Reply& reply) {
            // Whatever the store said, this client no longer takes deliveries.
            setStatus(ClientStatus::Closed);
            if (callback) callback(!reply.error.isError(), reply.error);
        });
}

void Client::handleKicked() {
    if (status_ != ClientStatus::Opened && status_ != ClientStatus::Paused) return;
    setStatus(ClientStatus::Closed);
    emit didOffline(Error::make(kErrorSessionKicked,
                                QStringLiteral("the session was opened elsewhere with force")));
}

void Client::handleRevoked() {
    if (status_ != ClientStatus::Opened && status_ != ClientStatus::Paused) return;
    setStatus(ClientStatus::Closed);
    emit didOffline(Error::make(kErrorSessionRevoked,
                                QStringLiteral("the session has ended: its credential was revoked")));
}

ConversationPtr Client::conversationFor(const ConversationData& data) {
    ConversationData shown = data;
    if (!userOptions().unreadCountsEnabled) shown.unreadMessagesCount = 0;
    ConversationPtr& conversation = conversations_[data.conversationId];
    if (conversation)
        conversation->apply(shown);
    else
        conversation = std::make_shared<Conversation>(this, shown);
    return conversation;
}

QList<ConversationPtr> Client::conversationsFor(const QList<ConversationData>& data) {
    QList<ConversationPtr> result;
    for (const ConversationData& one : data) result.append(conversationFor(one));
    return result;
}

bool Client::isCurrent(const QueuedBatch& queued) const {
    // What a closed session (or an earlier one, or another id's) read is left for the next one.
    return status_ != ClientStatus::Closed && status_ != ClientStatus::Initial && log_ &&
           queued.session == sessions_ && queued.batch.key.clientId == clientId_;
}

void Client::queueDeliveries(DeliveryBatch batch) {
    // The worker answers an open before it reads for the new session: what
    // comes now was read for the session open now.
    queued_.push_back(QueuedBatch{std::move(batch), sessions_});
    if (sliceScheduled_) return;
    sliceScheduled_ = true;
    QMetaObject::invokeMethod(this, &Client::handNextSlice, Qt::QueuedConnection);
}

void Client::handNextSlice() {
    sliceScheduled_ = false;
    // A receiver turning the event loop (a modal question) comes back here;
    // the slice under way schedules the next one when it ends.
    if (handing_ || queued_.empty()) return;
    if (waitsForRecord()) return;
    handing_ = true;
    bool batchDone = !isCurrent(queued_.front());
    if (!batchDone) {
        const DeliveryBatch& batch = queued_.front().batch;
        const DeliveryLog::Key key = batch.key;
        const qint64 upTo = batch.upTo;
        const qsizetype size = batch.deliveries.size();
        const qsizetype end = std::min<qsizetype>(size, handed_ + kDeliverySliceSize);
        qsizetype i = handed_;
        for (; i < end; ++i) {
            // A receiver closed the session meanwhile: the rest is for a later one.
            if (!isCurrent(queued_.front())) break;
            const Delivery& delivery = batch.deliveries[i];
            const QString& messageId = delivery.message.messageId();
            ConversationPtr conversation = conversationFor(delivery.conversation);
            // Taken before (or sent from here), as the device's log said
            // when the batch was read: never again.
            if (batch.alreadyTaken.contains(messageId)) continue;
            // Handed already (read again by a later session), and taken since
            // the batch was read: not twice.
            if (untakenIds_.contains({key.clientId, messageId})) continue;
            untaken_.push_back(Handed{{key, messageId, delivery.message.sequence()}, ++handedMark_});
            untakenIds_.insert({key.clientId, messageId});
            if (delivery.message.isTyped())
                emit didReceiveTypedMessage(conversation, delivery.message);
            else
                emit didReceiveCommonMessage(conversation, delivery.message);
        }
        handed_ = i;
        if (i < end) {
            batchDone = true;
        } else if (handed_ >= size) {
            // The service need not deliver these again once the app has taken them all.
            untaken_.push_back(Handed{{key, QString(), upTo}, handedMark_});
            batchDone = true;
        }
        // An app that keeps nothing has taken what its receivers returned from.
        if (!configuration_.appAcknowledgesDeliveries) takenMark_ = handedMark_;
        recordTaken();
    }
    if (batchDone) {
        queued_.pop_front();
        handed_ = 0;
        forgetRecordedIds();
    }
    handing_ = false;
    if (queued_.empty() || sliceScheduled_ || waitsForRecord()) return;
    // The next slice after whatever else waits (input, timers, a redraw).
    sliceScheduled_ = true;
    QMetaObject::invokeMethod(this, &Client::handNextSlice, Qt::QueuedConnection);
}

bool Client::waitsForRecord() const {
    // An app that keeps nothing took a slice once its receivers returned: the
    // next one waits until the device's log has recorded it (recorded() hands
    // on), so a crash hands again at most the slice under way. The window
    // stays free meanwhile: this only waits for an event.
    return recording_ && !configuration_.appAcknowledgesDeliveries;
}

void Client::acknowledgeHanded(quint64 mark, RecordedCallback recorded) {
    acknowledgeHandedExcept(mark, {}, std::move(recorded));
}

void Client::acknowledgeHandedExcept(quint64 mark, const QList<quint64>& heldBack, RecordedCallback recorded) {
    // What the app left stays held back until its session ends.
    if (leaveAbove_) {
        mark = std::min(mark, *leaveAbove_);
    } else if (!heldBack.isEmpty() || heldCount_ > 0) {
        const quint64 upTo = std::min(mark, handedMark_);
        for (Handed& handed : untaken_) {
            if (handed.mark > upTo) break;
            // What was taken already stays so.
            if (handed.taken.messageId.isEmpty() || handed.recording) continue;
            if (handed.mark <= takenMark_ && !handed.held) continue;
            const bool held = heldBack.contains(handed.mark);
            if (held != handed.held) heldCount_ += held ? 1 : -1;
            handed.held = held;
        }
    }
    takenMark_ = std::max(takenMark_, std::min(mark, handedMark_));
    if (recorded) acknowledgements_.push_back({std::min(mark, handedMark_), std::move(recorded)});
    recordTaken();
    // Nothing left to record for it: answered after this call returns.
    if (!recording_ && !acknowledgements_.empty())
        later([this] {
            if (!recording_) settleAcknowledgements(false);
        });
}

void Client::leaveUnacknowledged() {
    if (status_ == ClientStatus::Initial || status_ == ClientStatus::Closed) {
        forgetUnacknowledged();
        return;
    }
    // The session may still hand more (the rest of a batch, whose end would
    // move the position past what is left): until it ends, nothing past this
    // mark is taken.
    leaveAbove_ = takenMark_;
}

void Client::forgetUnacknowledged() {
    // Never recorded, they leave the device's log at the position before
    // the first of them (the ends of batches after a message held back are
    // dropped too), so the next session of its client id reads them again,
    // and handed here no longer, they are handed. What was taken around
    // them is recorded still, and not handed again.
    std::deque<Handed> kept;
    bool behindHeld = false;
    for (Handed& handed : untaken_) {
        const bool passed = passedOver(handed, behindHeld);
        const bool left = !handed.recording && (handed.mark > takenMark_ || passed);
        if (!left) {
            kept.push_back(std::move(handed));
        } else if (!handed.taken.messageId.isEmpty()) {
            untakenIds_.remove({handed.taken.key.clientId, handed.taken.messageId});
        }
    }
    untaken_.swap(kept);
    heldCount_ = 0;
}

bool Client::sameKey(const DeliveryLog::Key& a, const DeliveryLog::Key& b) {
    return a.clientId == b.clientId && a.serviceId == b.serviceId && a.tag == b.tag;
}

bool Client::passedOver(const Handed& handed, bool& behindHeld) {
    if (handed.held) behindHeld = true;
    return handed.held || (behindHeld && handed.taken.messageId.isEmpty());
}

void Client::findTaken(const QStringList& messageIds, TakenCallback callback) {
    run(
        [messageIds](ClientWorker& worker) {
            Reply reply;
            const std::optional<QSet<QString>> taken = worker.takenAmong(messageIds);
            if (taken)
                reply.ids = *taken;
            else
                reply.error = Error::make(kErrorServiceUnavailable, QStringLiteral("the device's delivery log failed"));
            return reply;
        },
        [callback = std::move(callback)](const Reply& reply) {
            if (callback) callback(reply.error.isError() ? std::nullopt : std::optional<QSet<QString>>(reply.ids));
        },
        Access::Read);
}

void Client::recordTaken() {
    if (recording_ || !log_ || workerStopped_) return;
    // What the app took is recorded, but for what it holds back; the ends of
    // batches after that wait for it, the position moving past none of it.
    // Only the latest of those ends of a client id is kept: positions only
    // move forward.
    std::vector<Handed> acknowledged;
    while (!untaken_.empty() && untaken_.front().mark <= takenMark_) {
        acknowledged.push_back(std::move(untaken_.front()));
        untaken_.pop_front();
    }
    std::vector<DeliveryLog::Taken> taken;
    std::vector<size_t> waitingEnds;
    std::vector<bool> dropped(acknowledged.size(), false);
    bool behindHeld = false;
    for (size_t i = 0; i < acknowledged.size(); ++i) {
        Handed& handed = acknowledged[i];
        if (!passedOver(handed, behindHeld)) {
            handed.recording = true;
            taken.push_back(handed.taken);
            continue;
        }
        // An end waiting for a held message: only the latest of its client id stays.
        if (!handed.held) {
            const auto earlier = std::find_if(waitingEnds.begin(), waitingEnds.end(), [&](size_t j) {
                return sameKey(acknowledged[j].taken.key, handed.taken.key);
            });
            if (earlier == waitingEnds.end()) {
                waitingEnds.push_back(i);
                continue;
            }
            handed.taken.sequence = std::max(handed.taken.sequence, acknowledged[*earlier].taken.sequence);
            dropped[*earlier] = true;
            *earlier = i;
        }
    }
    for (size_t i = acknowledged.size(); i-- > 0;)
        if (!dropped[i]) untaken_.push_front(std::move(acknowledged[i]));
    if (taken.empty()) return;
    // Kept until the worker has recorded them; the position stays before them till then.
    recording_ = true;
    const quint64 record = ++records_;
    const size_t count = taken.size();
    ClientWorker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker,
        [this, worker, record, count, taken = std::move(taken)] {
            const bool succeeded = !worker->recordTaken(record, taken).isError();
            QMetaObject::invokeMethod(
                this, [this, record, count, succeeded] { recorded(record, count, succeeded); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Client::recorded(quint64 record, size_t count, bool succeeded) {
    recording_ = false;
    // The record's entries, in the order handed; what it passed over (held
    // back, or waiting for that) stays in front.
    std::vector<Handed> passed;
    RecordedIds ids{record, {}};
    for (size_t done = 0; done < count && !untaken_.empty();) {
        Handed handed = std::move(untaken_.front());
        untaken_.pop_front();
        if (!handed.recording) {
            passed.push_back(std::move(handed));
            continue;
        }
        ++done;
        if (succeeded) {
            if (!handed.taken.messageId.isEmpty()) ids.ids.push_back({handed.taken.key.clientId, handed.taken.messageId});
        } else {
            handed.recording = false;
            passed.push_back(std::move(handed));
        }
    }
    for (auto it = passed.rbegin(); it != passed.rend(); ++it) untaken_.push_front(std::move(*it));
    if (succeeded) {
        recordedIds_.push_back(std::move(ids));
        forgetRecordedIds();
    }
    settleAcknowledgements(!succeeded);
    // What was taken meanwhile goes next; after a failure, the next delivery
    // or acknowledgement tries again.
    if (succeeded) recordTaken();
    // The slices that waited for this record go on.
    if (!configuration_.appAcknowledgesDeliveries && !queued_.empty() && !sliceScheduled_) {
        sliceScheduled_ = true;
        QMetaObject::invokeMethod(this, &Client::handNextSlice, Qt::QueuedConnection);
    }
}

void Client::settleAcknowledgements(bool failed) {
    // The first mark still to record: what is held back, and the ends of
    // batches that wait for it, are not.
    std::optional<quint64> firstToRecord;
    bool behindHeld = false;
    for (const Handed& handed : untaken_) {
        if (passedOver(handed, behindHeld)) continue;
        firstToRecord = handed.mark;
        break;
    }
    while (!acknowledgements_.empty()) {
        Acknowledgement& front = acknowledgements_.front();
        const bool covered = !firstToRecord || *firstToRecord > front.mark;
        if (!covered && !failed && log_) return;
        const RecordedCallback callback = std::move(front.recorded);
        acknowledgements_.pop_front();
        callback(covered);
    }
}

void Client::forgetRecordedIds() {
    // A batch still to hand was read after every record up to the oldest
    // one's stamp; the ids of those records its look-up had.
    quint64 seen = records_;
    for (const QueuedBatch& queued : queued_) seen = std::min(seen, queued.batch.recordsBefore);
    while (!recordedIds_.empty() && recordedIds_.front().record <= seen) {
        for (const HandedId& id : recordedIds_.front().ids) untakenIds_.remove(id);
        recordedIds_.pop_front();
    }
}

void Client::createConversation(const QString& name, const QStringList& clientIds,
                                const QJsonObject& attributes, ConversationOptions options,
                                ConversationCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback(nullptr, error);
    };
    if (!requireOpened(fail)) return;
    runConversationCommand(
        [name, clientIds, attributes, options](ClientWorker& worker, ConversationData* out) {
            return worker.asSession(true, [&](Store& store) {
                return store.createConversation(worker.clientId(), name, clientIds, attributes, options.unique, out);
            });
        },
        std::move(callback));
}

void Client::fetchConversation(const QString& conversationId, ConversationCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback(nullptr, error);
    };
    if (!requireOpened(fail)) return;
    runConversationCommand(
        [conversationId](ClientWorker& worker, ConversationData* out) {
            // Asked before the transaction: the hook may open a connection of its own.
            const QStringList opened = worker.opened();
            return worker.asSession(false, [&](Store& store) {
                return store.fetchConversation(conversationId, worker.clientId(), opened, out);
            });
        },
        std::move(callback), Access::Read);
}

void Client::runConversationCommand(ConversationWork work, ConversationCallback done, Access access) {
    run(
        [work = std::move(work)](ClientWorker& worker) {
            Reply reply;
            ConversationData data;
            reply.error = work(worker, &data);
            if (!reply.error.isError()) reply.conversations.append(data);
            return reply;
        },
        [this, done = std::move(done)](const Reply& reply) {
            ConversationPtr conversation =
                reply.error.isError() ? nullptr : conversationFor(reply.conversations.first());
            if (done) done(conversation, reply.error);
        },
        access);
}

ConversationQuery Client::conversationQuery() { return ConversationQuery(this); }

void Client::sendStoredMessage(quint64 command, const QString& conversationId, Message message) {
    if (!pending_.contains(command)) return;  // timed out while uploading: nothing is sent
    dispatch(command, [conversationId, message, log = log_, key = deliveryKey_](ClientWorker& worker) {
        Reply reply;
        Message stored = message;
        // Own messages never come back to this device as deliveries: the
        // log has the id before the service has the message.
        if (log) log->remember(key, stored.messageId(), 0);
        reply.error = worker.asSession(true, [&](Store& store) {
            return store.sendMessage(conversationId, worker.clientId(), worker.sessionId(), &stored);
        });
        if (!reply.error.isError()) {
            if (log) log->setSequence(key, stored.messageId(), stored.sequence());
            reply.messages.append(stored);
        }
        return reply;
    });
}

void Client::uploadAndSend(const QString& conversationId, const Message& message,
                           SendCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback(false, error, {});
    };
    if (!requireOpened(fail)) return;
    Message outgoing = message;
    // A message that failed before keeps its id, so the service stores it once
    // however often it is sent; anything else (a stored message sent on) gets a new one.
    if (outgoing.sequence() != 0 || !Store::isValidMessageId(outgoing.messageId()))
        outgoing.setStored(QUuid::createUuid().toString(QUuid::Id128), QString(), QString(), 0, 0);
    const quint64 command = beginCommand([this, callback, outgoing](const Reply& reply) {
        if (!reply.error.isError()) {
            const Message& stored = reply.messages.first();
            if (ConversationPtr c = conversations_.value(stored.conversationId())) c->setLastMessage(stored);
        }
        if (!callback) return;
        if (reply.error.isError())
            callback(false, reply.error, outgoing);
        else
            callback(true, {}, reply.messages.first());
    });
    if (outgoing.mediaType() != kMediaTypeImage || outgoing.localFilePath().isEmpty() ||
        !outgoing.fileUrl().isEmpty()) {
        sendStoredMessage(command, conversationId, outgoing);
        return;
    }
    // Upload first, then store the message with the file's address and size.
    QPointer<Client> self(this);
    FileUploadCompletion completion = [self, command, conversationId, message = outgoing](
                                          const QString& url, double width, double height,
                                          const Error& error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, command, conversationId, message, url, width, height, error] {
                if (!self) return;
                if (error.isError()) {
                    Reply reply;
                    reply.error = error;
                    self->finish(command, reply);
                    return;
                }
                Message uploaded = message;
                uploaded.setFile(url, width, height);
                self->sendStoredMessage(command, conversationId, uploaded);
            },
            Qt::QueuedConnection);
    };
    if (configuration_.fileUploader) {
        configuration_.fileUploader(outgoing.localFilePath(), std::move(completion));
        return;
    }
    QThreadPool::globalInstance()->start(
        [dataDir = configuration_.dataDir, path = outgoing.localFilePath(), completion] {
            const StoredFile file = LocalFileStore::storeImage(dataDir, path);
            completion(file.url, file.width, file.height, file.error);
        });
}

}  // namespace realtime
