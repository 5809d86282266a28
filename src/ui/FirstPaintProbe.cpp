#include "ui/FirstPaintProbe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace ui {

void FirstPaintProbe::installIfRequested() {
    if (qEnvironmentVariableIsEmpty("MIRVALE_PROBE_FIRST_PAINT") || !qApp) return;
    qApp->installEventFilter(new FirstPaintProbe);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    // Any widget counts: a window whose content covers it whole is never
    // painted itself, only its children are.
    if (!fired_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
        fired_ = true;
        // Read the clock once this paint has been handled and flushed.
        QTimer::singleShot(0, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first-paint-ns %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
