#include "realtime/DeliveryLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>
#include <thread>

#include "realtime/Store.h"

namespace realtime {

namespace {

constexpr int kDeliveryLogBusyRetryMs = 2;
constexpr qint64 kUnsentOwnMessageLifetimeMs = 24LL * 60 * 60 * 1000;

constexpr char kDeliveryLogSchema[] = R"(
CREATE TABLE IF NOT EXISTS positions(
  service TEXT NOT NULL,
  client_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  last_seq INTEGER NOT NULL,
  PRIMARY KEY(service, client_id, tag)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS handed(
  service TEXT NOT NULL,
  client_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  message_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY(service, client_id, tag, message_id)) WITHOUT ROWID;
)";

// Binds the key's three parts from `first` on.
void bindDeliveryKey(SQLite::Statement& st, int first, const DeliveryLog::Key& key) {
    st.bind(first, key.serviceId.toStdString());
    st.bind(first + 1, key.clientId.toStdString());
    st.bind(first + 2, key.tag.toStdString());
}

Error deliveryLogError(const std::exception& e) {
    return Error::make(kErrorServiceUnavailable,
                       QStringLiteral("the device's delivery log failed: %1").arg(QString::fromUtf8(e.what())));
}

std::unique_ptr<SQLite::Database> openDeliveryDatabase(const QString& deviceDir) {
    if (deviceDir.isEmpty())
        return std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const QString path = DeliveryLog::filePath(deviceDir);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the delivery log's folder");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFileInfo::exists(path)) {
        // Made owner-only before the database (and its journal, which copies its mode) exists.
        // Appending, never truncating: another client of this device may have
        // made and filled it since the check.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error("cannot create the delivery log");
        file.close();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = std::make_unique<SQLite::Database>(path.toUtf8().toStdString(), SQLite::OPEN_READWRITE);
    // It waits for the other clients of this device as long as the store waits for other writers.
    db->setBusyTimeout(Store::busyTimeoutMs());
    // Turning a new file to WAL needs it whole, and SQLite answers "busy" at
    // once instead of waiting: the other clients of this device may be opening
    // their logs right now. Waits as long as any other statement would.
    const QDeadlineTimer deadline(Store::busyTimeoutMs());
    for (;;) {
        try {
            db->exec("PRAGMA journal_mode=WAL");
            break;
        } catch (const SQLite::Exception& e) {
            if (e.getErrorCode() != SQLITE_BUSY || deadline.hasExpired()) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(kDeliveryLogBusyRetryMs));
        }
    }
    // A commit survives the process being killed; only a power cut may lose the last ones.
    db->exec("PRAGMA synchronous=NORMAL");
    // Never inside remember(), between a message's line and its handing: the
    // log is checkpointed on a connection of its own instead (checkpointIfDue).
    db->exec("PRAGMA wal_autocheckpoint=0");
    // A catch-up looks up and records each message it hands, by its id: in a
    // log of tens of thousands, every one lands on a page of its own, and
    // SQLite's default 2 MiB of cache would read most of them from the file
    // again. Taken only as pages are read.
    db->exec("PRAGMA cache_size=-16384");
    return db;
}

}  // namespace

DeliveryLog::~DeliveryLog() = default;

QString DeliveryLog::filePath(const QString& deviceDir) {
    return QDir(deviceDir).filePath(QStringLiteral("Library/realtime/delivered.db"));
}

std::shared_ptr<DeliveryLog> DeliveryLog::open(const QString& deviceDir, Error* error) {
    // Without a device folder every client of the process shares one log.
    static std::mutex processLogMutex;
    static std::shared_ptr<DeliveryLog> processLog;
    std::unique_lock processLock(processLogMutex, std::defer_lock);
    if (deviceDir.isEmpty()) {
        processLock.lock();
        if (processLog) {
            if (error) *error = {};
            return processLog;
        }
    }
    std::shared_ptr<DeliveryLog> log(new DeliveryLog());
    try {
        log->db_ = openDeliveryDatabase(deviceDir);
        if (!deviceDir.isEmpty()) log->path_ = filePath(deviceDir);
        // Immediate: clients of one device open their logs at once, and a
        // reader turning writer would fail at once instead of waiting its turn.
        SQLite::Transaction tx(*log->db_, SQLite::TransactionBehavior::IMMEDIATE);
        log->db_->exec(kDeliveryLogSchema);
        tx.commit();
    } catch (const std::exception& e) {
        if (error) *error = deliveryLogError(e);
        return nullptr;
    }
    if (error) *error = {};
    if (deviceDir.isEmpty()) processLog = log;
    return log;
}

