#pragma once

// How many cores this process may run on (its CPU affinity, as taskset sets
// it), so every stall or time is quoted with the cores it ran on.
#include <sched.h>
#include <time.h>

#include <thread>

namespace benchcores {

inline int allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

// The CPU time all of the process's threads have used, in milliseconds: what
// a change costs, apart from what else the machine was doing meanwhile.
inline double processCpuMs() {
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace benchcores
