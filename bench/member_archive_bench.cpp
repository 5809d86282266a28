// A family member's archive holding 200 records (--records=N for another
// size), half written by the signed-in doctor and half by a colleague, each
// with a two-line remark. Each iteration opens the archive as a member tap
// does:
//   first paint  from making the screen until both of its queries are
//                answered and the list is painted
//   reload_ms    the doctor's own records asked again and painted, as after
//                the new record form has saved one
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "backend/Query.h"
#include "patients/RArchiveDetailController.h"
#include "records/RecordKeys.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"

namespace {

// Default record count, replaced from --records before any benchmark runs. seed writes this many
// records, and the benchmark derives its expected counts from it.
int kRecords = 200;

namespace keys = mirvale::keys;
using benchsupport::pointer;

// Every wait in this file goes through this wrapper and shares its single fixed limit.
bool spinUntil(const std::function<bool()>& done) { return benchsupport::spinUntil(done, 120000); }

// memberId and patientId are filled in by seed while the service opens. The constructor then loads
// the matching objects, which every iteration hands to a fresh archive screen.
struct World {
    QTemporaryDir root;
    QString memberId;
    QString patientId;
    backend::ObjectPtr member;
    backend::ObjectPtr patient;

    World() {
        // seed is a member function here, not static, because it writes memberId and patientId,
        // and the queries that follow need them. The lambda captures this for that reason.
        benchsupport::openSeededService(root, [this](backend::ServiceEngine& engine) { seed(engine); });
        benchsupport::signInDoctor();
        // The member and patient as the patients tab hands them over.
        member = first(backend::Query(keys::member::kClass).whereKeyEqualTo("objectId", memberId));
        patient = first(backend::Query(keys::patient::kClass).whereKeyEqualTo("objectId", patientId));
        if (!member || !patient) qFatal("the member did not load");
    }

    // Runs the query and waits for its callback, returning the first row. When the result is
    // empty, rows.value(0) yields an empty pointer. The error is ignored, so a failed query also
    // comes back empty and is caught by the caller's check.
    static backend::ObjectPtr first(const backend::Query& query) {
        backend::ObjectPtr row;
        bool answered = false;
        query.findObjectsInBackground([&](const QList<backend::ObjectPtr>& rows, const backend::Error&) {
            row = rows.value(0);
            answered = true;
        });
        spinUntil([&] { return answered; });
        return row;
    }

