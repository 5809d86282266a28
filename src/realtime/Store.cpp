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

#include "realtime/StoreSql.h"
#include "servicewatch/ServiceLogLimit.h"
#include "servicewatch/ServiceText.h"

// The store's schema is in StoreSchema.cpp, its conversations in
// StoreConversations.cpp, its messages in StoreMessages.cpp.
namespace realtime {

Store::~Store() = default;

SQLite::Statement& Store::prepared(const std::string& sql) {
    auto& statement = statements_[sql];
    if (!statement) statement = std::make_unique<SQLite::Statement>(*db_, sql);
    return *statement;
}

QString Store::databasePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("service.db"));
}

std::atomic_int Store::busyTimeoutMs_{kBusyTimeoutMs};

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
        if (QFile database(databasePath(dataDir)); !database.exists() &&
            !(database.open(QIODevice::WriteOnly) && database.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
            throw std::runtime_error("cannot create the service's database");
        store->ownDb_ = std::make_unique<SQLite::Database>(
            storesql::utf8(databasePath(dataDir)).toStdString(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        store->db_ = store->ownDb_.get();
        store->db_->setBusyTimeout(busyTimeoutMs());
        store->db_->exec("PRAGMA journal_mode=WAL");
        store->db_->exec("PRAGMA synchronous=NORMAL");
        // A catch-up reads each of a doctor's thousands of conversations:
        // more than SQLite's default 2 MiB of cache holds. Taken only as pages are read.
        store->db_->exec("PRAGMA cache_size=-16384");
        servicewatch::ServiceLogLimit::install(store->db_->getHandle(), busyTimeoutMs(), logCeilingBytes);
        store->createSchema();
        return Error::none();
    });
    return openedOrNull(std::move(store), opened, error);
}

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
            store->countsKept_ = storesql::hasColumn(transaction, "rt_conversations", "message_count") &&
                                 storesql::hasColumn(transaction, "rt_members", "read_count");
            return Error::none();
        }
        store->createSchema();
        return Error::none();
    });
    return openedOrNull(std::move(store), opened, error);
}

std::unique_ptr<Store> Store::openedOrNull(std::unique_ptr<Store> store, const Error& opened, Error* error) {
    if (error) *error = opened;
    if (opened.isError()) return nullptr;
    return store;
}

void Store::setInterruptCheck(std::function<bool()> stop) {
    if (!ownDb_) return;  // a caller's connection is the caller's to stop
    interruptCheck_ = std::move(stop);
    sqlite3_progress_handler(ownDb_->getHandle(), interruptCheck_ ? kInterruptCheckSteps : 0,
                             interruptCheck_ ? &Store::checkInterrupt : nullptr, this);
}

int Store::checkInterrupt(void* store) {
    return static_cast<Store*>(store)->interruptCheck_() ? 1 : 0;
}

bool Store::isValidKey(const QString& key) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return pattern.match(key).hasMatch();
}

bool Store::isValidName(const QString& name) {
    return name.size() <= kMaximumNameLength && servicewatch::ServiceText::isShortText(name);
}

bool Store::isValidMessageId(const QString& id) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return pattern.match(id).hasMatch();
}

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

qint64 Store::maxSequence() {
    storesql::Reused st(prepared("SELECT COALESCE(MAX(seq), 0) FROM rt_messages"));
    st->executeStep();
    return st->getColumn(0).getInt64();
}

Error Store::openSession(const QString& clientId, const QString& tag, bool force,
                         qint64* sessionId) {
    return storesql::guarded([&] {
        Transaction tx(*this, SQLite::TransactionBehavior::IMMEDIATE);
        if (force) {
            storesql::prepare(*db_,
                    "UPDATE rt_sessions SET state = 'kicked' "
                    "WHERE client_id = ? AND tag = ? AND state = 'open'",
                    clientId, tag)
                .exec();
        }
        storesql::prepare(*db_,
                "INSERT INTO rt_sessions(client_id, tag, state, opened_at, pid) "
                "VALUES(?, ?, 'open', ?, ?)",
                clientId, tag, storesql::now(), QCoreApplication::applicationPid())
            .exec();
        *sessionId = db_->getLastInsertRowid();
        tx.commit();
        return Error::none();
    });
}

Error Store::closeSession(qint64 sessionId) {
    return storesql::guarded([&] {
        storesql::prepare(*db_, "UPDATE rt_sessions SET state = 'closed' WHERE id = ? AND state = 'open'", sessionId)
            .exec();
        return Error::none();
    });
}

Error Store::sessionKicked(qint64 sessionId, bool* kicked) {
    return storesql::guarded([&] {
        storesql::Reused st(prepared("SELECT state FROM rt_sessions WHERE id = ?"), sessionId);
        *kicked = st->executeStep() && std::string(st->getColumn(0).getText()) == "kicked";
        return Error::none();
    });
}

}  // namespace realtime
