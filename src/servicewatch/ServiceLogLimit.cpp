#include "servicewatch/ServiceLogLimit.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace servicewatch {

namespace {

// The process's thread for the plain checkpoints: database files in the order
// they asked, each at most once in the queue.
class Checkpointer {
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
        idle_.wait(lock, [this] { return queue_.empty() && !running_; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            const std::string path = queue_.front();
            queue_.pop_front();
            running_ = true;
            lock.unlock();
            checkpoint(path);
            lock.lock();
            running_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    // Never makes the file: a folder that went away meanwhile stays gone.
    static void checkpoint(const std::string& path) {
        sqlite3* db = nullptr;
        // A connection finds the database in WAL mode only once it has read it.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace

// The hook's two numbers travel in its argument itself, so that nothing has
// to outlive the connection: the log's frames that call for the truncation,
// and the connection's own busy timeout.
static_assert(sizeof(void*) >= sizeof(std::uint64_t), "the hook's argument holds two 32-bit numbers");

void ServiceLogLimit::install(sqlite3* db, int busyTimeoutMs) {
    int pageBytes = 4096;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        pageBytes = std::max(512, sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    // A log frame is a page and its header.
    const auto truncateFrames = std::uint32_t(kTruncateBytes / (pageBytes + 24));
    const std::string kept = "PRAGMA journal_size_limit=" + std::to_string(kKeptBytes);
    sqlite3_exec(db, kept.c_str(), nullptr, nullptr, nullptr);
    const std::uint64_t packed = (std::uint64_t(std::uint32_t(std::max(0, busyTimeoutMs))) << 32) | truncateFrames;
    // Takes the place of SQLite's automatic checkpoint.
    sqlite3_wal_hook(db, &ServiceLogLimit::afterCommit, reinterpret_cast<void*>(std::uintptr_t(packed)));
}

bool ServiceLogLimit::holdsSnapshot(sqlite3* db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement)) return true;
    return false;
}

int ServiceLogLimit::afterCommit(void* limit, sqlite3* db, const char* name, int frames) {
    const auto packed = std::uint64_t(reinterpret_cast<std::uintptr_t>(limit));
    const auto truncateFrames = std::uint32_t(packed & 0xffffffffu);
    const int busyTimeoutMs = int(packed >> 32);
    if (std::uint32_t(frames) >= truncateFrames && !holdsSnapshot(db)) {
        sqlite3_busy_timeout(db, kCheckpointWaitMs);
        const int done = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        if (done == SQLITE_OK) return SQLITE_OK;
    }
    if (frames >= kAutoCheckpointFrames) {
        const char* file = sqlite3_db_filename(db, name);
        if (file && *file)
            Checkpointer::instance().ask(file);
        else
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    // A checkpoint that could not run is no failure of the commit.
    return SQLITE_OK;
}

void ServiceLogLimit::waitForCheckpoints() { Checkpointer::instance().waitUntilIdle(); }

}  // namespace servicewatch
