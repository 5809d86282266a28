#pragma once

// How many cores this process may run on (its CPU affinity, as taskset sets
// it), so every stall or time is quoted with the cores it ran on.
#include <sched.h>

#include <thread>

namespace benchcores {

inline int allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

}  // namespace benchcores
