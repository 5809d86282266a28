#pragma once

// What the GUI benchmarks share: their main, a wait that keeps the event
// loop turning, and the service and the app's clients opened as the app's
// start opens them, with a doctor signed in.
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
#include <memory>
#include <string>

#include "BenchCores.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "chat/ChatServiceSetup.h"
#include "chat/ParticipantProfiles.h"
#include "chatkit/ChatKit.h"
#include "records/RecordQueries.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/SqliteMemoryBound.h"
#include "shell/AppDelegate.h"
#include "shell/VARQAPPContext.h"
#include "ui/Preferences.h"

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

// The app's settings for a benchmark's folders in `root` (service/ and
// device/, made here), with the app's own service account: what a start
// given --data and --device has.
inline mirvale::AppSettings appSettingsIn(const QTemporaryDir& root) {
    const QString dataDir = root.filePath("service");
    const QString deviceDir = root.filePath("device");
    QDir().mkpath(dataDir);
    QDir().mkpath(deviceDir);
    return mirvale::AppSettings::forFolders(dataDir, deviceDir);
}

// The engine a benchmark fills its service with, writing as the service: the
// engine options the app and the operator tool open the folder with, only the
// passwords hashed the fast way so seeding does not dominate. The folder
// belongs to the settings' service account.
inline std::unique_ptr<backend::ServiceEngine> openServiceToSeed(const mirvale::AppSettings& settings) {
    backend::ServiceEngine::Options options = mirvale::ServiceFolderSetup::engineOptions();
    options.fastPasswordHashing = true;
    backend::Error error;
    auto engine = backend::ServiceEngine::open(settings.dataDir, options, &error);
    if (!engine) qFatal("the service did not open: %s", qPrintable(error.localizedDescription));
    bool initialised = false;
    if (engine->isInitialised(&initialised) ||
        (!initialised && engine->initialise(settings.applicationId, settings.clientKey)))
        qFatal("the service could not be initialised");
    return engine;
}

// Opens the service and the app's clients on `settings` exactly as the app's
// start does: the backend client, the chat set-up with its realtime
// configuration, the device folder's preferences and caches.
inline void setUpServicesAsTheApp(const mirvale::AppSettings& settings) {
    mirvale::AppSettings::setCurrent(settings);
    // A process that measures one service after another follows each one's
    // device folder, as a new start would.
    if (ui::Preferences::hasStandard() && ui::Preferences::standard().folder() != settings.deviceDir)
        ui::Preferences::setStandardFolder(settings.deviceDir);
    mirvale::AppDelegate::setUpServices();
    if (!backend::Client::defaultClient()) qFatal("the backend client did not open");
}

// Lets go of what setUpServicesAsTheApp opened; while the application still exists.
inline void closeAppServices() {
    chatkit::ChatKit::destroySharedInstance();
    mirvale::forgetParticipantProfiles();
    if (auto* client = backend::Client::defaultClient()) client->waitForIdle();
    backend::Client::setDefaultClient(nullptr);
}

// Makes a service folder and a device folder in `root`, lets `seed` fill the
// service (see openServiceToSeed), then opens the service and the app's
// clients as the app does.
inline void openSeededService(const QTemporaryDir& root, const std::function<void(backend::ServiceEngine& engine)>& seed) {
    const mirvale::AppSettings settings = appSettingsIn(root);
    seed(*openServiceToSeed(settings));
    setUpServicesAsTheApp(settings);
}

// Signs a doctor in as the sign-in form does and puts the user and the
// doctor's record in the app's context, as start-up's refresh leaves them.
inline void signInDoctor(int ms = 120000, const QString& phone = kDoctorPhone,
                         const QString& password = kDoctorPassword) {
    auto* client = backend::Client::defaultClient();
    backend::ObjectPtr user;
    bool answered = false;
    client->logInWithUsername(phone, password, [&](const backend::ObjectPtr& u, const backend::Error&) {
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

// The chat sign-in that follows the app's: the chat set-up's own, through the
// app's realtime configuration, whose identity check asks the service whom
// the backend client has signed in (so sign the doctor in first). True once
// the chat is open.
inline bool openChatAsTheApp(const QString& clientId, int ms) {
    struct Answer {
        bool answered = false;
        bool opened = false;
    };
    auto answer = std::make_shared<Answer>();
    mirvale::ChatServiceSetup::sharedInstance().invokeThisMethodAfterLoginSuccessWithClientId(
        clientId,
        [answer] {
            answer->opened = true;
            answer->answered = true;
        },
        [answer](const QString&) { answer->answered = true; });
    return spinUntil([&] { return answer->answered; }, ms) && answer->opened;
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
    // These programs play the app's process: its bound on SQLite's memory
    // holds here too, so the caches they measure are the ones the app has.
    mirvale::SqliteMemoryBound::apply();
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
