#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs the event loop until `done` holds or the time is up; true when it
// held. Between events it sleeps in the event loop rather than polling on a
// fixed beat, so thousands of round trips stay quick; a short timer wakes it
// to look again at what other threads change. Objects deleted later are
// deleted on the way, as in a running application. The deadline only ends
// a wait that fails, so it is as generous as the waits of the code under
// test (kProcessBoundMs): a machine busy with other work must not fail it.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace testsupport
