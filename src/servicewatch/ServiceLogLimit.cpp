#include "servicewatch/ServiceLogLimit.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace servicewatch {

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
    if (frames >= kAutoCheckpointFrames)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A checkpoint that could not run is no failure of the commit.
    return SQLITE_OK;
}

}  // namespace servicewatch
