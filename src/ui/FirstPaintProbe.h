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
// With MIRVALE_PROBE_SETTLE set instead, it prints the same lines at the first
// paint but keeps running, and once the GUI thread has settled prints
// "settled-ns <steady clock ns>" (when it last did work) and "settled-rss-kb N"
// (its resident memory when that was seen).
class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    static void installIfRequested();

    // Settled: the GUI thread ran at most kBusySliceNs on a core between two
    // ticks of a kSettleTickMs timer, for kQuietWindowMs in a row. Its own
    // time on a core, not the ticks' lateness, tells work from waiting: a
    // shared machine delays ticks of an idle thread too.
    static constexpr int kSettleTickMs = 4;
    static constexpr long long kBusySliceNs = 2'000'000;
    static constexpr int kQuietWindowMs = 1000;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchSettling();
    bool fired_ = false;
};

}  // namespace ui
