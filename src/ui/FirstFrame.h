#pragma once

#include <QObject>

#include <functional>

namespace ui {

// Start-up work that the first frame does not need runs once that frame is on
// screen: the user sees the window sooner, and the work follows at once.
class FirstFrame : public QObject {
    Q_OBJECT
public:
    // Runs `work` once, on the GUI thread, after the first paint of any widget
    // in a shown window has been handled, or after `fallbackMs` when no window
    // paints by then (a window started hidden). Nothing runs once `context`
    // is gone.
    static void after(QObject* context, std::function<void()> work, int fallbackMs = 2000);

private:
    FirstFrame(QObject* context, std::function<void()> work, int fallbackMs);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void run();

    std::function<void()> work_;
    bool done_ = false;
};

}  // namespace ui
