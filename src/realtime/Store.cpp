/*
 * Opens and configures the service's SQLite store, and handles its sessions and credential
 * revocations. A store either owns its connection (open) or borrows one the caller holds a
 * transaction on (within); every other method goes through db_ either way. Each method runs its
 * SQL inside storesql::guarded, so a thrown exception comes back as an Error. Writes take an
 * immediate Transaction, so processes sharing the file queue on the busy timeout. Statements run
 * often are compiled once per SQL text and kept in statements_. asSession sets inSession_ so that
 * the store's own transactions nest as savepoints inside the session's one.
 */
#include "realtime/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "realtime/StoreSql.h"
#include "servicewatch/ServiceLogLimit.h"
#include "servicewatch/ServiceText.h"

// The store's schema is in StoreSchema.cpp, its conversations in
// StoreConversations.cpp, its messages in StoreMessages.cpp.
namespace realtime {

Store::~Store() = default;

// The first call for a given SQL text compiles it on db_; later calls return that same object, so
// callers take it through storesql::Reused rather than assuming a fresh statement.
SQLite::Statement& Store::prepared(const std::string& sql) {
    auto& statement = statements_[sql];
    if (!statement) statement = std::make_unique<SQLite::Statement>(*db_, sql);
    return *statement;
}

// Always service.db directly inside the folder; revokeCredentials works backwards from that file
// to find the folder.
QString Store::databasePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("service.db"));
}

// Process-wide and atomic, read once as each store opens; a store already open keeps the timeout
// it was given.
std::atomic_int Store::busyTimeoutMs_{kBusyTimeoutMs};

// Zero or a negative value is ignored, and the previous timeout stays.
void Store::setBusyTimeoutMs(int milliseconds) {
    if (milliseconds > 0) busyTimeoutMs_ = milliseconds;
}

int Store::busyTimeoutMs() { return busyTimeoutMs_; }

