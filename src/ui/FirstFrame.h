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

    // The launch's first frame is still to come from here on, until it has
    // been handled (set once by the application's main loop set-up).
    static void awaitLaunchFrame();
    static bool isLaunchFramePending() { return launchFramePending_; }
    // Work that must not delay the launch's first frame: after it while it is
    // still to come, otherwise at the next turn of the event loop.
    static void soon(QObject* context, std::function<void()> work);

private:
    FirstFrame(QObject* context, std::function<void()> work, int fallbackMs);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void run();

    std::function<void()> work_;
    bool done_ = false;
    static inline bool launchFramePending_ = false;
};

}  // namespace ui
