/*
 * Runs backend requests against a local service engine on worker threads. Writes and plain reads
 * go through one serial worker using the engine opened in create. The alongside queries spread
 * over kReaders read-only engines, each opened lazily on its own worker. Each read is bounded:
 * runRead arms a deadline that the engine's interrupt check polls, turning an overrun into a
 * timeout error and a shutdown into a stopped error. Most completions are queued to the
 * application object's thread; the Object, Query and File shortcuts route through the default
 * client or fail with NotSetUp.
 */
#include "backend/Client.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <spdlog/spdlog.h>

#include "backend/Codec.h"
#include "backend/Materializer.h"
#include "backend/SerialWorker.h"

namespace backend {

namespace {

std::unique_ptr<Client>& defaultSlot() {
    static std::unique_ptr<Client> client;
    return client;
}

void postToGui(std::function<void()> fn) {
    // Queued to the application object, so fn runs on that object's thread at a later event loop
    // turn, even when called from that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

Error encodeSave(const ObjectPtr& object, SaveOp* op, quint64* generation) {
    // Encodes every set value, stopping at the first that fails. Removed keys carry over, and a
    // changed ACL is either written or, when cleared, added to the removed keys. The generation
    // goes back to markSaved once the save succeeds.
    const Object::PendingChanges changes = object->pendingChanges();
    op->className = object->className();
    Error error;
    for (auto it = changes.set.begin(); it != changes.set.end(); ++it) {
        // Records held by fields must exist already; a pointer needs an id.
        op->set.insert(it.key(), Codec::encodeForStorage(*it, &error));
        if (error) return error;
    }
    op->removed = changes.removed;
    if (changes.aclChanged) {
        if (const auto acl = object->acl()) op->set.insert("ACL", Codec::encodeAcl(*acl));
        else op->removed << "ACL";
    }
    *generation = changes.generation;
    // Sets isNew as well; a failed save later hands this same id to creationFailed.
    op->objectId = object->idForSave(&op->isNew);
    return {};
}

}  // namespace

// A reader's engine is opened (read-only) on its own thread at its first query.
struct Client::Reader {
    std::unique_ptr<ServiceEngine> engine;  // used on the reader's worker only
    // Kept after a failed open so later queries on this reader fail at once instead of retrying
    // the open.
    Error openError;
    // Used on the reader's worker only, as read_ on the client's.
    ReadRun read;
    // Queries handed to it and not answered yet.
    std::atomic_int unanswered{0};
    SerialWorker worker;  // last, so it stops first
};

Client::Client(const Configuration& configuration)
    : configuration_(configuration), worker_(std::make_unique<SerialWorker>()) {
    // Readers start without engines; each opens its own on its first query.
    for (int i = 0; i < kReaders; ++i) readers_.push_back(std::make_unique<Reader>());
    pushWatch_ = new servicewatch::ServiceFolderWatch(
        ServiceEngine::databasePath(configuration.dataDir), {kWatchedPushPollIntervalMs, kPushPollIntervalMs},
        [this](servicewatch::ServiceFolderWatch::Wake wake) {
            // The fallback's tick is no burst: it looks at once.
            if (wake == servicewatch::ServiceFolderWatch::Wake::Change) pushesMayHaveCome();
            else pollPushes();
        },
        this);
    // A single-shot delay whose timeout calls pollPushes once.
    pushWake_.setSingleShot(true);
    pushWake_.setInterval(kPushWakeDelayMs);
    connect(&pushWake_, &QTimer::timeout, this, &Client::pollPushes);
}

Client::~Client() {
    // The watch and timer stop first so no new poll is posted; stopping_ then makes queued reads
    // answer stopped.
    pushWatch_->stop();
    pushWake_.stop();
    stopping_ = true;
    readers_.clear();  // their queued queries are answered as stopped
    worker_.reset();  // finishes the queued writes while the engine still exists
    engine_.reset();
}

std::unique_ptr<Client> Client::create(const Configuration& configuration, Error* error) {
    // Built with new because the constructor is not public; a failed open below drops the client.
    std::unique_ptr<Client> client(new Client(configuration));
    Error result;
    // Opened here, before any request reaches the worker, which uses the
    // connection alone from its first request on. Handing the open to the
    // worker made the caller wait for a thread just started to be scheduled,
    // which on a busy machine took longer than the open.
    client->engine_ = ServiceEngine::open(configuration.dataDir, configuration.engineOptions, &result);
    if (client->engine_) {
        result = client->engine_->checkCredentials(configuration.applicationId, configuration.clientKey);
        // The check is bound to read_, so it can interrupt only work that runs inside runRead on
        // the main worker; tasks posted by run see a run that is not live and are never stopped.
        client->engine_->setInterruptCheck(client->readInterruptCheck(client->read_));
    }
    // The caller gets the result even on success, where it is an empty Error.
    if (error) *error = result;
    if (result) return nullptr;
    // Device state is loaded only for a client whose engine opened and whose credentials passed.
    client->loadDeviceState();
    return client;
}

Error Client::setApplicationId(const QString& applicationId, const QString& clientKey,
                               const QString& dataDir, const QString& deviceDir) {
    Error error;
    auto client = create({applicationId, clientKey, dataDir, deviceDir, {}}, &error);
    if (client) setDefaultClient(std::move(client));
    return error;
}

Client* Client::defaultClient() { return defaultSlot().get(); }

std::atomic_int Client::defaultReadBoundMs_{kReadBoundMs};

void Client::setDefaultReadBoundMs(int milliseconds) {
    // Zero or negative bounds are ignored; the previous value stays.
    if (milliseconds > 0) defaultReadBoundMs_ = milliseconds;
}

int Client::defaultReadBoundMs() { return defaultReadBoundMs_; }

void Client::setDefaultClient(std::unique_ptr<Client> client) {
    // Stopped as the application quits, while everything its queued requests
    // use still exists; a static's destructor would run after the event loop
    // and other statics are gone, and could wait for ever.
    if (client && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, client.get(), [] {
            // The connection is tied to this client, so if setDefaultClient replaces it, its
            // destruction drops this handler; when it runs, the slot still holds this same client.
            defaultSlot()->stopping_ = true;
            if (const int unfinished = defaultSlot()->worker_->unfinished())
                spdlog::info("backend client: quitting with {} requests unfinished", unfinished);
            defaultSlot().reset();
        });
    // Assigning destroys any previous default client, whose destructor finishes its queued writes.
    defaultSlot() = std::move(client);
}

void Client::run(std::function<void(ServiceEngine&)> task) {
    // No stop check here, unlike read: a write already queued still runs while the client shuts
    // down.
    worker_->post([this, task = std::move(task)] { task(*engine_); });
}

void Client::read(std::function<Error(ServiceEngine&)> work, std::function<void(const Error&)> answer) {
    worker_->post([this, work = std::move(work), answer = std::move(answer)] {
        // Reads still queued when a stop begins are answered as stopped without touching the
        // engine.
        if (stopping_) {
            answer(stopped());
            return;
        }
        answer(runRead(read_, [&] { return work(*engine_); }));
    });
}

Error Client::runRead(ReadRun& run, const std::function<Error()>& work) {
    // Marks the run live with its deadline readBoundMs from now; with a 3000 ms bound started at
    // t, the check trips at t+3000.
    run = {true, false, false, std::chrono::steady_clock::now() + std::chrono::milliseconds(configuration_.readBoundMs)};
    const Error e = work();
    run.running = false;
    // Finished as the stop came: nobody is left to hand it to.
    if (run.stopped || stopping_) return stopped();
    // A timeout replaces whatever error the interrupted work returned.
    return run.timedOut ? timedOut() : e;
}

std::function<bool()> Client::readInterruptCheck(ReadRun& run) {
    // The engine polls this during a query. Outside a live run it returns false. A stop takes
    // precedence over the deadline, and the flag it sets stays for runRead to read.
    return [this, &run] {
        if (!run.running) return false;
        if (stopping_) run.stopped = true;
        else if (std::chrono::steady_clock::now() >= run.deadline) run.timedOut = true;
        return run.stopped || run.timedOut;
    };
}

Error Client::stopped() {
    // Reported as a network error, with the cause naming the stop.
    Error e = Error::make(Error::NetworkError);
    e.cause = QStringLiteral("the backend client has stopped");
    return e;
}

Error Client::timedOut() const {
    // A service that cannot answer in time is a network failure to the
    // person using the app, as a busy one is.
    Error e = Error::make(Error::NetworkError);
    e.cause = QStringLiteral("the read ran past its bound of %1 ms and was stopped").arg(configuration_.readBoundMs);
    return e;
}

void Client::deliver(std::function<void()> completion) { postToGui(std::move(completion)); }

void Client::waitForIdle() { worker_->runAndWait([] {}); }

// ---------------------------------------------------------------------------
// Records

void Client::saveObject(const ObjectPtr& object, BoolCallback callback) {
    saveAllObjects({object}, [callback](bool ok, const Error& error) {
        if (callback) callback(ok, error);
    });
}

void Client::saveAllObjects(const QList<ObjectPtr>& objects, BoolCallback callback) {
    QList<SaveOp> ops;
    QList<quint64> generations;
    Error error;
    for (const ObjectPtr& object : objects) {
        SaveOp op;
        quint64 generation = 0;
        // Stops at the first object that cannot be encoded; later objects are not encoded at all.
        if ((error = encodeSave(object, &op, &generation))) break;
        ops << op;
        generations << generation;
    }
    if (error) {
        // Only the objects encoded before the failure are in ops; each new one is told its
        // creation failed.
        for (int i = 0; i < ops.size(); ++i)
            if (ops[i].isNew) objects[i]->creationFailed(ops[i].objectId);
        deliver([callback, error] { if (callback) callback(false, error); });
        return;
    }
    // The session token is read on the calling thread, before the task is queued.
    const QString token = sessionToken();
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        Actor actor;
        Error e = actorFor(engine, token, &actor);
        QList<SaveResult> results;
        // An empty list is never sent to the engine.
        if (!e && !ops.isEmpty()) e = engine.save(actor, ops, &results);
        deliver([=] {
            if (e) {
                for (int i = 0; i < ops.size(); ++i)
                    if (ops[i].isNew) objects[i]->creationFailed(ops[i].objectId);
            } else {
                // Relies on results holding one entry per op, in the order of objects.
                for (int i = 0; i < objects.size(); ++i)
                    objects[i]->markSaved(results[i].objectId, Materializer::fromMs(results[i].createdMs),
                                          Materializer::fromMs(results[i].updatedMs), generations[i]);
                // The installation is persisted again only if the client still exists and it was
                // among the saved objects.
                if (self)
                    for (const ObjectPtr& o : objects)
                        if (o == self->installation_) self->persistInstallation();
            }
            if (callback) callback(!e, e);
        });
    });
}

