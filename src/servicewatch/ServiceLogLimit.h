#pragma once

#include <QtGlobal>

#include <atomic>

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
// point (the readers it waited for have left) or the log started again, they
// leave the truncation be. So too while another connection's checkpoint runs
// on past the wait (copying a long log after such a reader), until the
// process's own plain checkpoint has run. The log grows while such a reader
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
// truncates, waiting for readers under the write lock as at the bound. A
// writer waiting at the ceiling after every commit would otherwise hold the
// write lock nearly all the time, and another connection's writer (another
// process's, polling for the lock) would miss the moments between and give
// up; so each takes its turn at the lock, and the other commits meanwhile.
//
// Installed once per connection; nothing to keep or release.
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

    // `busyTimeoutMs`: the connection's own wait for locks, which the
    // checkpoint's shorter wait replaces while it runs. `ceilingBytes`: the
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

private:
    class Backoff;
    class Checkpointer;

    static std::atomic_long waitedForReaders_;
    static std::atomic_long waitedForCheckpoints_;

    // The truncation after a commit that found the log past its bound (of
    // `frames` frames): whether it truncated the log. `file` is null for a
    // database without one.
    // `pastCeiling`: the log holds more than the ceiling; the readers are
    // waited for without the write lock first (copiedWithoutLock).
    static bool truncate(sqlite3* db, const char* name, const char* file, int frames, int busyTimeoutMs,
                         bool pastCeiling);
    // Repeats the plain checkpoint until it has copied the whole log, for at
    // most kCheckpointWaitMs: whether it did. `waitedForCheckpoint`: whether
    // another connection's checkpoint has been found running (and counted).
    static bool copiedWithoutLock(sqlite3* db, const char* name, const char* file, int logFrames,
                                  bool& waitedForCheckpoint);
    // How often that wait looks again.
    static constexpr int kCopiedPollMs = 5;
    static int afterCommit(void* limit, sqlite3* db, const char* name, int frames);
    // What a connection's hook needs, carried in the hook's argument itself,
    // so that nothing has to outlive the connection.
    struct Packed;
    // Whether a statement of the connection is still mid-step: it keeps the
    // connection's own snapshot past the commit, and a checkpoint waiting for
    // readers would wait for it, in vain.
    static bool holdsSnapshot(sqlite3* db);
};

}  // namespace servicewatch
