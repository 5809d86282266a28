// The yardstick of the start-up probe: a bare Qt Widgets window of the app's
// size, with nothing of ours linked in. With MIRVALE_PROBE_FIRST_PAINT set it
// prints "first-paint-ns <steady clock ns>" once its first paint is handled,
// as the app does, and quits.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

class BareWindowFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!fired_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            fired_ = true;
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-paint-ns %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool fired_ = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindowFirstPaint probe;
    if (!qEnvironmentVariableIsEmpty("MIRVALE_PROBE_FIRST_PAINT")) app.installEventFilter(&probe);
    QWidget window;
    window.setFixedSize(375, 667);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.show();
    return app.exec();
}
