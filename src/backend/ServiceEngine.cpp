/*
 * Opens a service folder and puts one face over the parts that do the work. open makes the folder,
 * its files subfolder and the database file private. A writable database is then set up: WAL, the
 * log limit, and every part's schema in one immediate transaction. A read-only one is opened as it
 * stands and probed, and only then is Impl built, whose parts all share one ServiceStorage. Most
 * methods hand straight on to RecordStore, UserAccounts, FileStore or PushQueue. The engine itself
 * checks file values, reserved names, credentials and class and key names, and it turns thrown
 * exceptions into Error values.
 */
#include "backend/ServiceEngine.h"

#include <filesystem>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>
#include <sqlite3.h>

#include "backend/AccessRules.h"
#include "backend/FileStore.h"
#include "backend/PushQueue.h"
#include "backend/RecordStore.h"
#include "backend/ServiceStorage.h"
#include "backend/UserAccounts.h"
#include "backend/WriteBounds.h"
#include "servicewatch/ServiceLogLimit.h"

namespace backend {

// Members are built in the order they are declared: storage first, then the parts that take it by
// reference. They are destroyed in reverse, so `closing` is joined first and `storage` goes last.
struct ServiceEngine::Impl {
    Impl(std::unique_ptr<SQLite::Database> db, const QString& folder, const Options& options)
        : storage(std::move(db), options.clock, options.listsApart),
          records(storage, options.accessRules),
          accounts(storage, options.fastPasswordHashing, options.beforePasswordCheck),
          files(storage, folder),
          pushes(storage) {
        // The hook is handed to accounts after it is built, so each sign-out or reset it runs can
        // report the sessions it ends.
        accounts.setSessionsEndedHook(options.sessionsEnded);
    }
    ServiceStorage storage;
    RecordStore records;
    UserAccounts accounts;
    FileStore files;
    PushQueue pushes;
    // Closes what lies inside the folder; ends before the rest goes.
    std::jthread closing;
};

// Keeps only the folder; `d` stays null until open has built it, so every method that goes through
// `d` needs a successful open.
ServiceEngine::ServiceEngine(const QString& folder, const Options&) : folder_(folder) {}

ServiceEngine::~ServiceEngine() = default;

SQLite::Database& ServiceEngine::database() { return d->storage.db(); }

void ServiceEngine::setInterruptCheck(std::function<bool()> stop) {
    interruptCheck_ = std::move(stop);
    d->records.setInterruptCheck(interruptCheck_);
    // Zero steps and a null handler remove SQLite's progress handler when the check is empty. The
    // engine is passed as the handler's data, so checkInterrupt can find interruptCheck_ again.
    sqlite3_progress_handler(database().getHandle(), interruptCheck_ ? kInterruptCheckSteps : 0,
                             interruptCheck_ ? &ServiceEngine::checkInterrupt : nullptr, this);
}

int ServiceEngine::checkInterrupt(void* engine) {
    // A nonzero answer makes SQLite give up the running statement.
    return static_cast<ServiceEngine*>(engine)->interruptCheck_() ? 1 : 0;
}

qint64 ServiceEngine::now() const { return d->storage.now(); }

bool ServiceEngine::isValidName(const QString& name) {
    // Matched whole: `$` alone would also take the name with a final line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return pattern.match(name).hasMatch();
}

QString ServiceEngine::newObjectId() { return ServiceStorage::randomHex(12); }

// Atomic, because one thread may set it while another builds Options.
std::atomic_int ServiceEngine::defaultBusyTimeoutMs_{kBusyTimeoutMs};

void ServiceEngine::setDefaultBusyTimeoutMs(int milliseconds) {
    // Zero or a negative value is ignored; for example, setDefaultBusyTimeoutMs(0) leaves the wait
    // at 10000.
    if (milliseconds > 0) defaultBusyTimeoutMs_ = milliseconds;
}

int ServiceEngine::defaultBusyTimeoutMs() { return defaultBusyTimeoutMs_; }

std::unique_ptr<ServiceEngine> ServiceEngine::open(const QString& folder, Error* error) {
    return open(folder, Options{}, error);
}

QString ServiceEngine::databasePath(const QString& folder) { return QDir(folder).filePath("service.db"); }

std::unique_ptr<ServiceEngine> ServiceEngine::open(const QString& folder, const Options& options,
                                                   Error* error) {
    // libsodium must be initialised before any hashing. If it fails, the folder is never touched.
    if (sodium_init() < 0) {
        if (error) *error = Error::make(Error::ServiceError);
        return nullptr;
    }
    const QString path = databasePath(folder);
    // A read-only open never creates anything, so a missing database is NotInitialised rather than
    // a new service.
    if (options.readOnly && !QFileInfo::exists(path)) {
        if (error) {
            *error = Error::make(Error::NotInitialised);
            error->cause = QStringLiteral("there is no service.db in %1").arg(folder);
        }
        return nullptr;
    }
    // Each step keeps what already exists. The empty database file is made here with owner-only
    // rights before SQLite opens it, so the journal files SQLite makes beside it get the same
    // rights.
    if (!options.readOnly && (!makePrivateFolder(folder) || !makePrivateFolder(QDir(folder).filePath("files")) ||
                              !makePrivateFile(path))) {
        if (error) {
            *error = Error::make(Error::ServiceError);
            error->cause = QStringLiteral("cannot create the folder %1").arg(folder);
        }
        return nullptr;
    }
    // Nobody else gets into the folder from here on; what lies inside is
    // closed too, off the opener's path (a stat a file: a start need not wait
    // for every photo the service holds).
    if (!options.readOnly) closeToOthers(folder, false);
    std::unique_ptr<ServiceEngine> engine(new ServiceEngine(folder, options));
    try {
        auto db = options.readOnly ? openForReading(folder, path)
                                   : std::make_unique<SQLite::Database>(ServiceStorage::utf8(path),
                                                                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Other processes may hold the write lock for a moment: wait, don't fail.
        db->setBusyTimeout(options.busyTimeoutMs);
        // A reader's lookup of thousands of profiles reads more pages than
        // SQLite's 2 MiB cache holds, and every commit elsewhere empties that
        // cache: through a map, the pages stay with the system's file cache,
        // read once and shared by the readers.
        if (options.readOnly) db->exec("PRAGMA mmap_size=" + std::to_string(kMappedBytes));
        if (!options.readOnly) {
            db->exec("PRAGMA journal_mode=WAL");
            db->exec("PRAGMA synchronous=NORMAL");
            // The log limit is installed before the schema transaction, so that transaction's
            // commit is already held to it.
            servicewatch::ServiceLogLimit::install(db->getHandle(), options.busyTimeoutMs, options.logCeilingBytes);
            // Foreign keys are a per-connection setting, so each writable open turns them on
            // again.
            db->exec("PRAGMA foreign_keys=ON");
            // IMMEDIATE takes the write lock at the start, so two processes opening at once create
            // the schema one after the other. Because the tables are made with IF NOT EXISTS, a
            // later open leaves existing ones alone.
            SQLite::Transaction tx(*db, SQLite::TransactionBehavior::IMMEDIATE);
            db->exec("CREATE TABLE IF NOT EXISTS service (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
            ServiceStorage::createSchema(*db);
            RecordStore::createSchema(*db);
            UserAccounts::createSchema(*db);
            FileStore::createSchema(*db);
            PushQueue::createSchema(*db);
            tx.commit();
        }
        // Impl is built only once the schema exists, and with the connection it will own.
        engine->d = std::make_unique<Impl>(std::move(db), folder, options);
        // The folder is captured by value because the sweep outlives this call. Impl holds the
        // thread, so the thread is joined when the engine goes.
        if (!options.readOnly) engine->d->closing = std::jthread([folder] { closeToOthers(folder, true); });
        // The move runs through storage, so it needs Impl built first.
        if (!options.readOnly && !options.listsApart.isEmpty()) engine->d->storage.moveListsApart();
    } catch (const std::exception& e) {
        // Any failure after the engine was made drops it; if Impl was already built, its sweep
        // thread is joined on the way out.
        if (error) *error = ServiceStorage::serviceError(e);
        return nullptr;
    }
    // A successful open clears any error left in the caller's variable.
    if (error) *error = {};
    return engine;
}

// The service holds every account's data: what it creates only its owner may
// read. SQLite gives its journal files the database file's permissions.
bool ServiceEngine::makePrivateFolder(const QString& path) {
    // An existing folder is left as it is here; closeToOthers narrows its rights later.
    if (QFileInfo(path).isDir()) return true;
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ServiceEngine::closeToOthers(const QString& folder, bool inside) {
    namespace fs = std::filesystem;
    constexpr fs::perms kOpen = fs::perms::group_all | fs::perms::others_all;
    const auto close = [](const fs::path& path, const fs::file_status& status) {
        // A link is left alone: its target may be anybody's.
        if ((status.permissions() & kOpen) == fs::perms::none || fs::is_symlink(status)) return;
        // Errors are ignored, so an entry that cannot be changed is left as it is.
        std::error_code ignored;
        if (fs::is_directory(status))
            fs::permissions(path, fs::perms::owner_all, ignored);
        else if (fs::is_regular_file(status))
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ignored);
    };
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    close(root, fs::symlink_status(root, error));
    if (!inside) return;
    // The walk stops at its first error. By default it does not descend through links to folders.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        close(it->path(), it->symlink_status(error));
}

bool ServiceEngine::makePrivateFile(const QString& path) {
    // An existing file keeps its rights; closeToOthers handles it.
    if (QFileInfo::exists(path)) return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<SQLite::Database> ServiceEngine::openForReading(const QString& folder, const QString& path) {
    // Reading the schema proves the file is a service database.
    const char* probe = "SELECT count(*) FROM objects WHERE 0";
    auto db = std::make_unique<SQLite::Database>(ServiceStorage::utf8(path), SQLite::OPEN_READONLY);
    try {
        db->exec(probe);
        ServiceStorage::readOldSchema(*db);
        return db;
    } catch (const SQLite::Exception& e) {
        // A reader of a write-protected folder cannot make the shared-memory
        // file that readers of a live service use; nobody with our rights can
        // write there either, so the file is read as it stands.
        const int code = e.getErrorCode() & 0xff;
        // Any other failure, or a folder we could write to, means something else went wrong, so
        // the error is passed on.
        if ((code != SQLITE_CANTOPEN && code != SQLITE_READONLY) || QFileInfo(folder).isWritable()) throw;
    }
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // immutable=1 tells SQLite the file will not change, so it takes no locks and needs no
    // shared-memory file. The URI is built from the absolute path and fully encoded, so unusual
    // characters in the path survive.
    db = std::make_unique<SQLite::Database>(ServiceStorage::utf8(uri + "?immutable=1"),
                                            SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    db->exec(probe);
    ServiceStorage::readOldSchema(*db);
    return db;
}

Error ServiceEngine::runInTransaction(const std::function<Error()>& body) {
    try {
        ServiceStorage::Transaction tx(d->storage, true);
        const Error e = body();
        // Only a body that returns no error is committed. Otherwise the transaction leaves scope
        // uncommitted, and an exception from the body is turned into an Error as well.
        if (!e) tx.commit();
        return e;
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error ServiceEngine::isInitialised(bool* initialised) {
    *initialised = false;
    try {
        SQLite::Statement q(d->storage.db(), "SELECT 1 FROM service WHERE key = 'applicationId'");
        *initialised = q.executeStep();
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error ServiceEngine::initialise(const QString& applicationId, const QString& clientKey) {
    try {
        ServiceStorage::Transaction tx(d->storage, true);
        // OR REPLACE makes initialise repeatable; a second call overwrites both values.
        SQLite::Statement q(d->storage.db(), "INSERT OR REPLACE INTO service (key, value) VALUES (?, ?)");
        q.bind(1, "applicationId");
        q.bind(2, ServiceStorage::utf8(applicationId));
        q.exec();
        // The statement is reset before it is bound and run a second time.
        q.reset();
        q.bind(1, "clientKeyHash");
        // Only a hash of the client key is stored; checkCredentials compares hashes.
        q.bind(2, ServiceStorage::utf8(ServiceStorage::hashToken(clientKey)));
        q.exec();
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error ServiceEngine::checkCredentials(const QString& applicationId, const QString& clientKey) {
    try {
        SQLite::Statement q(d->storage.db(), "SELECT key, value FROM service");
        QString storedId, storedKeyHash;
        // Every row is read; keys other than these two are ignored.
        while (q.executeStep()) {
            const std::string key = q.getColumn(0).getString();
            if (key == "applicationId") storedId = ServiceStorage::text(q.getColumn(1));
            if (key == "clientKeyHash") storedKeyHash = ServiceStorage::text(q.getColumn(1));
        }
        // Without a stored applicationId the service counts as not initialised, whatever key hash
        // is stored.
        if (storedId.isEmpty()) return Error::make(Error::NotInitialised);
        // A wrong id and a wrong key give the same BadCredentials, so the answer does not say
        // which one was wrong.
        if (storedId != applicationId || storedKeyHash != ServiceStorage::hashToken(clientKey))
            return Error::make(Error::BadCredentials);
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

// The parts do the work; the engine is the one face callers see.

QString ServiceEngine::credentialOfSession(const QString& sessionToken) {
    // An empty token gives an empty credential, not the hash of an empty string.
    return sessionToken.isEmpty() ? QString() : ServiceStorage::hashToken(sessionToken);
}

Error ServiceEngine::actorForSession(const QString& sessionToken, Actor* actor) {
    return d->accounts.actorForSession(sessionToken, actor);
}

Error ServiceEngine::save(const Actor& actor, const QList<SaveOp>& ops, QList<SaveResult>* results) {
    // The service's own saves skip the file-value check; a client's first bad value stops the
    // whole batch.
    if (actor.kind != Actor::Kind::Service)
        for (const SaveOp& op : ops)
            if (Error e = d->files.checkFileValues(op.set)) return e;
    return d->records.save(actor, ops, results);
}

Error ServiceEngine::remove(const Actor& actor, const QString& className, const QString& objectId) {
    return d->records.remove(actor, className, objectId);
}

Error ServiceEngine::get(const Actor& actor, const QString& className, const QString& objectId,
                         StoredRecord* record) {
    return d->records.get(actor, className, objectId, record);
}

Error ServiceEngine::find(const Actor& actor, const StoredQuery& query, QueryResult* result) {
    return d->records.find(actor, query, result);
}

Error ServiceEngine::signUp(const QString& username, const QString& password,
                            const QString& mobilePhoneNumber, const QJsonObject& otherFields,
                            SessionResult* result, const QString& deviceKey) {
    // A missing rules table reserves no names. Reserved names are refused before file values or
    // accounts are looked at.
    if (const auto table = d->records.table(); table && table->reservedUserNames.contains(username))
        return Error::make(Error::UsernameTaken);
    if (Error e = d->files.checkFileValues(otherFields)) return e;
    return d->accounts.signUp(username, password, mobilePhoneNumber, otherFields, result, deviceKey);
}

Error ServiceEngine::logIn(const QString& username, const QString& password, SessionResult* result,
                           const QString& deviceKey) {
    return d->accounts.logIn(username, password, result, deviceKey);
}

Error ServiceEngine::logOut(const QString& sessionToken) { return d->accounts.logOut(sessionToken); }

Error ServiceEngine::requestSmsCode(const QString& phone, const QString& deviceKey) {
    return d->accounts.requestSmsCode(phone, deviceKey);
}

Error ServiceEngine::verifySmsCode(const QString& phone, const QString& code, const QString& deviceKey) {
    return d->accounts.verifySmsCode(phone, code, deviceKey);
}

Error ServiceEngine::requestPasswordReset(const QString& phone, const QString& deviceKey) {
    return d->accounts.requestPasswordReset(phone, deviceKey);
}

Error ServiceEngine::resetPassword(const QString& code, const QString& newPassword,
                                   const QString& phone, const QString& deviceKey) {
    return d->accounts.resetPassword(code, newPassword, phone, deviceKey);
}

Error ServiceEngine::createUserAsService(const QString& username, const QString& password,
                                         const QString& mobilePhoneNumber, StoredRecord* user) {
    return d->accounts.createUserAsService(username, password, mobilePhoneNumber, user);
}

Error ServiceEngine::unlockAsService(const QString& phone, UserAccounts::Unlocked* unlocked) {
    return d->accounts.unlockAsService(phone, unlocked);
}

Error ServiceEngine::numberHasAccountAsService(const QString& phone, bool* has) {
    return d->accounts.numberHasAccountAsService(phone, has);
}

Error ServiceEngine::appendAsService(const QString& className, const QString& objectId, const QString& key,
                                     const QJsonValue& value, bool* appended) {
    // Names are checked before they reach a statement; the error names `key` even when the class
    // name is the bad one.
    if (!isValidName(className) || !isValidName(key)) return Error(Error::InvalidName, key);
    try {
        bool added = false;
        // A false answer covers both a missing record and a key that holds no array; `added` stays
        // false when an equal element was already there.
        if (!d->storage.appendToArray(className, objectId, key, value, &added))
            return Error(Error::ObjectNotFound, QStringLiteral("no %1 %2 with an array '%3'").arg(className, objectId, key));
        if (appended) *appended = added;
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error ServiceEngine::fieldAsService(const QString& className, const QString& objectId, const QString& key,
                                    QJsonValue* value) {
    if (!isValidName(className) || !isValidName(key)) return Error(Error::InvalidName, key);
    try {
        const std::optional<QJsonValue> field = d->storage.loadField(className, objectId, key);
        // An empty optional means the record is missing, and `value` is then left untouched.
        if (!field) return Error(Error::ObjectNotFound, QStringLiteral("no %1 %2").arg(className, objectId));
        *value = *field;
        return {};
    } catch (const std::exception& e) {
        return ServiceStorage::serviceError(e);
    }
}

Error ServiceEngine::smsOutbox(const QString& phone, QList<SmsMessage>* messages) {
    return d->accounts.smsOutbox(phone, messages);
}


// The service's own save goes through no rules or size bounds.
Error ServiceEngine::saveFile(const QByteArray& data, const QString& name, StoredFile* file) {
    return d->files.saveFile(data, name, file);
}

Error ServiceEngine::saveFile(const Actor& actor, const QByteArray& data, const QString& name, StoredFile* file) {
    // The rules table is asked first, then the size bound, then the name bound. The first failure
    // is returned, and nothing is stored.
    if (Error e = d->records.checkFileSave(actor, data.size())) return e;
    if (Error e = WriteBounds::checkFile(data.size())) return e;
    // A file's name is listed beside it: a short text like any other name.
    if (Error e = WriteBounds::checkField(QStringLiteral("name"), name, FieldBound{0, true})) return e;
    return d->files.saveFile(data, name, file);
}

Error ServiceEngine::enqueuePush(const QString& installationId, const QVariantMap& payload) {
    return d->pushes.enqueuePush(installationId, payload);
}

Error ServiceEngine::takePushes(const QString& installationId, QList<PushMessage>* messages) {
    return d->pushes.takePushes(installationId, messages);
}

}  // namespace backend
