#include "background/BackgroundPriority.h"

#include <algorithm>
#include <atomic>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace background {

namespace backgroundpriority {
std::atomic_int offset{kNiceOffset};
}  // namespace backgroundpriority

void setNiceOffset(int offset) { backgroundpriority::offset = std::clamp(offset, 0, 19); }

int niceOffset() { return backgroundpriority::offset; }

void applyBackgroundPriority() {
#ifdef __linux__
    // Pool threads outlive a test that changes the offset: each applies the one in force.
    thread_local int applied = -1;
    const int offset = niceOffset();
    if (applied == offset) return;
    applied = offset;
    // Below the main (GUI) thread, not below whoever started this thread: a
    // thread inherits its starter's value, and pool threads are started by
    // background threads too.
    errno = 0;
    const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const int target = std::min(19, (errno ? 0 : main) + offset);
    // Linux keeps a nice value per thread: a thread id names only this one.
    // Raised again too when the offset went down (a thread lowered under the
    // app's offset, then used under a test program's 0), where the system
    // lets a thread raise its own priority (root, or a nice limit that
    // allows it); without that the thread stays where it was.
    if (currentThreadNice() != target) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), target);
#endif
}

int currentThreadNice() {
#ifdef __linux__
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno ? 0 : nice;
#else
    return 0;
#endif
}

}  // namespace background
