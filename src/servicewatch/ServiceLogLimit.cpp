#include "servicewatch/ServiceLogLimit.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace servicewatch {

// Per database file of the process, where the last truncation that waited for
// readers in vain left the log: its frames and the frames it had copied. Until
// a plain checkpoint copies past that point, or the log starts again, the
// readers it waited for are still inside.
class ServiceLogLimit::Backoff {
public:
    struct Mark {
        int frames = 0;
        int copied = 0;
    };

    static bool marked(std::string_view file) { return find(file).has_value(); }
    static void keep(std::string_view file, Mark mark) {
        std::lock_guard lock(mutex_);
        marks_.insert_or_assign(std::string(file), mark);
        marked_ = int(marks_.size());
    }
    static void forget(std::string_view file) {
        if (marked_ == 0) return;
        std::lock_guard lock(mutex_);
        if (const auto found = marks_.find(file); found != marks_.end()) marks_.erase(found);
        marked_ = int(marks_.size());
    }
    // A log with fewer frames than it had has started again, which no reader
    // inside it allows: those the truncation waited for have left.
    static void committed(std::string_view file, int frames) {
        if (const std::optional<Mark> mark = find(file); mark && frames < mark->frames) forget(file);
    }
    // The readers the truncation waited for in vain have all left once the
    // log it saw is copied in full; the oldest of them leaving is not enough
    // (the next in line would be waited for in vain again, under the write
    // lock). One that found another connection's checkpoint running waited
    // for no reader: any copying of the process's own shows that one ended.
    static void copied(std::string_view file, int copied) {
        if (const std::optional<Mark> mark = find(file);
            mark && (mark->copied < 0 ? copied > mark->copied : copied >= mark->frames))
            forget(file);
    }

private:
    static std::optional<Mark> find(std::string_view file) {
        if (marked_ == 0) return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto found = marks_.find(file);
        if (found == marks_.end()) return std::nullopt;
        return found->second;
    }

    static inline std::mutex mutex_;
    static inline std::map<std::string, Mark, std::less<>> marks_;
    // Spares every commit the lock while no file is marked.
    static inline std::atomic_int marked_ = 0;
};

// The process's thread for the plain checkpoints: database files in the order
// they asked, each at most once in the queue. Each file's connection stays
// open while checkpoints keep coming (a sender asks after every commit once
// the log is long): opening one reads the whole schema, which costs more than
// the checkpoint. It is let go once none was asked for a while.
class ServiceLogLimit::Checkpointer {
public:
    // Never destroyed: a connection may still commit as the process ends.
    // A checkpoint left undone then is the next writer's to do.
    static Checkpointer& instance() {
        static Checkpointer* checkpointer = new Checkpointer;
        return *checkpointer;
    }

    void ask(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            if (std::find(queue_.begin(), queue_.end(), path) != queue_.end()) return;
            queue_.push_back(path);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) return;
        letGo_ = true;
        wake_.notify_all();
        idle_.wait(lock, [this] { return queue_.empty() && !running_ && !letGo_; });
    }

