// Push and pop of a screen on a navigation stack inside a shown window:
// without animation, and animated with every frame of the slide laid out and
// painted (time stepped by hand at 60 frames a second).
#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "ui/NavigationController.h"
#include "ui/TimeSource.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// A screen whose view gets one fixed label when it loads, so every push has a child widget to lay
// out and paint.
class PlainScreen : public ui::ViewController {
protected:
    void viewDidLoad() override {
        auto* label = new QLabel(QStringLiteral("Screen content"), view());
        label->setGeometry(20, 20, 300, 40);
    }
};

struct Stage {
    ui::Window window;
    ui::NavigationController* nav = new ui::NavigationController(new PlainScreen);
    // The constructor shows the window and drains pending events, so the root screen's first
    // layout and paint happen before any timed loop starts.
    Stage() {
        window.setRootViewController(nav);
        window.show();
        QCoreApplication::processEvents();
    }
};

void stepFrames(ui::ManualTimeSource& time, double seconds) {
    // One frame more than the duration holds, so the stepped time always reaches the end of the
    // slide: for 0.5 s, 30 frames land on the end and 31 go one frame past it.
    const int frames = static_cast<int>(seconds * 60) + 1;
    for (int i = 0; i < frames; ++i) {
        time.advance(ui::seconds(1.0 / 60));
        QCoreApplication::processEvents();
    }
}

void BM_PushPop(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        stage.nav->pushViewController(new PlainScreen, false);
        QCoreApplication::processEvents();
        stage.nav->popViewController(false);
        QCoreApplication::processEvents();
        // This flushes objects queued for deferred deletion in this iteration, so screens released
        // that way are freed each round instead of piling up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_PushPop)->Unit(benchmark::kMicrosecond);

void BM_PushPopAnimated(benchmark::State& state) {
    ui::ManualTimeSource time;
    Stage stage;
    for (auto _ : state) {
        stage.nav->pushViewController(new PlainScreen, true);
        // Time moves only inside stepFrames, so each slide takes the same number of frames however
        // long painting takes; the pop reuses the push duration.
        stepFrames(time, ui::NavigationController::kPushSeconds);
        stage.nav->popViewController(true);
        stepFrames(time, ui::NavigationController::kPushSeconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_PushPopAnimated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
