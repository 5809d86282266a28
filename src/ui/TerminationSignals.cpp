#include "ui/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

void TerminationSignals::caught(int signal) {
    // Only async-signal-safe calls here. errno belongs to the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds_[1], &byte, 1);
    errno = saved;
}

bool TerminationSignals::install() {
    if (pipeEnds_[0] >= 0) return true;
    if (::pipe2(pipeEnds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds_[0] = pipeEnds_[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::caught;
    sigemptyset(&action.sa_mask);
    // A second signal finds the default action: it ends a quit that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

TerminationSignals::TerminationSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (pipeEnds_[0] < 0) return;
    notifier_ = new QSocketNotifier(pipeEnds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readPipe() {
    unsigned char byte = 0;
    while (::read(pipeEnds_[0], &byte, 1) == 1) {
        if (handler_) handler_(byte);
    }
}

}  // namespace ui