std::unique_ptr<Store> Store::open(const QString& dataDir, Error* error, qint64 logCeilingBytes) {
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = dataDir;
    const Error opened = storesql::guarded([&] {
        // The service holds every account's data: what it makes only its owner may read
        // (SQLite gives the journal files the database file's mode).
        if (!QFileInfo(dataDir).isDir() &&
            !(QDir().mkpath(dataDir) &&
              QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)))
            throw std::runtime_error("cannot create the service folder");
        // The empty file is made first with owner-only permissions so SQLite opens a file whose
        // mode it copies to its journal files. An existing file is left with whatever mode it has.
        if (QFile database(databasePath(dataDir)); !database.exists() &&
            !(database.open(QIODevice::WriteOnly) && database.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
            throw std::runtime_error("cannot create the service's database");
        store->ownDb_ = std::make_unique<SQLite::Database>(
            storesql::utf8(databasePath(dataDir)).toStdString(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // db_ points at the owned connection, so the other methods need not know whether the store
        // owns its connection or borrows the caller's.
        store->db_ = store->ownDb_.get();
        store->db_->setBusyTimeout(busyTimeoutMs());
        // In WAL mode readers in other processes keep reading while one writer commits; with WAL,
        // synchronous=NORMAL syncs at checkpoints instead of at every commit.
        store->db_->exec("PRAGMA journal_mode=WAL");
        store->db_->exec("PRAGMA synchronous=NORMAL");
        // A catch-up reads each of a doctor's thousands of conversations:
        // more than SQLite's default 2 MiB of cache holds. Taken only as pages are read.
        store->db_->exec("PRAGMA cache_size=-16384");
        // The limit is given the same busy timeout as the store's own writes.
        servicewatch::ServiceLogLimit::install(store->db_->getHandle(), busyTimeoutMs(), logCeilingBytes);
        store->createSchema();
        return Error::none();
    });
    return openedOrNull(std::move(store), opened, error);
}

// Borrows the caller's connection: ownDb_ stays null, so the store never closes it and
// setInterruptCheck leaves it alone.
std::unique_ptr<Store> Store::within(SQLite::Database& transaction, const QString& dataDir,
                                     Error* error) {
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = dataDir;
    store->db_ = &transaction;
    store->withinCaller_ = true;
    const Error opened = storesql::guarded([&] {
        // A reader's connection finds the tables made; only a writer makes them.
        // A folder no writer has opened since unread counts were kept is
        // read as it stands, counting them.
        if (sqlite3_db_readonly(transaction.getHandle(), "main") == 1) {
            // When false, loadConversation selects 0 in place of the stored counts and counts
            // unread messages with a query instead.
            store->countsKept_ = storesql::hasColumn(transaction, "rt_conversations", "message_count") &&
                                 storesql::hasColumn(transaction, "rt_members", "read_count");
            return Error::none();
        }
        // On a writable borrowed connection the schema work runs inside the caller's transaction,
        // so it commits or rolls back with the caller's records.
        store->createSchema();
        return Error::none();
    });
    return openedOrNull(std::move(store), opened, error);
}

// The outcome is written whenever error is given, a success included.
std::unique_ptr<Store> Store::openedOrNull(std::unique_ptr<Store> store, const Error& opened, Error* error) {
    if (error) *error = opened;
    if (opened.isError()) return nullptr;
    return store;
}

// With an empty stop the handler is removed (zero steps, null callback); with one, SQLite calls
// checkInterrupt every kInterruptCheckSteps steps of a statement.
void Store::setInterruptCheck(std::function<bool()> stop) {
    if (!ownDb_) return;  // a caller's connection is the caller's to stop
    interruptCheck_ = std::move(stop);
    sqlite3_progress_handler(ownDb_->getHandle(), interruptCheck_ ? kInterruptCheckSteps : 0,
                             interruptCheck_ ? &Store::checkInterrupt : nullptr, this);
}

// A nonzero answer makes SQLite interrupt the running statement, which then fails and comes back
// from guarded as an Error.
int Store::checkInterrupt(void* store) {
    return static_cast<Store*>(store)->interruptCheck_() ? 1 : 0;
}

// Anchored, so the whole key must match: "ward_2" passes, while "2ward" and "a.b" fail.
// queryConversations checks each key with it before making the JSON path "$." plus key.
bool Store::isValidKey(const QString& key) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return pattern.match(key).hasMatch();
}

// The length is checked first; isShortText then decides on the characters.
bool Store::isValidName(const QString& name) {
    return name.size() <= kMaximumNameLength && servicewatch::ServiceText::isShortText(name);
}

// Exactly 32 lowercase hexadecimal digits; uppercase digits or any other length fail.
bool Store::isValidMessageId(const QString& id) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return pattern.match(id).hasMatch();
}

// Reads whichever row comes first; a table with no row is an error, not an empty id.
Error Store::serviceId(QString* out) {
    return storesql::guarded([&] {
        SQLite::Statement st(*db_, "SELECT id FROM rt_service LIMIT 1");
        if (!st.executeStep()) throw std::runtime_error("the service has no id");
        *out = storesql::columnText(st.getColumn(0));
        return Error::none();
    });
}

qint64 Store::dataVersion(Error* error) {
    qint64 version = -1;
    const Error read = storesql::guarded([&] {
        storesql::Reused st(prepared("PRAGMA data_version"));
        st->executeStep();
        version = st->getColumn(0).getInt64();
        return Error::none();
    });
    if (error) *error = read;
    return read.isError() ? -1 : version;
}

// 0 when there are no messages yet. It is not guarded itself: its shown callers run it inside
// guarded blocks, where a throw becomes an Error.
qint64 Store::maxSequence() {
    storesql::Reused st(prepared("SELECT COALESCE(MAX(seq), 0) FROM rt_messages"));
    st->executeStep();
    return st->getColumn(0).getInt64();
}

Error Store::openSession(const QString& clientId, const QString& tag, bool force,
                         qint64* sessionId, const QString& credential) {
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        // In the open's own transaction: a revocation either came first and
        // refuses it, or comes after and ends it.
        if (!credential.isEmpty() &&
            storesql::prepare(*db_, "SELECT 1 FROM rt_revoked_credentials WHERE credential = ?", credential)
                .executeStep())
            return Error::make(kErrorSessionRevoked, QStringLiteral("the session's credential has been revoked"));
        // Only sessions still open with the same client id and tag are kicked. Closed and revoked
        // ones keep their state, and the new row is inserted afterwards, so it is never kicked
        // itself.
        if (force) {
            storesql::prepare(*db_,
                    "UPDATE rt_sessions SET state = 'kicked' "
                    "WHERE client_id = ? AND tag = ? AND state = 'open'",
                    clientId, tag)
                .exec();
        }
        storesql::prepare(*db_,
                "INSERT INTO rt_sessions(client_id, tag, state, opened_at, pid, credential) "
                "VALUES(?, ?, 'open', ?, ?, ?)",
                clientId, tag, storesql::now(), QCoreApplication::applicationPid(), credential)
            .exec();
        *sessionId = db_->getLastInsertRowid();
        tx.commit();
        return Error::none();
    });
}

