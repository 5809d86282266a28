#pragma once

#include <QObject>

namespace ui {

// Start-up measurement: with MIRVALE_PROBE_FIRST_PAINT set, the first paint of
// any widget in a shown window prints "first-paint-ns <steady clock ns>" on
// standard output (then "webengine-loaded 0|1", "deferred-libraries-mapped
// none|<names>" and "peak-rss-kb N") and quits
// the application, MIRVALE_PROBE_QUIT_AFTER_MS later when that is set, saying
// "quit-ns <steady clock ns>" as it does. The steady clock is the same across
// processes, so the caller subtracts its own spawn time.
class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    static void installIfRequested();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool fired_ = false;
};

}  // namespace ui
