#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "realtime/Error.h"

namespace SQLite {
class Database;
class Statement;
}

namespace realtime {

// What one device's app has taken, per service, client id and kind of
// session: the position up to which every message was taken, and the ids of
// the messages taken (or sent from here) above it. A message is remembered
// only once the app has taken it (see Client::acknowledgeHanded) and the
// position moves only past a batch taken whole, so after a crash the service
// delivers again whatever the app had not taken, and the remembered ids keep
// the app from getting a message it took twice.
//
// Kept in `<device folder>/Library/realtime/delivered.db` (owner-only); without
// a device folder the process is the device and the log lives in its memory.
// Safe to use from several threads; several logs may share one file.
class DeliveryLog {
public:
    // Whose messages a log line is about.
    struct Key {
        QString serviceId;
        QString clientId;
        QString tag;
    };

    ~DeliveryLog();
    DeliveryLog(const DeliveryLog&) = delete;
    DeliveryLog& operator=(const DeliveryLog&) = delete;

    static std::shared_ptr<DeliveryLog> open(const QString& deviceDir, Error* error);
    static QString filePath(const QString& deviceDir);

    // The sequence of the last message the service need not deliver again (0: none yet).
    qint64 position(const Key& key, Error* error = nullptr);
    // Never moves back.
    Error savePosition(const Key& key, qint64 sequence);
    // What remembering a message came to.
    enum class Remembered { Recorded, AlreadyRecorded, Failed };
    Remembered remember(const Key& key, const QString& messageId, qint64 sequence);
    // Whether the message is remembered (taken before, or sent from here);
    // none when the log cannot be read.
    std::optional<bool> remembers(const Key& key, const QString& messageId);
    // What the app has taken, in order: messages (with their id) and the
    // positions their batches reach (without one). Written in one
    // transaction: a crash keeps all of it or none.
    struct Taken {
        Key key;
        QString messageId;
        qint64 sequence = 0;
    };
    Error recordTaken(const std::vector<Taken>& taken);
    // Makes remember(), remembers() and recordTaken() fail for the messages
    // `fails` picks, as a full disk would (null: none); for tests, process-wide.
    using RememberFault = std::function<bool(const Key& key, const QString& messageId)>;
    static void setRememberFault(RememberFault fails);
    // The sequence a remembered id turned out to have (own messages are remembered before they are stored).
    void setSequence(const Key& key, const QString& messageId, qint64 sequence);
    // Drops what the position has passed, and own messages that never got a
    // sequence for a day (their sends failed and were not retried).
    Error forgetPassed(const Key& key);
    QStringList rememberedIds(const Key& key);
    // Moves what the write-ahead log holds into the database once enough was
    // written since the last time, on a connection of its own: whoever
    // remembers and hands messages never waits for it. The client's worker,
    // which reads and writes the log, has a pool thread call it.
    void checkpointIfDue();
    bool checkpointDue() const {
        return !path_.isEmpty() && writesSinceCheckpoint_.load() >= kWritesBetweenCheckpoints;
    }

private:
    DeliveryLog() = default;

    static constexpr int kWritesBetweenCheckpoints = 1000;
    static bool rememberFaultFor(const Key& key, const QString& messageId);

    static inline std::mutex rememberFaultMutex_;
    static inline RememberFault rememberFault_;

    std::mutex mutex_;
    std::unique_ptr<SQLite::Database> db_;
    std::unique_ptr<SQLite::Statement> remember_;
    std::unique_ptr<SQLite::Statement> remembers_;
    // Empty for a log in memory (nothing to checkpoint).
    QString path_;
    std::atomic_int writesSinceCheckpoint_ = 0;
    std::mutex checkpointMutex_;
    std::unique_ptr<SQLite::Database> checkpointDb_;
};

}  // namespace realtime
