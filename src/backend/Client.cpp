#include "backend/Client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaObject>
#include <QRegularExpression>

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <cstdio>

#include "backend/Codec.h"
#include "backend/SerialWorker.h"

namespace backend {

namespace {

std::unique_ptr<Client>& defaultSlot() {
    static std::unique_ptr<Client> client;
    return client;
}

void postToGui(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Writes a file only the user can read or write, replacing it at once.
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + ".tmp";
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

QDateTime fromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// Turns stored rows into records; a record reached twice is one instance.
class Materializer {
public:
    explicit Materializer(const QHash<QString, StoredRecord>& included) : included_(included) {}

    ObjectPtr make(const StoredRecord& r) {
        const QString key = r.className + "/" + r.objectId;
        if (ObjectPtr known = cache_.value(key)) return known;
        ObjectPtr object = Object::objectWithoutDataWithClassName(r.className, r.objectId);
        cache_.insert(key, object);
        fill(object, r);
        return object;
    }

    void fill(const ObjectPtr& object, const StoredRecord& r) {
        ValueMap fields;
        std::optional<Acl> acl;
        for (auto it = r.data.begin(); it != r.data.end(); ++it) {
            if (it.key() == "ACL" && it->isObject()) {
                acl = Codec::decodeAcl(it->toObject());
                continue;
            }
            fields.insert(it.key(), Codec::decode(*it, [this](const QString& c, const QString& i) {
                              return resolve(c, i);
                          }));
        }
        object->applyServerData(r.objectId, fromMs(r.createdMs), fromMs(r.updatedMs), fields, acl);
    }

private:
    ObjectPtr resolve(const QString& cls, const QString& id) {
        const QString key = cls + "/" + id;
        if (ObjectPtr known = cache_.value(key)) return known;
        const auto it = included_.find(key);
        if (it == included_.end()) return nullptr;
        return make(*it);
    }

    const QHash<QString, StoredRecord>& included_;
    QHash<QString, ObjectPtr> cache_;
};

Error encodeSave(const ObjectPtr& object, SaveOp* op, quint64* generation) {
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
    op->objectId = object->idForSave(&op->isNew);
    return {};
}

}  // namespace

// A reader's engine is opened (read-only) on its own thread at its first query.
struct Client::Reader {
    std::unique_ptr<ServiceEngine> engine;  // used on the reader's worker only
    Error openError;
    // Used on the reader's worker only, as readRunning_ and interrupted_ on the client's.
    bool running = false;
    bool interrupted = false;
    SerialWorker worker;  // last, so it stops first
};

Client::Client(const Configuration& configuration)
    : configuration_(configuration), worker_(std::make_unique<SerialWorker>()) {
    for (int i = 0; i < kReaders; ++i) readers_.push_back(std::make_unique<Reader>());
    pushWatch_ = new servicewatch::ServiceFolderWatch(
        ServiceEngine::databasePath(configuration.dataDir), {kWatchedPushPollIntervalMs, kPushPollIntervalMs},
        [this](servicewatch::ServiceFolderWatch::Wake wake) {
            // The fallback's tick is no burst: it looks at once.
            if (wake == servicewatch::ServiceFolderWatch::Wake::Change) pushesMayHaveCome();
            else pollPushes();
        },
        this);
    pushWake_.setSingleShot(true);
    pushWake_.setInterval(kPushWakeDelayMs);
    connect(&pushWake_, &QTimer::timeout, this, &Client::pollPushes);
}

Client::~Client() {
    pushWatch_->stop();
    pushWake_.stop();
    stopping_ = true;
    readers_.clear();  // their queued queries are answered as stopped
    worker_.reset();  // finishes the queued writes while the engine still exists
    engine_.reset();
}

std::unique_ptr<Client> Client::create(const Configuration& configuration, Error* error) {
    std::unique_ptr<Client> client(new Client(configuration));
    Error result;
    // Opened here, before any request reaches the worker, which uses the
    // connection alone from its first request on. Handing the open to the
    // worker made the caller wait for a thread just started to be scheduled,
    // which on a busy machine took longer than the open.
    client->engine_ = ServiceEngine::open(configuration.dataDir, configuration.engineOptions, &result);
    if (client->engine_) {
        result = client->engine_->checkCredentials(configuration.applicationId, configuration.clientKey);
        Client* self = client.get();
        client->engine_->setInterruptCheck([self] {
            if (!self->readRunning_ || !self->stopping_) return false;
            self->interrupted_ = true;
            return true;
        });
    }
    if (error) *error = result;
    if (result) return nullptr;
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

void Client::setDefaultClient(std::unique_ptr<Client> client) {
    // Stopped as the application quits, while everything its queued requests
    // use still exists; a static's destructor would run after the event loop
    // and other statics are gone, and could wait for ever.
    if (client && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, client.get(), [] {
            defaultSlot()->stopping_ = true;
            if (const int unfinished = defaultSlot()->worker_->unfinished())
                spdlog::info("backend client: quitting with {} requests unfinished", unfinished);
            defaultSlot().reset();
        });
    defaultSlot() = std::move(client);
}

void Client::run(std::function<void(ServiceEngine&)> task) {
    worker_->post([this, task = std::move(task)] { task(*engine_); });
}

void Client::read(std::function<Error(ServiceEngine&)> work, std::function<void(const Error&)> answer) {
    worker_->post([this, work = std::move(work), answer = std::move(answer)] {
        if (stopping_) {
            answer(stopped());
            return;
        }
        readRunning_ = true;
        interrupted_ = false;
        const Error e = work(*engine_);
        readRunning_ = false;
        // Finished as the stop came: nobody is left to hand it to.
        answer(interrupted_ || stopping_ ? stopped() : e);
    });
}

Error Client::stopped() {
    Error e = Error::make(Error::NetworkError);
    e.cause = QStringLiteral("the backend client has stopped");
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
        if ((error = encodeSave(object, &op, &generation))) break;
        ops << op;
        generations << generation;
    }
    if (error) {
        for (int i = 0; i < ops.size(); ++i)
            if (ops[i].isNew) objects[i]->creationFailed(ops[i].objectId);
        deliver([callback, error] { if (callback) callback(false, error); });
        return;
    }
    const QString token = sessionToken();
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        Actor actor;
        Error e = actorFor(engine, token, &actor);
        QList<SaveResult> results;
        if (!e && !ops.isEmpty()) e = engine.save(actor, ops, &results);
        deliver([=] {
            if (e) {
                for (int i = 0; i < ops.size(); ++i)
                    if (ops[i].isNew) objects[i]->creationFailed(ops[i].objectId);
            } else {
                for (int i = 0; i < objects.size(); ++i)
                    objects[i]->markSaved(results[i].objectId, fromMs(results[i].createdMs),
                                          fromMs(results[i].updatedMs), generations[i]);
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
        if (!e) e = id.isEmpty() ? Error::make(Error::ObjectNotFound) : engine.remove(actor, cls, id);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::fetchObject(const ObjectPtr& object, ObjectCallback callback) {
    const QString cls = object->className(), id = object->objectId();
    const QString token = sessionToken();
    auto record = std::make_shared<StoredRecord>();
    read(
        [=, this](ServiceEngine& engine) {
            Actor actor;
            Error e = actorFor(engine, token, &actor);
            if (!e) e = id.isEmpty() ? Error::make(Error::ObjectNotFound) : engine.get(actor, cls, id, record.get());
            return e;
        },
        [=](const Error& e) {
            deliver([=] {
                if (!e) {
                    QHash<QString, StoredRecord> none;
                    Materializer(none).fill(object, *record);
                }
                if (callback) callback(e ? nullptr : object, e);
            });
        });
}

// ---------------------------------------------------------------------------
// Queries

QList<ObjectPtr> Client::objectsOf(const QueryResult& result) {
    QList<ObjectPtr> objects;
    objects.reserve(result.rows.size());
    Materializer m(result.included);
    for (const StoredRecord& r : result.rows) objects << m.make(r);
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
                     QueryResult* result) const {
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
        [=](const Error& e) {
            const QList<ObjectPtr> objects = e ? QList<ObjectPtr>() : objectsOf(*result);
            deliver([=] { if (callback) callback(objects, e); });
        });
}

void Client::findObjectsAlongside(const Query& query, ArrayCallback callback) {
    const std::optional<StoredQuery> stored = storedOrFail(query, callback);
    if (!stored) return;
    const QString token = sessionToken();
    Reader* reader = readers_[nextReader_++ % readers_.size()].get();
    reader->worker.post([=, this] {
        Error e = stopping_ ? stopped() : Error();
        if (!e && !reader->engine && !reader->openError) {
            ServiceEngine::Options options = configuration_.engineOptions;
            options.readOnly = true;
            reader->engine = ServiceEngine::open(configuration_.dataDir, options, &reader->openError);
            if (reader->engine)
                reader->engine->setInterruptCheck([this, reader] {
                    if (!reader->running || !stopping_) return false;
                    reader->interrupted = true;
                    return true;
                });
            else if (!reader->openError)
                reader->openError = Error::make(Error::ServiceError);
        }
        if (!e && !reader->engine) e = reader->openError;
        QueryResult result;
        if (!e) {
            reader->running = true;
            reader->interrupted = false;
            e = findAs(*reader->engine, token, *stored, &result);
            reader->running = false;
            if (reader->interrupted || stopping_) e = stopped();
        }
        const QList<ObjectPtr> objects = e ? QList<ObjectPtr>() : objectsOf(result);
        deliver([=] { if (callback) callback(objects, e); });
    });
}

void Client::getFirstObject(const Query& query, ObjectCallback callback) {
    Query first = query;
    first.setLimit(1);
    findObjects(first, [callback](const QList<ObjectPtr>& objects, const Error& error) {
        if (!callback) return;
        if (error) callback(nullptr, error);
        else if (objects.isEmpty()) callback(nullptr, Error::make(Error::ObjectNotFound));
        else callback(objects.first(), {});
    });
}

void Client::getObjectWithId(const QString& className, const QString& objectId, ObjectCallback callback) {
    fetchObject(Object::objectWithoutDataWithClassName(className, objectId), std::move(callback));
}

// ---------------------------------------------------------------------------
// Users

ObjectPtr Client::currentUser() const {
    std::lock_guard lock(mutex_);
    return currentUser_;
}

QString Client::sessionToken() const {
    std::lock_guard lock(mutex_);
    return sessionToken_;
}

void Client::setSession(const ObjectPtr& user, const QString& token) {
    QString previous;
    {
        std::lock_guard lock(mutex_);
        previous = sessionToken_;
        currentUser_ = user;
        sessionToken_ = token;
    }
    persistSession();
    // A session this device no longer holds is ended at the service too.
    if (!previous.isEmpty() && previous != token)
        run([previous](ServiceEngine& engine) {
            if (const Error e = engine.logOut(previous))
                spdlog::warn("backend client: the replaced session could not be ended: {}",
                             e.localizedDescription.toStdString());
        });
}

void Client::signUp(const ObjectPtr& user, BoolCallback callback) {
    const QString username = user->objectForKey("username").toString();
    const QString phone = user->objectForKey("mobilePhoneNumber").toString();
    const QString password = user->password();
    QJsonObject others;
    Error error;
    const ValueMap fields = user->dictionary();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() == "username" || it.key() == "mobilePhoneNumber") continue;
        others.insert(it.key(), Codec::encodeForStorage(*it, &error));
    }
    if (error) {
        deliver([=] { if (callback) callback(false, error); });
        return;
    }
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        SessionResult session;
        const Error e = engine.signUp(username, password, phone, others, &session, deviceKey_);
        deliver([=] {
            if (!e) {
                QHash<QString, StoredRecord> none;
                Materializer(none).fill(user, session.user);
                user->setPassword(QString());  // the password is not kept once sent
                if (self) self->setSession(user, session.sessionToken);
            }
            if (callback) callback(!e, e);
        });
    });
}

void Client::logInWithUsername(const QString& username, const QString& password, ObjectCallback callback) {
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        SessionResult session;
        const Error e = engine.logIn(username, password, &session);
        deliver([=] {
            ObjectPtr user;
            if (!e) {
                QHash<QString, StoredRecord> none;
                user = Materializer(none).make(session.user);
                if (self) self->setSession(user, session.sessionToken);
            }
            if (callback) callback(user, e);
        });
    });
}