qint64 DeliveryLog::position(const Key& key, Error* error) {
    std::lock_guard lock(mutex_);
    try {
        SQLite::Statement st(*db_, "SELECT last_seq FROM positions WHERE service = ? AND client_id = ? AND tag = ?");
        bindDeliveryKey(st, 1, key);
        if (error) *error = {};
        return st.executeStep() ? st.getColumn(0).getInt64() : 0;
    } catch (const std::exception& e) {
        if (error) *error = deliveryLogError(e);
        return 0;
    }
}

Error DeliveryLog::savePosition(const Key& key, qint64 sequence) {
    std::lock_guard lock(mutex_);
    try {
        SQLite::Statement st(*db_,
                             "INSERT INTO positions(service, client_id, tag, last_seq) VALUES(?, ?, ?, ?) "
                             "ON CONFLICT(service, client_id, tag) DO UPDATE SET "
                             "last_seq = MAX(last_seq, excluded.last_seq)");
        bindDeliveryKey(st, 1, key);
        st.bind(4, static_cast<int64_t>(sequence));
        st.exec();
        ++writesSinceCheckpoint_;
        return {};
    } catch (const std::exception& e) {
        return deliveryLogError(e);
    }
}

void DeliveryLog::setRememberFault(RememberFault fails) {
    std::lock_guard lock(rememberFaultMutex_);
    rememberFault_ = std::move(fails);
}

bool DeliveryLog::rememberFaultFor(const Key& key, const QString& messageId) {
    std::lock_guard lock(rememberFaultMutex_);
    return rememberFault_ && rememberFault_(key, messageId);
}

DeliveryLog::Remembered DeliveryLog::remember(const Key& key, const QString& messageId, qint64 sequence) {
    std::lock_guard lock(mutex_);
    try {
        if (rememberFaultFor(key, messageId)) throw std::runtime_error("disk I/O error (injected)");
        // Prepared once: a catch-up remembers tens of thousands, one at a time.
        if (!remember_)
            remember_ = std::make_unique<SQLite::Statement>(
                *db_, "INSERT OR IGNORE INTO handed(service, client_id, tag, message_id, seq, at) "
                      "VALUES(?, ?, ?, ?, ?, ?)");
        SQLite::Statement& st = *remember_;
        st.reset();
        bindDeliveryKey(st, 1, key);
        st.bind(4, messageId.toStdString());
        st.bind(5, static_cast<int64_t>(sequence));
        st.bind(6, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
        ++writesSinceCheckpoint_;
        const bool recorded = st.exec() == 1;
        st.reset();
        return recorded ? Remembered::Recorded : Remembered::AlreadyRecorded;
    } catch (const std::exception& e) {
        // No message content here: only where and why.
        spdlog::warn("realtime: the device's delivery log could not record a message (sequence {}): {}",
                     sequence, e.what());
        if (remember_) remember_->tryReset();
        return Remembered::Failed;
    }
}

std::optional<bool> DeliveryLog::remembers(const Key& key, const QString& messageId) {
    std::lock_guard lock(mutex_);
    try {
        if (rememberFaultFor(key, messageId)) throw std::runtime_error("disk I/O error (injected)");
        // Prepared once: a catch-up asks for tens of thousands, one at a time.
        if (!remembers_)
            remembers_ = std::make_unique<SQLite::Statement>(
                *db_, "SELECT 1 FROM handed WHERE service = ? AND client_id = ? AND tag = ? AND message_id = ?");
        SQLite::Statement& st = *remembers_;
        st.reset();
        bindDeliveryKey(st, 1, key);
        st.bind(4, messageId.toStdString());
        const bool found = st.executeStep();
        st.reset();
        return found;
    } catch (const std::exception& e) {
        spdlog::warn("realtime: the device's delivery log could not be read: {}", e.what());
        if (remembers_) remembers_->tryReset();
        return std::nullopt;
    }
}

Error DeliveryLog::recordTaken(const std::vector<Taken>& taken) {
    if (taken.empty()) return {};
    std::lock_guard lock(mutex_);
    try {
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!remember_)
            remember_ = std::make_unique<SQLite::Statement>(
                *db_, "INSERT OR IGNORE INTO handed(service, client_id, tag, message_id, seq, at) "
                      "VALUES(?, ?, ?, ?, ?, ?)");
        SQLite::Statement position(*db_,
                                   "INSERT INTO positions(service, client_id, tag, last_seq) VALUES(?, ?, ?, ?) "
                                   "ON CONFLICT(service, client_id, tag) DO UPDATE SET "
                                   "last_seq = MAX(last_seq, excluded.last_seq)");
        for (const Taken& one : taken) {
            if (one.messageId.isEmpty()) {
                position.reset();
                bindDeliveryKey(position, 1, one.key);
                position.bind(4, static_cast<int64_t>(one.sequence));
                position.exec();
                continue;
            }
            if (rememberFaultFor(one.key, one.messageId)) throw std::runtime_error("disk I/O error (injected)");
            SQLite::Statement& st = *remember_;
            st.reset();
            bindDeliveryKey(st, 1, one.key);
            st.bind(4, one.messageId.toStdString());
            st.bind(5, static_cast<int64_t>(one.sequence));
            st.bind(6, static_cast<int64_t>(now));
            st.exec();
            st.reset();
        }
        tx.commit();
        writesSinceCheckpoint_ += int(taken.size());
        return {};
    } catch (const std::exception& e) {
        // No message content here: only why.
        spdlog::warn("realtime: the device's delivery log could not record {} taken messages and positions: {}",
                     taken.size(), e.what());
        if (remember_) remember_->tryReset();
        return deliveryLogError(e);
    }
}

