#pragma once

// What the GUI benchmarks share: their main, a wait that keeps the event
// loop turning, and a seeded service with a doctor signed in.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>

#include "BenchCores.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "records/RecordAccessRules.h"
#include "records/RecordQueries.h"
#include "setup/ServiceFolderSetup.h"
#include "shell/VARQAPPContext.h"

namespace benchsupport {

// Turns the event loop until done() holds; false when ms ran out first.
inline bool spinUntil(const std::function<bool()>& done, int ms,
                      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(flags, 5);
    }
    return true;
}

// The same, asleep between events as the app's own event loop is: where a
// figure depends on the cores the work gets (a stall on two cores), a busy
// loop here would be one more thread wanting a core. Something must post or
// time an event now and then (a StallProbe does), or the deadline is not
// looked at.
inline bool sleepUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The doctor a benchmark signs in as.
inline const QString kDoctorPhone = QStringLiteral("13800000000");
inline const QString kDoctorPassword = QStringLiteral("secret1");

// A pointer field as the service stores it.
inline QJsonObject pointer(const char* cls, const QString& id) {
    return QJsonObject{{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// Makes a service folder and a device folder in `root`, lets `seed` fill the
// service (its passwords hashed the fast way, so seeding does not dominate),
// then installs the record rules and opens the backend client on both.
inline void openSeededService(const QTemporaryDir& root, const char* appId, const char* clientKey,
                              const std::function<void(backend::ServiceEngine& engine)>& seed) {
    const QString dataDir = root.filePath("service");
    const QString deviceDir = root.filePath("device");
    QDir().mkpath(dataDir);
    QDir().mkpath(deviceDir);
    {
        backend::Error error;
        backend::ServiceEngine::Options options;
        options.fastPasswordHashing = true;
        options.listsApart = mirvale::ServiceFolderSetup::listsKeptApart();
        auto engine = backend::ServiceEngine::open(dataDir, options, &error);
        if (!engine || engine->initialise(appId, clientKey)) qFatal("the service did not open");
        seed(*engine);
    }
    mirvale::RecordAccessRules::install();
    // The client opens the service as the app's does: a group's members stored apart.
    backend::Client::Configuration configuration{appId, clientKey, dataDir, deviceDir, {}};
    configuration.engineOptions.listsApart = mirvale::ServiceFolderSetup::listsKeptApart();
    backend::Error error;
    auto client = backend::Client::create(configuration, &error);
    if (!client) qFatal("the backend client did not open");
    backend::Client::setDefaultClient(std::move(client));
}

// Signs the benchmark's doctor in and puts the user and the doctor's record
// in the app's context, as start-up's refresh leaves them.
inline void signInDoctor(int ms = 120000) {
    auto* client = backend::Client::defaultClient();
    backend::ObjectPtr user;
    bool answered = false;
    client->logInWithUsername(kDoctorPhone, kDoctorPassword, [&](const backend::ObjectPtr& u, const backend::Error&) {
        user = u;
        answered = true;
    });
    if (!spinUntil([&] { return answered; }, ms) || !user) qFatal("the doctor could not sign in");
    backend::ObjectPtr doctor;
    answered = false;
    client->getFirstObject(mirvale::RecordQueries::doctorOfUser(user),
                           [&](const backend::ObjectPtr& d, const backend::Error&) {
                               doctor = d;
                               answered = true;
                           });
    if (!spinUntil([&] { return answered; }, ms) || !doctor) qFatal("the doctor's record did not load");
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    context.setCurrentUser(user);
    context.setCurrentUserInformation(doctor);
}
// The longest the GUI thread went without turning its event loop while the
// probe ran: a 1 ms timer on the GUI thread notes the gaps between its ticks.
// What keeps the window responsive is what it measures, whatever the work was.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        worstMs_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    double worstMs() const { return worstMs_; }

private:
    void tick() {
        const double gap = double(sinceTick_.nsecsElapsed()) / 1e6;
        worstMs_ = std::max(worstMs_, gap);
        if (detail_) {
            long long run = 0, wait = 0;
            if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
                if (std::fscanf(f, "%lld %lld", &run, &wait) != 2) run = wait = 0;
                std::fclose(f);
            }
            // The kernel's figures move at its scheduling events only: a guide, not a sum.
            if (gap > 8 && lastRun_)
                std::fprintf(stderr, "stall %.1f ms: the GUI thread ran %.1f ms and waited for a core %.1f ms\n",
                             gap, (run - lastRun_) / 1e6, (wait - lastWait_) / 1e6);
            lastRun_ = run;
            lastWait_ = wait;
        }
        sinceTick_.restart();
    }
    // With MIRVALE_STALL_DETAIL set, each stall over 8 ms is printed with what
    // the GUI thread did in it: ran (its own work) or waited for a core (others').
    bool detail_ = qEnvironmentVariableIsSet("MIRVALE_STALL_DETAIL");
    long long lastRun_ = 0, lastWait_ = 0;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    double worstMs_ = 0;
};

// Runs the benchmarks named on the command line under an (offscreen unless
// told otherwise) application. beforeExit runs while the application still
// exists: whatever holds threads or clients is let go there.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Stalls and times depend on how many cores the process had.
    benchmark::AddCustomContext("cores", std::to_string(benchcores::allowed()) + " (CPU affinity)");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}

}  // namespace benchsupport
