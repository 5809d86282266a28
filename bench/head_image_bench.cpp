// A new head image from a 12-megapixel camera photo (--megapixels=N for
// another size), a JPEG of 4:3 tagged as taken in portrait, picked in the
// personal information editor of a signed-in doctor on the embedded service.
// Each iteration measures, as the doctor sees it:
//   pick_to_success_ms  from the pick until "头像上传成功" shows
//   gui_stall_ms        the longest the GUI thread went without turning its
//                       event loop meanwhile (what keeps the window responsive)
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cmath>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "account/RPersonalInfomationController.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/VARQNavigationController.h"
#include "ui/ProgressHud.h"
#include "ui/Window.h"

namespace {

// Default photo size in megapixels; main replaces it from --megapixels before any benchmark runs,
// and makePhoto reads it when the World is first built.
int kMegapixels = 12;

namespace keys = mirvale::keys;

// Every wait in this file goes through this wrapper, so they all share the one limit of 120000
// handed to benchsupport::spinUntil.
bool spinUntil(const std::function<bool()>& done) { return benchsupport::spinUntil(done, 120000); }

// Setup shared by every iteration, built on first use and destroyed by main's teardown callback.
// Members are destroyed in reverse order: the window goes first, and the temporary folder holding
// the service and the photo goes last.
struct World {
    QTemporaryDir root;
    QString photo;
    ui::Window window;

    // The steps run in this order because each needs the one before it. The photo is written
    // inside root, the doctor signs in to the service just seeded there, and the window is shown
    // before HudHelper is given it. windowCaption later reads the huds on that same window.
    World() {
        benchsupport::openSeededService(root, seed);
        photo = makePhoto(root.filePath("photo.jpg"));
        benchsupport::signInDoctor();
        window.show();
        mirvale::HudHelper::getInstance().setWindow(&window);
    }

    // Creates the doctor's user and one doctor record pointing at it. Any failure ends the whole
    // run through qFatal rather than skipping, since no iteration could work without it.
    static void seed(backend::ServiceEngine& engine) {
        backend::StoredRecord me;
        if (engine.createUserAsService(benchsupport::kDoctorPhone, benchsupport::kDoctorPassword,
                                       benchsupport::kDoctorPhone, &me))
            qFatal("the doctor was not created");
        QList<backend::SaveResult> results;
        const backend::Error e = engine.save(
            backend::Actor::service(),
            {backend::SaveOp{keys::doctor::kClass, backend::ServiceEngine::newObjectId(), true,
                             {{keys::doctor::kUserObject, benchsupport::pointer(keys::kUserClass, me.objectId)},
                              {keys::doctor::kName, QStringLiteral("张明")}},
                             {}}},
            &results);
        if (e) qFatal("seeding failed: %s", qPrintable(e.localizedDescription));
    }

    // A photo-like JPEG (gradients and grain, so it compresses as a photo
    // does) with the EXIF orientation "turned a quarter clockwise".
    static QString makePhoto(const QString& path) {
        // The height is chosen so that width × height is about kMegapixels million at 4:3. For 12:
        // sqrt(12e6 × 3 / 4) = sqrt(9e6) = 3000, so the width is 4000 and the image has 12,000,000
        // pixels.
        const int height = int(std::lround(std::sqrt(kMegapixels * 1e6 * 3 / 4)));
        const int width = height * 4 / 3;
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, width, height);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(230, 190, 120));
        painter.fillRect(image.rect(), sky);
        painter.end();
        auto* rng = QRandomGenerator::global();
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // bounded(24) yields 0..23, so the grain is -12..11. It is added to all three
                // channels alike, and qBound keeps each channel within 0..255.
                const int grain = int(rng->bounded(24)) - 12;
                const QRgb p = line[x];
                line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                               qBound(0, qBlue(p) + grain, 255));
            }
        }
        // The JPEG is encoded at quality 90 into memory first, so the EXIF segment can be spliced
        // in before it reaches the file.
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        if (!image.save(&jpeg, "jpeg", 90)) qFatal("the photo was not written");
        QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
        const char entry[] = {0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        tiff.append(entry, sizeof entry);
        const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
        QByteArray segment("\xff\xe1", 2);
        // The APP1 length is big-endian and counts its own two bytes plus the payload. Here the
        // payload is 6 + 8 + 18 = 32 bytes, so the length written is 34.
        segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("the photo was not written");
        // The first two bytes of a JPEG are its start-of-image marker, so the EXIF segment is
        // inserted directly after it and comes before every segment that Qt wrote.
        file.write(jpeg.data().left(2) + segment + jpeg.data().mid(2));
        return path;
    }
};

