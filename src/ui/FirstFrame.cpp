#include "ui/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ui {

void FirstFrame::after(QObject* context, std::function<void()> work, int fallbackMs) {
    new FirstFrame(context, std::move(work), fallbackMs);
}

void FirstFrame::awaitLaunchFrame() {
    if (launchFramePending_ || !QCoreApplication::instance()) return;
    launchFramePending_ = true;
    after(QCoreApplication::instance(), [] { launchFramePending_ = false; });
}

void FirstFrame::soon(QObject* context, std::function<void()> work) {
    if (launchFramePending_) after(context, std::move(work));
    else QTimer::singleShot(0, context, std::move(work));
}

FirstFrame::FirstFrame(QObject* context, std::function<void()> work, int fallbackMs)
    : QObject(context), work_(std::move(work)) {
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(fallbackMs, this, &FirstFrame::run);
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued, then behind the timers already due: this paint, the rest of
        // the frame and whatever was waiting for it (input, timers) come first.
        QMetaObject::invokeMethod(
            this, [this] { QTimer::singleShot(0, this, &FirstFrame::run); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrame::run() {
    if (done_) return;
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    const auto work = std::move(work_);
    deleteLater();
    if (work) work();
}

}  // namespace ui