void DeliveryLog::setSequence(const Key& key, const QString& messageId, qint64 sequence) {
    std::lock_guard lock(mutex_);
    try {
        SQLite::Statement st(*db_,
                             "UPDATE handed SET seq = ? WHERE service = ? AND client_id = ? AND tag = ? "
                             "AND message_id = ?");
        st.bind(1, static_cast<int64_t>(sequence));
        bindDeliveryKey(st, 2, key);
        st.bind(5, messageId.toStdString());
        st.exec();
    } catch (const std::exception&) {
        // Left with no sequence, the line goes after a day.
    }
}

Error DeliveryLog::forgetPassed(const Key& key) {
    std::lock_guard lock(mutex_);
    try {
        SQLite::Statement st(*db_,
                             "DELETE FROM handed WHERE service = ? AND client_id = ? AND tag = ? AND "
                             "((seq > 0 AND seq <= (SELECT last_seq FROM positions WHERE service = ?1 "
                             "AND client_id = ?2 AND tag = ?3)) OR (seq = 0 AND at < ?4))");
        bindDeliveryKey(st, 1, key);
        st.bind(4, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch() - kUnsentOwnMessageLifetimeMs));
        st.exec();
        return {};
    } catch (const std::exception& e) {
        return deliveryLogError(e);
    }
}

QStringList DeliveryLog::rememberedIds(const Key& key) {
    std::lock_guard lock(mutex_);
    QStringList ids;
    try {
        SQLite::Statement st(*db_,
                             "SELECT message_id FROM handed WHERE service = ? AND client_id = ? AND tag = ? "
                             "ORDER BY seq, message_id");
        bindDeliveryKey(st, 1, key);
        while (st.executeStep()) ids.append(QString::fromUtf8(st.getColumn(0).getText()));
    } catch (const std::exception&) {
        return {};
    }
    return ids;
}

void DeliveryLog::checkpointIfDue() {
    if (!checkpointDue()) return;
    std::lock_guard lock(checkpointMutex_);
    writesSinceCheckpoint_ = 0;
    try {
        if (!checkpointDb_)
            checkpointDb_ = std::make_unique<SQLite::Database>(path_.toUtf8().toStdString(), SQLite::OPEN_READWRITE);
        // Passive: copies what no reader still needs and never waits for the writers.
        checkpointDb_->exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const std::exception&) {
        // The next one copies it.
    }
}

}  // namespace realtime
