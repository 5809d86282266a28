#include "ui/FirstPaintProbe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include <chrono>
#include <memory>
#include <cstdio>

namespace ui {

void FirstPaintProbe::installIfRequested() {
    if ((qEnvironmentVariableIsEmpty("MIRVALE_PROBE_FIRST_PAINT") && qEnvironmentVariableIsEmpty("MIRVALE_PROBE_SETTLE")) ||
        !qApp)
        return;
    auto* probe = new FirstPaintProbe;
    probe->setParent(qApp);  // goes with the application
    qApp->installEventFilter(probe);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    // Any widget counts: a window whose content covers it whole is never
    // painted itself, only its children are.
    if (!fired_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
        fired_ = true;
        // Read the clock once this paint has been handled and flushed.
        QTimer::singleShot(0, this, [this] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first-paint-ns %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            // Whether the web engine came in on the way (it should not).
            QFile maps(QStringLiteral("/proc/self/maps"));
            const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
            std::printf("webengine-loaded %d\n", mapped.contains("WebEngine") ? 1 : 0);
            // Which of the libraries that only later work needs came in anyway.
            QByteArrayList early;
            for (const char* library : {"libQt6WebEngineCore", "libQt6Multimedia", "libQt6Network"})
                if (mapped.contains(library)) early << library;
            std::printf("deferred-libraries-mapped %s\n", early.isEmpty() ? "none" : early.join(',').constData());
            // Peak resident memory of this program image so far (a spawning
            // parent's pages do not count here, unlike ru_maxrss).
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:")) std::printf("peak-rss-kb %s\n", line.mid(6).trimmed().split(' ').value(0).constData());
            }
            std::fflush(stdout);
            if (qEnvironmentVariableIsEmpty("MIRVALE_PROBE_FIRST_PAINT")) {
                watchSettling();
                return;
            }
            // MIRVALE_PROBE_QUIT_AFTER_MS lets the start's requests get under
            // way first, so the quit lands while they run.
            QTimer::singleShot(qEnvironmentVariableIntValue("MIRVALE_PROBE_QUIT_AFTER_MS"), [] {
                std::printf("quit-ns %lld\n", static_cast<long long>(
                                                  std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                      .count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintProbe::watchSettling() {
    const auto steadyNs = [] {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    const auto threadCpuNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    };
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kSettleTickMs);
    struct State {
        long long lastTickCpu = 0;
        long long quietSince = 0;
    };
    auto state = std::make_shared<State>();
    state->lastTickCpu = threadCpuNs();
    state->quietSince = steadyNs();
    connect(timer, &QTimer::timeout, this, [=] {
        const long long cpu = threadCpuNs(), now = steadyNs();
        if (cpu - state->lastTickCpu > kBusySliceNs) state->quietSince = now;
        state->lastTickCpu = threadCpuNs();
        if (now - state->quietSince < kQuietWindowMs * 1'000'000LL) return;
        timer->stop();
        std::printf("settled-ns %lld\n", state->quietSince);
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    std::printf("settled-rss-kb %s\n", line.mid(6).trimmed().split(' ').value(0).constData());
        }
        std::fflush(stdout);
    });
    timer->start();
}

}  // namespace ui
