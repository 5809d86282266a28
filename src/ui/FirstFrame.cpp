#include "ui/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ui {

void FirstFrame::after(QObject* context, std::function<void()> work, int fallbackMs) {
    new FirstFrame(context, std::move(work), fallbackMs);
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
        // Queued: this paint, and the rest of the frame, come first.
        QMetaObject::invokeMethod(this, &FirstFrame::run, Qt::QueuedConnection);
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
