#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>

struct sqlite3;

namespace servicewatch {

// Keeps the write-ahead log of the service's database bounded.
//
// SQLite's own checkpoint after a commit copies into the database only the
// part of the log that no reader still looks at, and the log starts again
// from its beginning only when a commit finds it copied in full with no
// reader inside it. A sender committing without pause while open sessions
// keep reading never leaves that moment, and the log grows without end.
//
// So a connection that writes the service's database sees to the checkpoint
// after each commit. Once the log holds kAutoCheckpointFrames, the usual one
// that waits for nobody runs on a thread of the process's own, on a
// connection of its own: it copies pages and syncs the database file, which
// takes milliseconds the committing thread (a message on its way, a record
// being saved) need not wait. Once the log holds more than kTruncateBytes,
// the writer itself runs one that waits (at most kCheckpointWaitMs) for the
// readers inside the log to finish, copies it all and truncates the file to
// nothing. Writers wait for that moment, readers never do. A usual checkpoint
// of another connection running just then only delays it, within the same
// wait. The log thus stays near kTruncateBytes plus what one transaction
// writes.
//
// A reader that holds its snapshot longer than the wait makes the checkpoint
// give up, and would make every later commit wait in vain again (while the
// checkpoint waits, it holds the log's write lock: every writer of the
// database waits with it). So the process remembers where that checkpoint
// stopped copying, and until later commits find the copying gone past that
// point, up to the log's end as that truncation saw it (all the readers it
// waited for have left, not only the oldest), or the log started again, they
// leave the truncation be: readers coming and going one after another cost
// the writers a wait when the last of them has left, not at every commit.
// So too while another connection's checkpoint runs on past the wait
// (copying a long log after such a reader), until the process's own plain
// checkpoint has run. The log grows while such a reader
// holds, as it must, and is truncated at the commits after the reader ends.
//
// Up to a ceiling: a reader held outside the service (any program with a
// read transaction open on the file) would otherwise let the log grow as
// fast as the writers write, until the disk is full. Once the log holds more
// than the ceiling, every commit waits for the truncation again: each writer
// slows to one commit per wait while such a reader holds, and the log grows
// by no more than what the writers commit in one. That wait, unlike the one
// at the bound, holds no lock: it repeats the plain checkpoint until it has
// copied the whole log (the readers inside it have left), and only then
// truncates, waiting for readers under the write lock as at the bound; both
// within the one budget of kCheckpointWaitMs. A writer waiting at the ceiling
// after every commit would otherwise hold the write lock nearly all the time,
// and another connection's writer (another process's, polling for the lock)
// would miss the moments between and give up; waiting without it, each lets
// the others commit meanwhile.
//
// A connection waiting for a lock tries again every kBusyPollMs, within its
// busy timeout. SQLite's own busy wait sleeps longer and longer between its
// looks (up to 100 ms), and a writer committing back to back took the lock
// again before a sleeping one looked: a message or a record beside a writer
// saving flat out failed after its busy timeout. Looking every millisecond,
// it finds the lock free between two such commits. A writer that has just
// committed does not stand aside for those waiting: measured, that slowed
// writers side by side and helped none beside one saving flat out, and a
// waiter that stopped while it waited made every commit stand aside in vain.
//
// Installed once per connection; nothing to keep or release (what the
// connection's hooks share goes with the connection).
class ServiceLogLimit {
public:
    static constexpr qint64 kTruncateBytes = 16 * 1024 * 1024;
    // What a log left behind shrinks to when it starts again.
    static constexpr qint64 kKeptBytes = 4 * 1024 * 1024;
    static constexpr int kCheckpointWaitMs = 1000;
    // SQLite's own default for the plain checkpoint.
    static constexpr int kAutoCheckpointFrames = 1000;
    // What a reader held outside the service may cost the disk.
    static constexpr qint64 kCeilingBytes = qint64(1) << 30;

    // How often a connection waiting for a lock tries it again.
    static constexpr int kBusyPollMs = 1;

    // `busyTimeoutMs`: the connection's own wait for locks (this takes the
    // place of its busy handler), which the checkpoint's shorter wait
    // replaces while it runs. `ceilingBytes`: the
    // log's ceiling (lowered by tests; never below kTruncateBytes).
    static void install(sqlite3* db, int busyTimeoutMs, qint64 ceilingBytes = kCeilingBytes);

    // Waits until the checkpoints asked for so far have run and the
    // process's checkpoint connections are closed: the folder may go next.
    static void waitForCheckpoints();

    // What the truncations of this process have waited for so far: what the
    // bound costs the writers.
    struct Waits {
        // Truncations tried, each waiting for the readers inside the log.
        long readers = 0;
        // Truncations that found another connection's checkpoint running and
        // waited for it to end.
        long checkpoints = 0;
    };
    static Waits waits();

    using Clock = std::chrono::steady_clock;
    // The clock the truncation's budget is counted on; tests replace it
    // (null: the steady clock).
    static void setClock(Clock::time_point (*now)());

private:
    class Backoff;
    class Checkpointer;
    struct Connection;

    static std::atomic_long waitedForReaders_;
    static std::atomic_long waitedForCheckpoints_;
    static std::atomic<Clock::time_point (*)()> clock_;
    static Clock::time_point now();

    // The truncation after a commit that found the log past its bound (of
    // `frames` frames): whether it truncated the log. `file` is null for a
    // database without one.
    // `pastCeiling`: the log holds more than the ceiling; the readers are
    // waited for without the write lock first (copiedWithoutLock), within
    // the same budget.
    static bool truncate(sqlite3* db, const char* name, const char* file, int frames, Connection& connection,
                         bool pastCeiling);
    // Repeats the plain checkpoint until it has copied the whole log, until
    // `deadline` at most: whether it did. `waitedForCheckpoint`: whether
    // another connection's checkpoint has been found running (and counted).
    static bool copiedWithoutLock(sqlite3* db, const char* name, const char* file, int logFrames,
                                  Clock::time_point deadline, bool& waitedForCheckpoint);
    // How often that wait looks again.
    static constexpr int kCopiedPollMs = 5;
    static int afterCommit(void* connection, sqlite3* db, const char* name, int frames);
    // The connection's busy handler: waits for a lock as the busy timeout
    // does, looking more often.
    static int busy(void* connection, int tries);
    // Whether a statement of the connection is still mid-step: it keeps the
    // connection's own snapshot past the commit, and a checkpoint waiting for
    // readers would wait for it, in vain.
    static bool holdsSnapshot(sqlite3* db);
};

}  // namespace servicewatch