Error Client::actorFor(ServiceEngine& engine, const QString& token, Actor* actor) const {
    const Error e = engine.actorForSession(token, actor);
    actor->deviceKey = deviceKey_;
    return e;
}

QString Client::confirmedUsername() {
    const ObjectPtr user = currentUser();
    const QString token = sessionToken();
    if (!user || token.isEmpty()) return {};
    Actor actor;
    Error e;
    worker_->runAndWait([&] { e = engine_->actorForSession(token, &actor); });
    if (e || actor.kind != Actor::Kind::User || actor.userId != user->objectId()) return {};
    return user->objectForKey("username").toString();
}

void Client::confirmedUsernameInBackground(std::function<void(const QString&)> callback) {
    const ObjectPtr user = currentUser();
    const QString token = sessionToken();
    if (!user || token.isEmpty()) {
        deliver([callback] { if (callback) callback(QString()); });
        return;
    }
    auto actor = std::make_shared<Actor>();
    read([=](ServiceEngine& engine) { return engine.actorForSession(token, actor.get()); },
         [=](const Error& e) {
             const bool confirmed = !e && actor->kind == Actor::Kind::User && actor->userId == user->objectId();
             const QString username = confirmed ? user->objectForKey("username").toString() : QString();
             deliver([callback, username] { if (callback) callback(username); });
         });
}

