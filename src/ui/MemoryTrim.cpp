#include "ui/MemoryTrim.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

namespace ui {

namespace memorytrim {

std::atomic_int& trimsRun() {
    static std::atomic_int count{0};
    return count;
}

}  // namespace memorytrim

void MemoryTrim::soon() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread())
        startTimer();
    else
        QMetaObject::invokeMethod(app, &MemoryTrim::startTimer, Qt::QueuedConnection);
}

int MemoryTrim::trims() { return memorytrim::trimsRun().load(); }

void MemoryTrim::startTimer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One timer for the application's life (it goes with it), restarted by every call.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kQuietMs);
        QObject::connect(timer, &QTimer::timeout, app, [] {
            QThreadPool::globalInstance()->start([] {
                malloc_trim(0);
                ++memorytrim::trimsRun();
            });
        });
    }
    timer->start();
}

}  // namespace ui