// Only an open session becomes closed. A kicked or revoked one keeps its state, and an unknown id
// changes nothing and is no error.
Error Store::closeSession(qint64 sessionId) {
    return storesql::guarded([&] {
        storesql::prepare(*db_, "UPDATE rt_sessions SET state = 'closed' WHERE id = ? AND state = 'open'", sessionId)
            .exec();
        return Error::none();
    });
}

// A missing row gives Missing without an error; any stored text other than the three named maps to
// Closed.
Error Store::sessionState(qint64 sessionId, SessionState* state) {
    return storesql::guarded([&] {
        storesql::Reused st(prepared("SELECT state FROM rt_sessions WHERE id = ?"), sessionId);
        *state = SessionState::Missing;
        if (!st->executeStep()) return Error::none();
        const std::string text = st->getColumn(0).getText();
        *state = text == "open"     ? SessionState::Open
                 : text == "kicked" ? SessionState::Kicked
                 : text == "revoked" ? SessionState::Revoked
                                     : SessionState::Closed;
        return Error::none();
    });
}

Error Store::asSession(qint64 sessionId, bool writes, const std::function<Error()>& work) {
    return storesql::guarded([&] {
        Transaction tx(*this, writes ? SQLite::TransactionBehavior::IMMEDIATE : SQLite::TransactionBehavior::DEFERRED);
        SessionState state = SessionState::Missing;
        // The check reads in the same transaction as the work, so a revocation another connection
        // commits lands either before both or after both.
        if (const Error error = sessionState(sessionId, &state); error.isError()) return error;
        // Only Revoked refuses: a Missing, Closed or Kicked session still runs its work.
        if (state == SessionState::Revoked)
            return Error::make(kErrorSessionRevoked, QStringLiteral("the session has ended: its credential was revoked"));
        // Saving the outer value lets nested calls restore it. The catch restores it before
        // rethrowing, so a throwing work does not leave the store thinking it is still in a
        // session.
        const bool outer = std::exchange(inSession_, true);
        Error result;
        try {
            result = work();
        } catch (...) {
            inSession_ = outer;
            throw;
        }
        inSession_ = outer;
        // What the work wrote stands as it did when each of its writes
        // committed on its own; a failed part rolled its own savepoint back.
        tx.commit();
        return result;
    });
}

// Empty strings are dropped from both lists; when nothing is left it returns before any store is
// made. The folder comes from the connection's own file name.
Error Store::revokeCredentials(SQLite::Database& transaction, const QStringList& credentials,
                               const QStringList& clientIds) {
    QStringList named = credentials;
    named.removeAll(QString());
    QStringList ids = clientIds;
    ids.removeAll(QString());
    if (named.isEmpty() && ids.isEmpty()) return Error::none();
    Error error;
    const QString folder = QFileInfo(QString::fromStdString(transaction.getFilename())).absolutePath();
    // On a writable connection within runs createSchema first. The store goes at return, while the
    // caller's connection stays.
    auto store = within(transaction, folder, &error);
    if (!store) return error;
    return store->revoke(named, ids);
}

// INSERT OR IGNORE: revoking a credential a second time keeps its first revoked_at.
Error Store::revoke(const QStringList& credentials, const QStringList& clientIds) {
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        const qint64 at = storesql::now();
        for (const QString& credential : credentials) {
            storesql::prepare(*db_, "INSERT OR IGNORE INTO rt_revoked_credentials(credential, revoked_at) VALUES(?, ?)",
                              credential, at)
                .exec();
            // A kicked session's commands in flight end here too.
            storesql::prepare(*db_,
                              "UPDATE rt_sessions SET state = 'revoked' "
                              "WHERE credential = ? AND state IN ('open', 'kicked')",
                              credential)
                .exec();
        }
        // Client ids get no row in rt_revoked_credentials, so only their current open or kicked
        // sessions end; later opens are not refused.
        for (const QString& clientId : clientIds)
            storesql::prepare(*db_,
                              "UPDATE rt_sessions SET state = 'revoked' "
                              "WHERE client_id = ? AND state IN ('open', 'kicked')",
                              clientId)
                .exec();
        tx.commit();
        return Error::none();
    });
}

}  // namespace realtime
