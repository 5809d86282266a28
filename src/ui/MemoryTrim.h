#pragma once

namespace ui {

// Gives the heap the program has freed back to the system once a burst of
// work is over. The allocator keeps freed memory for reuse, each worker
// thread's arena its own: after a large load (a long chat list, its people's
// profiles) that is tens of MB no screen uses. Call it where such a burst
// ends; the trim runs once the calls have stopped for kQuietMs, off the GUI
// thread (it walks the whole heap).
class MemoryTrim {
public:
    static constexpr int kQuietMs = 1000;
    // From any thread.
    static void soon();
    // Trims run so far.
    static int trims();

private:
    static void startTimer();
};

}  // namespace ui
