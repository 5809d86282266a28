#pragma once

// The scheduling priority of the program's own background threads (service
// readers and workers, profile lookups): below the GUI thread's, so a GUI
// thread that wakes takes a core from them at once instead of queueing
// behind them for a time slice, while they still get every core it leaves.
namespace background {

// How much nicer than the main (GUI) thread they run. Ten is a ninth
// of the weight: enough for the GUI thread to win each wake-up, not so much
// that a busy neighbour process starves the lookups.
constexpr int kNiceOffset = 10;

// The offset background threads apply from now on (kNiceOffset unless set).
// A test program sets 0: beside other work at the usual priority, threads a
// ninth of its weight ran a test's reads forty times slower than on a quiet
// machine, and a test of something else must not depend on that. The tests
// of the priority set kNiceOffset again.
void setNiceOffset(int offset);
int niceOffset();

// Puts the calling thread at the background priority of the offset in force
// (the main thread's nice value plus the offset), once per thread and offset:
// lower, or higher again once the offset went down, where the system lets a
// thread raise its own priority (root, or a nice limit that allows it). On
// Linux the nice value is the thread's own (a lower one asks for no
// privilege); elsewhere nothing changes.
void applyBackgroundPriority();

// The calling thread's nice value (0 where threads have none of their own).
int currentThreadNice();

}  // namespace background
