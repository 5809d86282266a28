#pragma once

// What the GUI benchmarks share: their main and a wait that keeps the event
// loop turning.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <functional>

namespace benchsupport {

// Turns the event loop until done() holds; false when ms ran out first.
inline bool spinUntil(const std::function<bool()>& done, int ms,
                      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(flags, 5);
    }
    return true;
}

// Runs the benchmarks named on the command line under an (offscreen unless
// told otherwise) application. beforeExit runs while the application still
// exists: whatever holds threads or clients is let go there.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}

}  // namespace benchsupport