    // Everything runs in one transaction, so a failure at any step, including creating the
    // doctor's user, returns its error and leaves nothing half seeded. The patient and member
    // share one user pointer. The chat group holds the patient, and the signed-in doctor's record
    // joins that group. The colleague has no user at all.
    void seed(backend::ServiceEngine& engine) {
        const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
            backend::StoredRecord me;
            if (auto e = engine.createUserAsService(benchsupport::kDoctorPhone, benchsupport::kDoctorPassword,
                                                    benchsupport::kDoctorPhone, &me))
                return e;
            const QString user = QStringLiteral("patientuser");
            patientId = backend::ServiceEngine::newObjectId();
            memberId = backend::ServiceEngine::newObjectId();
            const QString group = backend::ServiceEngine::newObjectId();
            const QString doctor = backend::ServiceEngine::newObjectId();
            const QString colleague = backend::ServiceEngine::newObjectId();
            QList<backend::SaveOp> ops;
            ops << backend::SaveOp{keys::patient::kClass, patientId, true,
                                   {{keys::patient::kUserObject, pointer(keys::kUserClass, user)},
                                    {keys::patient::kName, QStringLiteral("患者")}},
                                   {}}
                << backend::SaveOp{keys::member::kClass, memberId, true,
                                   {{keys::member::kUserObject, pointer(keys::kUserClass, user)},
                                    {keys::member::kPatientName, QStringLiteral("成员")}},
                                   {}}
                << backend::SaveOp{keys::chatgroup::kClass, group, true,
                                   {{keys::chatgroup::kHasUsers, QJsonArray{pointer(keys::patient::kClass, patientId)}}},
                                   {}}
                << backend::SaveOp{keys::doctor::kClass, doctor, true,
                                   {{keys::doctor::kUserObject, pointer(keys::kUserClass, me.objectId)},
                                    {keys::doctor::kApprovalStatus, keys::doctor::kApproved},
                                    {keys::doctor::kInChatGroup, pointer(keys::chatgroup::kClass, group)}},
                                   {}}
                << backend::SaveOp{keys::doctor::kClass, colleague, true,
                                   {{keys::doctor::kApprovalStatus, keys::doctor::kApproved}}, {}};
            // Odd i goes to the doctor and even i to the colleague. With 200 records each gets
            // 100; with 201, the doctor gets 100 and the colleague 101.
            for (int i = 0; i < kRecords; ++i)
                ops << backend::SaveOp{keys::document::kClass, backend::ServiceEngine::newObjectId(), true,
                                       {{keys::document::kType, QStringLiteral("复查%1").arg(i)},
                                        {keys::document::kDepartment, QStringLiteral("内科")},
                                        {keys::document::kDescriptionRemark,
                                         QStringLiteral("第%1次复查，各项指标基本正常，建议继续按时服药并定期复查血常规与肝功能。").arg(i)},
                                        {keys::document::kOwner, pointer(keys::patient::kClass, patientId)},
                                        {keys::document::kPatient, pointer(keys::member::kClass, memberId)},
                                        {keys::document::kDoctor, pointer(keys::doctor::kClass, i % 2 ? doctor : colleague)}},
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

// Each iteration builds a new stack and archive screen, and the stack is a local destroyed at the
// end of the iteration. Every first paint therefore starts from a screen that has never loaded.
// The archive is pushed above a plain base screen, as opening it from another screen would.
void BM_MemberArchiveOpen(benchmark::State& state) {
    if (!worldSlot()) worldSlot() = std::make_unique<World>();
    World& world = *worldSlot();
    // own = kRecords / 2 and others takes the remainder, matching seed's odd/even split. For 201
    // records, own is 100 and others is 101.
    const int own = kRecords / 2, others = kRecords - own;
    double paintTotal = 0, reloadTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        mirvale::VARQNavigationController stack(new mirvale::VARQBaseViewController);
        auto* archive = new mirvale::RArchiveDetailController;
        archive->setUserInfo(world.patient);
        archive->setMember(world.member);
        // Both load signals add to this count whether they report success or failure. The sizes
        // are checked separately once the count reaches 2.
        int answered = 0;
        QObject::connect(archive, &mirvale::RArchiveDetailController::memberDocumentLoaded, [&](bool) { ++answered; });
        QObject::connect(archive, &mirvale::RArchiveDetailController::doctorDocumentLoaded, [&](bool) { ++answered; });
        stack.pushViewController(archive, false);
        stack.view()->resize(375, 667);
        stack.view()->show();
        // The wait must see both signals, and then the doctor's list must hold own records and the
        // member list others; anything else skips the run.
        if (!spinUntil([&] { return answered == 2; }) || archive->doctorDocument().size() != own ||
            archive->memberDocument().size() != others) {
            state.SkipWithError("the records did not load");
            break;
        }
        // Grabbing the view forces it to paint, and DoNotOptimize keeps the pixmap, so the first
        // paint time includes painting the list.
        QPixmap first = stack.view()->grab();
        benchmark::DoNotOptimize(first);
        const double paint = timer.nsecsElapsed() / 1e9;

        QElapsedTimer reloadTimer;
        reloadTimer.start();
        // The counter is reset before the doctor's records are asked for again, so the wait below
        // counts only the answer to this reload.
        answered = 0;
        archive->loadDoctorDocument();
        if (!spinUntil([&] { return answered == 1; }) || archive->doctorDocument().size() != own) {
            state.SkipWithError("the records did not reload");
            break;
        }
        QPixmap reloaded = stack.view()->grab();
        benchmark::DoNotOptimize(reloaded);
        reloadTotal += reloadTimer.nsecsElapsed() / 1e9;

        // Only the first paint is the reported iteration time; the reload time goes into its own
        // counter.
        state.SetIterationTime(paint);
        paintTotal += paint;
    }
    // Totals are in seconds, so × 1000 gives milliseconds averaged over iterations. The max with 1
    // keeps the division defined when none completed.
    state.counters["first_paint_ms"] = paintTotal * 1000 / double(std::max<int64_t>(1, state.iterations()));
    state.counters["reload_ms"] = reloadTotal * 1000 / double(std::max<int64_t>(1, state.iterations()));
    state.counters["records"] = kRecords;
}
// Manual time over a fixed ten iterations, reported in milliseconds.
BENCHMARK(BM_MemberArchiveOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Teardown closes the services before destroying the World, whose temporary folder goes last.
int main(int argc, char** argv) {
    kRecords = benchflags::takeSize(argc, argv, "records", kRecords);
    return benchsupport::runBenchmarks(argc, argv, [] {
        benchsupport::closeAppServices();
        worldSlot().reset();
    });
}