private:
    // A file's open connection, and which file it opened: one made anew at
    // the same path (a folder removed and made again) gets a connection of its own.
    struct Open {
        sqlite3* db = nullptr;
        dev_t device = 0;
        ino_t inode = 0;
    };

    static constexpr auto kIdleClose = std::chrono::seconds(2);

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto due = [this] { return !queue_.empty() || letGo_; };
            // With nothing open, nothing to let go of while idle.
            bool asked = true;
            if (open_.empty())
                wake_.wait(lock, due);
            else
                asked = wake_.wait_for(lock, kIdleClose, due);
            if (!asked || (queue_.empty() && letGo_)) {
                lock.unlock();
                closeAll();
                lock.lock();
                letGo_ = false;
                if (queue_.empty()) idle_.notify_all();
                continue;
            }
            const std::string path = queue_.front();
            queue_.pop_front();
            running_ = true;
            lock.unlock();
            checkpoint(path);
            lock.lock();
            running_ = false;
            if (queue_.empty() && !letGo_) idle_.notify_all();
        }
    }

    // Never makes the file: a folder that went away meanwhile stays gone.
    void checkpoint(const std::string& path) {
        struct stat file {};
        const bool exists = ::stat(path.c_str(), &file) == 0;
        auto found = open_.find(path);
        if (found != open_.end() &&
            (!exists || found->second.device != file.st_dev || found->second.inode != file.st_ino)) {
            sqlite3_close(found->second.db);
            open_.erase(found);
            found = open_.end();
        }
        if (!exists) return;
        if (found == open_.end()) {
            sqlite3* db = nullptr;
            // A connection finds the database in WAL mode only once it has read it.
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                return;
            }
            found = open_.emplace(path, Open{db, file.st_dev, file.st_ino}).first;
        }
        int copied = -1;
        sqlite3_wal_checkpoint_v2(found->second.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
        if (copied >= 0) Backoff::copied(path, copied);
    }

    void closeAll() {
        for (auto& [path, open] : open_) sqlite3_close(open.db);
        open_.clear();
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool running_ = false;
    // Asked to close every connection (waitUntilIdle): the files may go next.
    bool letGo_ = false;
    std::thread thread_;
    // Only the thread touches these.
    std::map<std::string, Open> open_;
};

std::atomic_long ServiceLogLimit::waitedForReaders_ = 0;
std::atomic_long ServiceLogLimit::waitedForCheckpoints_ = 0;
std::atomic<ServiceLogLimit::Clock::time_point (*)()> ServiceLogLimit::clock_ = nullptr;

ServiceLogLimit::Clock::time_point ServiceLogLimit::now() {
    const auto clock = clock_.load();
    return clock ? clock() : Clock::now();
}

void ServiceLogLimit::setClock(Clock::time_point (*now)()) { clock_ = now; }

// What a connection's hooks share. It lives as long as the connection: it is
// the data of a function registered on it, which SQLite lets go as the
// connection closes.
struct ServiceLogLimit::Connection {
    int pageBytes = 4096;
    int busyTimeoutMs = 0;
    qint64 ceilingBytes = kCeilingBytes;
    Clock::time_point waitStarted;
    // While the truncation waits for the readers: the end of its budget,
    // which stands in for the busy timeout.
    std::optional<Clock::time_point> budgetEnd;

    // A log frame is a page and its header.
    qint64 frames(qint64 bytes) const { return bytes / (pageBytes + 24); }
};

void ServiceLogLimit::install(sqlite3* db, int busyTimeoutMs, qint64 ceilingBytes) {
    auto connection = std::make_unique<Connection>();
    connection->busyTimeoutMs = std::max(busyTimeoutMs, 0);
    connection->ceilingBytes = std::max(ceilingBytes, kTruncateBytes);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        connection->pageBytes = std::clamp(sqlite3_column_int(statement, 0), 512, 65536);
    sqlite3_finalize(statement);
    const std::string kept = "PRAGMA journal_size_limit=" + std::to_string(kKeptBytes);
    sqlite3_exec(db, kept.c_str(), nullptr, nullptr, nullptr);
    // SQLite destroys the data of a function that fails to register.
    Connection* state = connection.release();
    if (sqlite3_create_function_v2(
            db, "service_log_limit", 0, SQLITE_UTF8, state,
            [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }, nullptr, nullptr,
            [](void* data) { delete static_cast<Connection*>(data); }) != SQLITE_OK)
        return;
    // Takes the place of SQLite's busy timeout and of its automatic checkpoint.
    sqlite3_busy_handler(db, &ServiceLogLimit::busy, state);
    sqlite3_wal_hook(db, &ServiceLogLimit::afterCommit, state);
}

int ServiceLogLimit::busy(void* state, int tries) {
    Connection& connection = *static_cast<Connection*>(state);
    if (connection.budgetEnd) {
        if (now() >= *connection.budgetEnd) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
        return 1;
    }
    const Clock::time_point at = Clock::now();
    if (tries == 0) connection.waitStarted = at;
    if (at - connection.waitStarted >= std::chrono::milliseconds(connection.busyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    return 1;
}

bool ServiceLogLimit::holdsSnapshot(sqlite3* db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement)) return true;
    return false;
}

