#pragma once

#include <QtGlobal>

namespace mirvale {

// SQLite's own memory (page caches, schemas, statements) across all of a
// process's connections. The app's connections to the service and the device
// (a writer, readers, the chat's) each keep up to 2 MiB of pages by default:
// after a large service's start most of that is pages no screen needs again.
// Past this bound SQLite reuses cached pages instead of growing; what it
// drops is in the system's file cache still. The app and the benchmarks that
// play its process set it here, so both run under the same bound.
class SqliteMemoryBound {
public:
    static constexpr qint64 kSoftHeapLimitBytes = 4 * 1024 * 1024;

    // Process-wide; call before the first connection opens.
    static void apply();
};

}  // namespace mirvale
