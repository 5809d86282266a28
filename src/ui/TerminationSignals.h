#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ui {

// SIGTERM and SIGINT as requests to quit, handled on the GUI thread: the
// signal handler only writes a byte to a pipe, and a notifier on the GUI
// thread reads it and calls the handler. Between install() and listen() a
// signal waits in the pipe; a second signal ends the process at once, as a
// hung quit must not outlive a second request. One per process.
class TerminationSignals : public QObject {
public:
    // Catches the signals from here on; false when it cannot.
    static bool install();
    // Calls `handler` on this thread for each signal caught (at most once
    // per signal and process), from the next turn of the event loop.
    explicit TerminationSignals(std::function<void(int signal)> handler, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    static void caught(int signal);
    void readPipe();

    // Written by the handler, read on the GUI thread; -1 until installed.
    static inline int pipeEnds_[2] = {-1, -1};

    std::function<void(int)> handler_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ui