int ServiceLogLimit::afterCommit(void* state, sqlite3* db, const char* name, int frames) {
    Connection& connection = *static_cast<Connection*>(state);
    const char* file = sqlite3_db_filename(db, name);
    if (!file || !*file) file = nullptr;
    if (file) Backoff::committed(file, frames);
    // While the readers the last truncation waited for in vain are inside,
    // another would wait for them in vain again; the plain checkpoint sees
    // when they have left. Past the ceiling every commit waits all the same.
    const bool pastCeiling = frames >= connection.frames(connection.ceilingBytes);
    const bool truncated = frames >= connection.frames(kTruncateBytes) && !holdsSnapshot(db) &&
                           (pastCeiling || !(file && Backoff::marked(file))) &&
                           truncate(db, name, file, frames, connection, pastCeiling);
    if (!truncated && frames >= kAutoCheckpointFrames) {
        if (file)
            Checkpointer::instance().ask(file);
        else
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    // A checkpoint that could not run is no failure of the commit.
    return SQLITE_OK;
}

bool ServiceLogLimit::copiedWithoutLock(sqlite3* db, const char* name, const char* file, int logFrames,
                                         Clock::time_point deadline, bool& waitedForCheckpoint) {
    for (;;) {
        // The plain checkpoint takes no lock a writer wants and never waits:
        // it copies what no reader still looks at and says how far it got.
        int frames = -1, copied = -1;
        const int done = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        if (done == SQLITE_OK && frames >= 0 && copied >= frames) return true;
        if (done != SQLITE_OK && done != SQLITE_BUSY) return false;
        if (frames < 0 && !waitedForCheckpoint) ++waitedForCheckpoints_;
        waitedForCheckpoint = waitedForCheckpoint || frames < 0;
        if (now() >= deadline) {
            if (file) Backoff::keep(file, frames >= 0 ? Backoff::Mark{frames, copied} : Backoff::Mark{logFrames, -1});
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kCopiedPollMs));
    }
}

bool ServiceLogLimit::truncate(sqlite3* db, const char* name, const char* file, int logFrames,
                               Connection& connection, bool pastCeiling) {
    ++waitedForReaders_;
    bool waitedForCheckpoint = false;
    // One budget for the whole wait, with the write lock and without.
    const Clock::time_point deadline = now() + std::chrono::milliseconds(kCheckpointWaitMs);
    // Past the ceiling the reader is waited for without the log's write lock,
    // and the truncation below waits only for the readers still inside a log
    // copied in full, which began before it was.
    if (pastCeiling && !copiedWithoutLock(db, name, file, logFrames, deadline, waitedForCheckpoint)) return false;
    for (;;) {
        // What the checkpoint saw: the log's frames and those copied into the
        // database; unset when another connection's checkpoint kept it from
        // starting.
        int frames = -1, copied = -1;
        connection.budgetEnd = deadline;
        const int done = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, &frames, &copied);
        connection.budgetEnd.reset();
        if (done == SQLITE_OK) return true;
        if (done != SQLITE_BUSY) return false;
        if (frames >= 0) {
            // A reader held on past the wait (or a writer kept the log's write lock).
            if (file) Backoff::keep(file, {frames, copied});
            return false;
        }
        // SQLite gives up at once while another checkpoint runs, which copies
        // and syncs for some milliseconds. One still copying after the wait
        // has a long log to copy (after a reader held on): the next commits
        // leave it to that until the process's own plain checkpoint gets to run.
        if (now() >= deadline) {
            if (file) Backoff::keep(file, {logFrames, -1});
            return false;
        }
        if (!waitedForCheckpoint) ++waitedForCheckpoints_;
        waitedForCheckpoint = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ServiceLogLimit::Waits ServiceLogLimit::waits() { return {waitedForReaders_, waitedForCheckpoints_}; }

void ServiceLogLimit::waitForCheckpoints() { Checkpointer::instance().waitUntilIdle(); }

}  // namespace servicewatch