void Client::deleteObject(const ObjectPtr& object, BoolCallback callback) {
    const QString token = sessionToken();
    const QString cls = object->className(), id = object->objectId();
    run([=, this](ServiceEngine& engine) {
        Actor actor;
        Error e = actorFor(engine, token, &actor);
        // An object without an id is not found, and the engine is never asked.
        if (!e) e = id.isEmpty() ? Error::make(Error::ObjectNotFound) : engine.remove(actor, cls, id);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::fetchObject(const ObjectPtr& object, ObjectCallback callback) {
    const QString cls = object->className(), id = object->objectId();
    const QString token = sessionToken();
    // Shared so the worker can fill it and the GUI-thread completion can read it after the task's
    // own copy is gone.
    auto record = std::make_shared<StoredRecord>();
    read(
        [=, this](ServiceEngine& engine) {
            Actor actor;
            Error e = actorFor(engine, token, &actor);
            if (!e) e = id.isEmpty() ? Error::make(Error::ObjectNotFound) : engine.get(actor, cls, id, record.get());
            return e;
        },
        [=, this](const Error& e) {
            deliver([=] {
                if (!e) {
                    QHash<QString, StoredRecord> none;
                    // Materialized with an empty set of included records, straight into the
                    // caller's object.
                    Materializer(none).fill(object, *record);
                }
                // On error the callback gets a null object, not the unfilled one.
                if (callback) callback(e ? nullptr : object, e);
            });
        });
}

// ---------------------------------------------------------------------------
// Queries

QList<ObjectPtr> Client::objectsOf(const QueryResult& result, QList<int>* positions) {
    QList<ObjectPtr> objects;
    objects.reserve(result.rows.size() + result.elements.size());
    Materializer m(result.included);
    // Rows come first, then list elements; positions gets entries only for elements.
    for (const StoredRecord& r : result.rows) objects << m.make(r);
    // A list's elements: those that are records, as an include of the list shows them.
    for (qsizetype i = 0; i < result.elements.size(); ++i) {
        const ObjectPtr object = m.decode(result.elements.at(i)).toObject();
        // Elements that are not records are skipped along with their positions, so positions stays
        // parallel to the element objects.
        if (!object) continue;
        objects << object;
        if (positions) *positions << result.positions.value(i);
    }
    return objects;
}

std::optional<StoredQuery> Client::storedOrFail(const Query& query, const ArrayCallback& callback) {
    Error error;
    StoredQuery stored = query.toStoredQuery(&error);
    if (!error) return stored;
    deliver([=] { if (callback) callback({}, error); });
    return std::nullopt;
}

Error Client::findAs(ServiceEngine& engine, const QString& token, const StoredQuery& stored,
                     QueryResult* result) {
    Actor actor;
    Error e = actorFor(engine, token, &actor);
    if (!e) e = engine.find(actor, stored, result);
    return e;
}

void Client::findObjects(const Query& query, ArrayCallback callback) {
    const std::optional<StoredQuery> stored = storedOrFail(query, callback);
    if (!stored) return;
    const QString token = sessionToken();
    auto result = std::make_shared<QueryResult>();
    read(
        [=, this](ServiceEngine& engine) { return findAs(engine, token, *stored, result.get()); },
        [=, this](const Error& e) {
            // objectsOf runs here on the worker's thread; only the callback is queued to the GUI.
            const QList<ObjectPtr> objects = e ? QList<ObjectPtr>() : objectsOf(*result);
            deliver([=] { if (callback) callback(objects, e); });
        });
}

void Client::findListElements(const Query& query, ListPartCallback callback) {
    Error error;
    const StoredQuery stored = query.toStoredQuery(&error);
    // Only a query over a list's elements is accepted here; any other fails as InvalidQuery.
    if (error || !stored.listOf) {
        if (!error) error = Error::make(Error::InvalidQuery);
        deliver([=] { if (callback) callback({}, error); });
        return;
    }
    const QString token = sessionToken();
    auto result = std::make_shared<QueryResult>();
    read(
        [=, this](ServiceEngine& engine) { return findAs(engine, token, stored, result.get()); },
        [=, this](const Error& e) {
            ListPart part;
            if (!e) {
                part.objects = objectsOf(*result, &part.positions);
                part.length = result->listLength;
            }
            deliver([=] { if (callback) callback(part, e); });
        });
}

void Client::findObjectsAlongside(const Query& query, ArrayCallback callback) {
    const std::optional<StoredQuery> stored = storedOrFail(query, callback);
    if (!stored) return;
    // The answer runs on the chosen reader's thread; the objects are built there and only the
    // callback is delivered.
    readAlongside(*stored, [this, callback](QueryResult&& result, const Error& e) {
        const QList<ObjectPtr> objects = e ? QList<ObjectPtr>() : objectsOf(result);
        deliver([=] { if (callback) callback(objects, e); });
    });
}

void Client::findRecordsAlongside(const Query& query, RecordsCallback callback) {
    Error error;
    const StoredQuery stored = query.toStoredQuery(&error);
    if (error) {
        // This callback, and the one below, run directly, not queued: an encoding error answers on
        // the caller's thread, a query result on the reader's thread.
        if (callback) callback({}, error);
        return;
    }
    readAlongside(stored, [callback](QueryResult&& result, const Error& e) {
        if (!callback) return;
        if (e) callback({}, e);
        else callback(result, e);
    });
}

void Client::readAlongside(const StoredQuery& stored, std::function<void(QueryResult&&, const Error&)> answer) {
    const QString token = sessionToken();
    // The reader with the least to do, so one does not queue a query while
    // the other idles; among equals, each in turn.
    const unsigned turn = nextReader_++;
    Reader* reader = nullptr;
    int least = 0;
    for (std::size_t i = 0; i < readers_.size(); ++i) {
        Reader* candidate = readers_[(turn + i) % readers_.size()].get();
        const int queued = candidate->unanswered.load();
        if (!reader || queued < least) {
            reader = candidate;
            least = queued;
        }
    }
    // Counted before posting, so a choice made at the same time already sees this query.
    ++reader->unanswered;
    reader->worker.post([=, this] {
        Error e = stopping_ ? stopped() : Error();
        // The open is tried once per reader; its error then sticks for later queries.
        if (!e && !reader->engine && !reader->openError) {
            ServiceEngine::Options options = configuration_.engineOptions;
            options.readOnly = true;
            reader->engine = ServiceEngine::open(configuration_.dataDir, options, &reader->openError);
            if (reader->engine)
                reader->engine->setInterruptCheck(readInterruptCheck(reader->read));
            else if (!reader->openError)
                reader->openError = Error::make(Error::ServiceError);
        }
        if (!e && !reader->engine) e = reader->openError;
        QueryResult result;
        if (!e) e = runRead(reader->read, [&] { return findAs(*reader->engine, token, stored, &result); });
        // Counted off before the answer goes: a query asked upon it may come here.
        --reader->unanswered;
        answer(std::move(result), e);
    });
}

void Client::getFirstObject(const Query& query, ObjectCallback callback) {
    Query first = query;
    // A copy with a limit of 1; the caller's query is left unchanged.
    first.setLimit(1);
    findObjects(first, [callback](const QList<ObjectPtr>& objects, const Error& error) {
        if (!callback) return;
        if (error) callback(nullptr, error);
        else if (objects.isEmpty()) callback(nullptr, Error::make(Error::ObjectNotFound));
        else callback(objects.first(), {});
    });
}

void Client::getObjectWithId(const QString& className, const QString& objectId, ObjectCallback callback) {
    // A data-less object with the id; fetchObject fills it or reports not found.
    fetchObject(Object::objectWithoutDataWithClassName(className, objectId), std::move(callback));
}

// ---------------------------------------------------------------------------
// Files

void Client::saveFile(const FilePtr& file, BoolCallback callback) {
    // A file already saved is reported as saved right away, through the queue, with no engine
    // work.
    if (file->isSaved()) {
        deliver([=] { if (callback) callback(true, {}); });
        return;
    }
    const QByteArray data = file->data();
    const QString name = file->name();
    const QString token = sessionToken();
    run([=, this](ServiceEngine& engine) {
        StoredFile stored;
        Actor actor;
        Error e = actorFor(engine, token, &actor);
        if (!e) e = engine.saveFile(actor, data, name, &stored);
        deliver([=] {
            if (!e) file->markSaved(stored.objectId, stored.url, stored.mimeType);
            if (callback) callback(!e, e);
        });
    });
}

Error Client::saveFileNow(const FilePtr& file) {
    if (file->isSaved()) return {};
    Error e;
    StoredFile stored;
    const QByteArray data = file->data();
    const QString name = file->name();
    const QString token = sessionToken();
    // Blocks the calling thread until the worker has run this, which makes capturing the locals by
    // reference sound.
    worker_->runAndWait([&] {
        Actor actor;
        e = actorFor(*engine_, token, &actor);
        if (!e) e = engine_->saveFile(actor, data, name, &stored);
    });
    // Marked saved on the calling thread once the wait returns.
    if (!e) file->markSaved(stored.objectId, stored.url, stored.mimeType);
    return e;
}

// ---------------------------------------------------------------------------
// The shortcuts on records, queries and files go through the default client.

namespace {
template <typename Callback, typename... Args>
void failNotSetUp(Callback callback, Args... args) {
    // Posted, so the callback runs later on the event loop with the given placeholder values
    // followed by NotSetUp.
    postToGui([=] { if (callback) callback(args..., Error::make(Error::NotSetUp)); });
}
}  // namespace

void Object::saveInBackground(BoolCallback callback) {
    if (Client* c = Client::defaultClient()) c->saveObject(shared_from_this(), std::move(callback));
    else failNotSetUp(callback, false);
}

void Object::deleteInBackground(BoolCallback callback) {
    if (Client* c = Client::defaultClient()) c->deleteObject(shared_from_this(), std::move(callback));
    else failNotSetUp(callback, false);
}

void Object::fetchInBackground(ObjectCallback callback) {
    if (Client* c = Client::defaultClient()) c->fetchObject(shared_from_this(), std::move(callback));
    else failNotSetUp(callback, ObjectPtr());
}

void Object::saveAllInBackground(const QList<ObjectPtr>& objects, BoolCallback callback) {
    if (Client* c = Client::defaultClient()) c->saveAllObjects(objects, std::move(callback));
    else failNotSetUp(callback, false);
}

void Query::findObjectsInBackground(ArrayCallback callback) const {
    if (Client* c = Client::defaultClient()) c->findObjects(*this, std::move(callback));
    else failNotSetUp(callback, QList<ObjectPtr>());
}

void Query::getFirstObjectInBackground(ObjectCallback callback) const {
    if (Client* c = Client::defaultClient()) c->getFirstObject(*this, std::move(callback));
    else failNotSetUp(callback, ObjectPtr());
}

void Query::getObjectInBackgroundWithId(const QString& objectId, ObjectCallback callback) const {
    if (Client* c = Client::defaultClient()) c->getObjectWithId(className(), objectId, std::move(callback));
    else failNotSetUp(callback, ObjectPtr());
}

void File::saveInBackground(std::function<void(bool, const Error&)> callback) {
    if (Client* c = Client::defaultClient()) c->saveFile(shared_from_this(), std::move(callback));
    else failNotSetUp(callback, false);
}

Error File::save() {
    // Blocks until the default client's worker has stored the file.
    if (Client* c = Client::defaultClient()) return c->saveFileNow(shared_from_this());
    return Error::make(Error::NotSetUp);
}

}  // namespace backend
