// The patients tab for a doctor whose chat group holds 1,000 patients
// (--patients=N for another size) with 3 family members each, one patient in
// ten flagged. Each iteration opens the tab as a tap on it does:
//   first paint  from making the screen until its list, loaded with the
//                group's first page of patients, is painted (the next pages
//                come as the doctor scrolls, and are not timed here)
//   open_ms      a tap on a patient's header until its members are painted
//   tab_rss_mb   how far the process's resident memory grew from before the
//                first iteration to its highest after a tap (the screen, its
//                records and the service's work for them)
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "patients/RPatientListController.h"
#include "records/RecordKeys.h"
#include "shell/VARQNavigationController.h"

namespace {

// Default patient count, replaced from --patients before any benchmark runs. It sizes the seed,
// the waits and the expected counts.
int kPatients = 1000;
// Each patient gets three members, so the default seed writes 3,000 member records.
constexpr int kMembersEach = 3;

namespace keys = mirvale::keys;
using benchsupport::pointer;

// The wait limit grows with the patient count but never falls below 120000. With 1,000 patients it
// is 120000, and with 2,000 it is 240000.
int waitMs() { return std::max(120000, kPatients * 120); }

bool spinUntil(const std::function<bool()>& done) { return benchsupport::spinUntil(done, waitMs()); }

// The second field of /proc/self/statm is the resident size in pages, multiplied here by the page
// size and shown in MiB. For example, 25,600 pages of 4096 bytes gives 100 MiB. If the file cannot
// be read, resident stays 0.
double residentMb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct World {
    QTemporaryDir root;

    World() {
        benchsupport::openSeededService(root, seed);
        benchsupport::signInDoctor(waitMs());
    }

    // All patients, members, the doctor's user, the chat group and the doctor record are saved in
    // one transaction, and a failure in any of them ends the run. Each patient's user pointer is
    // shared by its three members. Patients with i divisible by 10 are flagged, so 100 of 1,000
    // are.
    static void seed(backend::ServiceEngine& engine) {
        const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
            QJsonArray patients;
            QList<backend::SaveOp> ops;
            for (int i = 0; i < kPatients; ++i) {
                const QString user = QStringLiteral("patientuser%1").arg(i);
                const QString id = backend::ServiceEngine::newObjectId();
                ops << backend::SaveOp{keys::patient::kClass, id, true,
                                       {{keys::patient::kUserObject, pointer(keys::kUserClass, user)},
                                        {keys::patient::kName, QStringLiteral("患者%1").arg(i)},
                                        {keys::patient::kSex, i % 2 ? "女" : "男"},
                                        {keys::patient::kIsMarried, "已婚"},
                                        {keys::patient::kNewDocument, i % 10 == 0 ? 1 : 0}},
                                       {}};
                patients.append(pointer(keys::patient::kClass, id));
                for (int m = 0; m < kMembersEach; ++m)
                    ops << backend::SaveOp{keys::member::kClass, backend::ServiceEngine::newObjectId(), true,
                                           {{keys::member::kUserObject, pointer(keys::kUserClass, user)},
                                            {keys::member::kPatientName, QStringLiteral("成员%1-%2").arg(i).arg(m)},
                                            {keys::member::kPatientRelationship, "自己"},
                                            {keys::member::kNewDocument, 0}},
                                           {}};
            }
            backend::StoredRecord me;
            if (auto e = engine.createUserAsService(benchsupport::kDoctorPhone, benchsupport::kDoctorPassword,
                                                    benchsupport::kDoctorPhone, &me))
                return e;
            const QString group = backend::ServiceEngine::newObjectId();
            // The chat group lists every patient, which is what lets numberOfPatientsInGroup be
            // checked against kPatients.
            ops << backend::SaveOp{keys::chatgroup::kClass, group, true, {{keys::chatgroup::kHasUsers, patients}}, {}}
                << backend::SaveOp{keys::doctor::kClass, backend::ServiceEngine::newObjectId(), true,
                                   {{keys::doctor::kUserObject, pointer(keys::kUserClass, me.objectId)},
                                    {keys::doctor::kApprovalStatus, keys::doctor::kApproved},
                                    {keys::doctor::kInChatGroup, pointer(keys::chatgroup::kClass, group)}},
                                   {}};
            QList<backend::SaveResult> results;
            return engine.save(backend::Actor::service(), ops, &results);
        });
        if (e) qFatal("seeding failed: %s", qPrintable(e.localizedDescription));
    }
};

