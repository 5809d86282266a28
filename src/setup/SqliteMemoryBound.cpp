#include "setup/SqliteMemoryBound.h"

#include <sqlite3.h>

namespace mirvale {

void SqliteMemoryBound::apply() { sqlite3_soft_heap_limit64(kSoftHeapLimitBytes); }

}  // namespace mirvale
