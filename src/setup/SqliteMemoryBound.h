#pragma once

#include <QtGlobal>

namespace mirvale {

// SQLite's own memory (page caches, schemas, statements) across all of a
// process's connections. Each connection would keep up to 2 MiB of pages by
// default; past this bound SQLite reuses cached pages instead of growing, and
// what it drops is in the system's file cache still. The service's readers
// read through a memory map, outside this bound, so it holds the caches of
// the writers (the service's, the chat store's, the device's): room enough
// that a long catch-up or the naming of a large conversation list does not
// read the same pages again and again. The app and the benchmarks that play
// its process set it here, so both run under the same bound.
class SqliteMemoryBound {
public:
    static constexpr qint64 kSoftHeapLimitBytes = 16 * 1024 * 1024;

    // Process-wide; call before the first connection opens.
    static void apply();
};

}  // namespace mirvale