void Client::logOut() { setSession(nullptr, QString()); }

void Client::requestSmsCodeWithPhoneNumber(const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.requestSmsCode(phone, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::verifySmsCode(const QString& code, const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.verifySmsCode(phone, code, deviceKey_);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::requestPasswordResetWithSmsCode(const QString& phone, BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.requestPasswordReset(phone);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

void Client::resetPasswordWithSmsCode(const QString& code, const QString& newPassword, const QString& phone,
                                      BoolCallback callback) {
    run([=, this](ServiceEngine& engine) {
        const Error e = engine.resetPassword(code, newPassword, phone);
        deliver([=] { if (callback) callback(!e, e); });
    });
}

// ---------------------------------------------------------------------------
// Files

void Client::saveFile(const FilePtr& file, BoolCallback callback) {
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
    worker_->runAndWait([&] {
        Actor actor;
        e = actorFor(*engine_, token, &actor);
        if (!e) e = engine_->saveFile(actor, data, name, &stored);
    });
    if (!e) file->markSaved(stored.objectId, stored.url, stored.mimeType);
    return e;
}

// ---------------------------------------------------------------------------
// Installations and remote notifications

QString Client::deviceFile(const QString& name) const {
    const QString dir = QDir(configuration_.deviceDir).filePath("backend");
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(dir).filePath(name);
}

void Client::loadDeviceState() {
    QFile session(deviceFile("session.json"));
    if (session.open(QIODevice::ReadOnly)) {
        const QJsonObject json = QJsonDocument::fromJson(session.readAll()).object();
        const QString id = json.value("objectId").toString();
        const QString token = json.value("sessionToken").toString();
        if (!id.isEmpty() && !token.isEmpty()) {
            ObjectPtr user = Object::objectWithoutDataWithClassName(Object::kUserClassName, id);
            ValueMap fields;
            for (const char* key : {"username", "mobilePhoneNumber"})
                if (json.contains(key)) fields.insert(key, json.value(key).toString());
            fields.insert("mobilePhoneVerified", json.value("mobilePhoneVerified").toBool());
            user->applyServerData(id, {}, {}, fields, std::nullopt);
            currentUser_ = user;
            sessionToken_ = token;
        }
    }
    QFile installation(deviceFile("installation.json"));
    if (installation.open(QIODevice::ReadOnly)) {
        const QJsonObject json = QJsonDocument::fromJson(installation.readAll()).object();
        const QString id = json.value("objectId").toString();
        if (!id.isEmpty()) {
            ValueMap fields;
            for (const char* key : {"deviceToken", "deviceProfile"})
                if (json.contains(key)) fields.insert(key, json.value(key).toString());
            installation_ = Object::objectWithoutDataWithClassName(Object::kInstallationClassName, id);
            installation_->applyServerData(id, {}, {}, fields, std::nullopt);
        }
    }
    QFile token(deviceFile("deviceToken"));
    if (token.open(QIODevice::ReadOnly)) deviceToken_ = QByteArray::fromHex(token.readAll().trimmed());

    // The device's own credential: the service binds this device's
    // installation to it, so no other device can take the installation over.
    QFile key(deviceFile("deviceKey"));
    if (key.open(QIODevice::ReadOnly)) deviceKey_ = QString::fromLatin1(key.readAll().trimmed());
    static const QRegularExpression wellFormed(QStringLiteral("^[0-9a-f]{64}$"));
    if (!wellFormed.match(deviceKey_).hasMatch()) {
        QByteArray bytes(32, '\0');
        randombytes_buf(bytes.data(), size_t(bytes.size()));
        deviceKey_ = QString::fromLatin1(bytes.toHex());
        writePrivateFile(deviceFile("deviceKey"), deviceKey_.toLatin1());
        // An installation made without this credential cannot be changed by it: start a new one.
        installation_.reset();
        QFile::remove(deviceFile("installation.json"));
    }
}

void Client::persistSession() {
    ObjectPtr user;
    QString token;
    {
        std::lock_guard lock(mutex_);
        user = currentUser_;
        token = sessionToken_;
    }
    const QString path = deviceFile("session.json");
    if (!user) {
        QFile::remove(path);
        return;
    }
    const QJsonObject json{{"objectId", user->objectId()},
                           {"username", user->objectForKey("username").toString()},
                           {"mobilePhoneNumber", user->objectForKey("mobilePhoneNumber").toString()},
                           {"mobilePhoneVerified", user->objectForKey("mobilePhoneVerified").toBool()},
                           {"sessionToken", token}};
    writePrivateFile(path, QJsonDocument(json).toJson(QJsonDocument::Compact));
}

void Client::persistInstallation() {
    ObjectPtr installation;
    {
        std::lock_guard lock(mutex_);
        installation = installation_;
    }
    if (!installation || installation->objectId().isEmpty()) return;
    // What identifies this device's installation; the service holds the rest.
    QJsonObject json{{"objectId", installation->objectId()}};
    for (const char* key : {"deviceToken", "deviceProfile"}) {
        const Value v = installation->objectForKey(key);
        if (v.type() == Value::Type::String) json.insert(key, v.toString());
    }
    writePrivateFile(deviceFile("installation.json"), QJsonDocument(json).toJson(QJsonDocument::Compact));
}

ObjectPtr Client::currentInstallation() {
    std::lock_guard lock(mutex_);
    if (!installation_) installation_ = Object::objectWithClassName(Object::kInstallationClassName);
    return installation_;
}

void Client::setDeviceTokenFromData(const ObjectPtr& installation, const QByteArray& deviceToken) {
    installation->setObject(QString::fromLatin1(deviceToken.toHex()), "deviceToken");
}

void Client::registerForRemoteNotifications(std::function<void(const QByteArray&)> didRegister) {
    QByteArray token;
    {
        std::lock_guard lock(mutex_);
        if (deviceToken_.isEmpty()) {
            // A device keeps one push token across launches.
            deviceToken_ = QByteArray(32, '\0');
            randombytes_buf(deviceToken_.data(), size_t(deviceToken_.size()));
            writePrivateFile(deviceFile("deviceToken"), deviceToken_.toHex());
        }
        token = deviceToken_;
    }
    QPointer<Client> self(this);
    deliver([self, token, didRegister] {
        if (self && !self->pushWatch_->isActive()) {
            self->pushWatch_->start();
            // What was queued while the app was away.
            self->pushesMayHaveCome();
        }
        if (didRegister) didRegister(token);
    });
}

void Client::handOverDeviceToken(const QByteArray& deviceToken) {
    if (deviceToken.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        if (deviceToken_ != deviceToken) {
            deviceToken_ = deviceToken;
            writePrivateFile(deviceFile("deviceToken"), deviceToken_.toHex());
        }
    }
    const ObjectPtr installation = currentInstallation();
    // Compared by token, not by id: a save of the same installation may still
    // be on its way, and a second one would make a second installation.
    if (installation->objectForKey("deviceToken").toString() == QString::fromLatin1(deviceToken.toHex())) return;
    setDeviceTokenFromData(installation, deviceToken);
    saveObject(installation);
}

void Client::setRemoteNotificationHandler(std::function<void(const QVariantMap&)> handler) {
    {
        std::lock_guard lock(mutex_);
        pushHandler_ = std::move(handler);
    }
    // Pushes queued before there was a handler wait for no commit.
    QPointer<Client> self(this);
    deliver([self] {
        if (self && self->pushWatch_->isActive()) self->pushesMayHaveCome();
    });
}

void Client::setPushPollInterval(int milliseconds) { pushWatch_->setFallbackInterval(milliseconds); }

void Client::pushesMayHaveCome() {
    // Later changes of the same burst join this one's look.
    if (!pushWake_.isActive()) pushWake_.start();
}

void Client::pollPushes() {
    ObjectPtr installation;
    {
        std::lock_guard lock(mutex_);
        if (!pushHandler_) return;
        installation = installation_;
    }
    if (!installation || installation->objectId().isEmpty()) return;
    // One look at a time: a change that comes while it runs makes it look
    // again, since it may have read before that change.
    if (pushLooksAsked_.fetch_add(1) > 0) return;
    const QString id = installation->objectId();
    QPointer<Client> self(this);
    run([=, this](ServiceEngine& engine) {
        for (;;) {
            int asked = pushLooksAsked_.load();
            // Taken only while someone can still be handed them: at a quit
            // they stay queued for the next start.
            if (stopping_) return;
            QList<PushMessage> messages;
            // On failure the pushes stay queued and the next look takes them.
            if (const Error e = engine.takePushes(id, &messages))
                spdlog::debug("backend client: push poll failed: {}", e.localizedDescription.toStdString());
            // The GUI thread hears of pushes only: a look that finds none costs it nothing.
            if (!messages.isEmpty()) {
                deliver([self, messages] {
                    if (!self) return;
                    std::function<void(const QVariantMap&)> handler;
                    {
                        std::lock_guard lock(self->mutex_);
                        handler = self->pushHandler_;
                    }
                    for (const PushMessage& m : messages)
                        if (handler) handler(m.payload);
                });
            }
            if (pushLooksAsked_.compare_exchange_strong(asked, 0)) return;
        }
    });
}

// ---------------------------------------------------------------------------
// The shortcuts on records, queries and files go through the default client.

namespace {
template <typename Callback, typename... Args>
void failNotSetUp(Callback callback, Args... args) {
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
    if (Client* c = Client::defaultClient()) return c->saveFileNow(shared_from_this());
    return Error::make(Error::NotSetUp);
}

}  // namespace backend