std::unique_ptr<World>& worldSlot() {
    static std::unique_ptr<World> w;
    return w;
}

// The baseline memory is read after the World is seeded and signed in but before the first screen
// exists, so tab_rss_mb covers only the screens and what they cause.
void BM_PatientsTabOpen(benchmark::State& state) {
    if (!worldSlot()) worldSlot() = std::make_unique<World>();
    double paintTotal = 0, openTotal = 0;
    const double residentBefore = residentMb();
    double residentMost = residentBefore;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* screen = new mirvale::RPatientListController;
        mirvale::VARQNavigationController stack(screen);
        bool loaded = false, ok = false;
        QObject::connect(screen, &mirvale::RPatientListController::chatGroupLoaded, [&](bool succeeded) {
            loaded = true;
            ok = succeeded;
        });
        stack.view()->resize(375, 667);
        stack.view()->show();
        // Only the first page is expected loaded. With fewer patients than a page, for example 10,
        // all 10 are expected.
        const int firstPage = std::min(kPatients, mirvale::RPatientListController::kPageSize);
        // A timeout, a failed load, a first page of the wrong size or a wrong group total each
        // skips the run.
        if (!spinUntil([&] { return loaded; }) || !ok || screen->dataArray().size() != firstPage ||
            screen->numberOfPatientsInGroup() != kPatients) {
            state.SkipWithError("the patients did not load");
            break;
        }
        QPixmap first = stack.view()->grab();
        benchmark::DoNotOptimize(first);
        const double paint = timer.nsecsElapsed() / 1e9;

        QElapsedTimer openTimer;
        openTimer.start();
        bool opened = false;
        // Connected to this iteration's screen, which is new each time, so no earlier connection
        // can fire here.
        QObject::connect(screen, &mirvale::RPatientListController::membersLoaded,
                         [&](int, bool) { opened = true; });
        // Taps section 1, and the members of that same section must number kMembersEach once they
        // are loaded.
        screen->clickSection(1);
        if (!spinUntil([&] { return opened; }) || screen->memberArray()[1].size() != kMembersEach) {
            state.SkipWithError("the members did not load");
            break;
        }
        QPixmap open = stack.view()->grab();
        benchmark::DoNotOptimize(open);
        openTotal += openTimer.nsecsElapsed() / 1e9;
        // Memory is sampled after the tap while the stack still lives, and the peak over all
        // iterations is kept.
        residentMost = std::max(residentMost, residentMb());

        // Only the first paint is the reported iteration time; open time and memory go into their
        // own counters.
        state.SetIterationTime(paint);
        paintTotal += paint;
    }
    state.counters["first_paint_ms"] = paintTotal * 1000 / double(std::max<int64_t>(1, state.iterations()));
    state.counters["open_ms"] = openTotal * 1000 / double(std::max<int64_t>(1, state.iterations()));
    state.counters["tab_rss_mb"] = residentMost - residentBefore;
    state.counters["patients"] = kPatients;
}
// Manual time over a fixed five iterations, reported in milliseconds.
BENCHMARK(BM_PatientsTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Teardown closes the services before destroying the World and its temporary folder.
int main(int argc, char** argv) {
    kPatients = benchflags::takeSize(argc, argv, "patients", kPatients);
    return benchsupport::runBenchmarks(argc, argv, [] {
        benchsupport::closeAppServices();
        worldSlot().reset();
    });
}