// A function-local static, so the World is built lazily inside the benchmark and can be reset
// explicitly from main's teardown before the application ends.
std::unique_ptr<World>& worldSlot() {
    static std::unique_ptr<World> w;
    return w;
}

// Returns the details text of the last hud found on the window, or an empty string when no hud is
// showing.
QString windowCaption(QWidget* window) {
    const auto huds = ui::ProgressHud::allHudsForView(window);
    return huds.isEmpty() ? QString() : huds.last()->detailsLabelText();
}

// The editor and its navigation stack are made once per benchmark run and reused by every
// iteration. view() and processEvents let the screen finish building before any timing starts.
void BM_HeadImagePickToSaved(benchmark::State& state) {
    if (!worldSlot()) worldSlot() = std::make_unique<World>();
    World& world = *worldSlot();
    auto* editor = new mirvale::RPersonalInfomationController;
    world.window.setRootViewController(new mirvale::VARQNavigationController(editor));
    editor->view();
    QCoreApplication::processEvents();
    double stallTotal = 0, worstStall = 0;
    for (auto _ : state) {
        // A 2 ms timer notes the longest gap between turns of the event loop.
        QElapsedTimer sinceTick;
        double stall = 0;
        // The timer fires only when the GUI thread turns its event loop, so each gap between ticks
        // is the time the thread spent elsewhere. An idle loop reports about 2 ms, while a 300 ms
        // block of work on the GUI thread shows up as about 300.
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        bool finished = false, ok = false;
        // Connected anew each iteration and disconnected after the wait. Without that, a later
        // signal would write into the finished and ok of an iteration that has already ended.
        const auto connection = QObject::connect(editor, &mirvale::RPersonalInfomationController::headImageFinished,
                                                 [&](bool succeeded) {
                                                     finished = true;
                                                     ok = succeeded;
                                                 });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start();
        // The picker callback is called directly with the photo's path, standing in for the
        // doctor's pick. Timing begins just before it.
        editor->imagePickerController(nullptr, {QImage(), world.photo});
        // Success needs both the finished signal and the success caption on the window;
        // pick_to_success_ms stops only when both hold.
        const bool shown = spinUntil([&] {
            return finished && windowCaption(&world.window) == QStringLiteral("头像上传成功");
        });
        const double elapsed = timer.nsecsElapsed() / 1e9;
        ticker.stop();
        QObject::disconnect(connection);
        // On a timeout or a failed save, the run is skipped and stops. The counters below are
        // still filled in from the iterations that completed.
        if (!shown || !ok) {
            state.SkipWithError("the head image was not saved");
            break;
        }
        state.SetIterationTime(elapsed);
        stallTotal += stall;
        worstStall = std::max(worstStall, stall);
    }
    state.counters["megapixels"] = kMegapixels;
    // The mean stall per iteration. The max with 1 keeps the division defined when no iteration
    // completed.
    state.counters["gui_stall_ms"] = stallTotal / double(std::max<int64_t>(1, state.iterations()));
    state.counters["worst_gui_stall_ms"] = worstStall;
}
// Manual time means only the pick-to-success time set in each iteration is reported, over a fixed
// five iterations.
BENCHMARK(BM_HeadImagePickToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Services are closed before the World is destroyed, so its temporary folder is removed only after
// they have let go of it.
int main(int argc, char** argv) {
    kMegapixels = benchflags::takeSize(argc, argv, "megapixels", kMegapixels);
    return benchsupport::runBenchmarks(argc, argv, [] {
        benchsupport::closeAppServices();
        worldSlot().reset();
    });
}
