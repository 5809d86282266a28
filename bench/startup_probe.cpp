// Start-up probe: time from spawning the app to its first painted frame, and
// the app's peak memory, over a few runs in two situations:
//   introduction   a service folder with nobody signed in on the device
//                  (the very first run also creates the service);
//   main           a demo service (mirvale-admin seed-demo) and a device on
//                  which its approved doctor signed in earlier, so the app
//                  opens the main state from the local store.
// Prints each run, the medians, and whether the web engine was loaded.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/Client.h"
#include "setup/AppSettings.h"
#include "shell/VARQAPPContext.h"
#include "records/RecordAccessRules.h"

extern char** environ;

namespace {

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Run {
    double ms = -1;
    long maxRssKb = 0;
    bool webEngine = false;
};

// Runs a program to its end; returns its standard output and fills `usage`.
bool spawn(const std::vector<std::string>& args, std::string* out, long long* started, rusage* usage) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (started) *started = nowNs();
    const int rc = posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage local{};
    wait4(pid, &status, 0, usage ? usage : &local);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Run launchOnce(const std::string& data, const std::string& device) {
    Run run;
    std::string out;
    long long start = 0;
    rusage usage{};
    spawn({MIRVALE_APP_PATH, "--data", data, "--device", device}, &out, &start, &usage);
    const auto at = out.find("first-paint-ns ");
    if (at == std::string::npos) return run;
    const long long painted = std::atoll(out.c_str() + at + std::strlen("first-paint-ns "));
    run.ms = double(painted - start) / 1e6;
    // The app's own high-water mark: ru_maxrss of a spawned child also counts
    // the pages of this probe it started from.
    const auto rss = out.find("peak-rss-kb ");
    run.maxRssKb = rss == std::string::npos ? usage.ru_maxrss : std::atol(out.c_str() + rss + std::strlen("peak-rss-kb "));
    run.webEngine = out.find("webengine-loaded 1") != std::string::npos;
    return run;
}

// Signs the demo's approved doctor in on `device` and stores the record, as
// the app does after a sign-in.
bool signInDemoDoctor(const std::string& data, const std::string& device) {
    mirvale::AppSettings settings;
    settings.dataDir = QString::fromStdString(data);
    settings.deviceDir = QString::fromStdString(device);
    settings.applicationId = QString::fromUtf8(mirvale::kDefaultApplicationId);
    settings.clientKey = QString::fromUtf8(mirvale::kDefaultClientKey);
    mirvale::AppSettings::setCurrent(settings);
    mirvale::RecordAccessRules::install();
    if (backend::Client::setApplicationId(settings.applicationId, settings.clientKey, settings.dataDir,
                                          settings.deviceDir))
        return false;
    bool signedIn = false, stored = false, done = false;
    backend::Client::defaultClient()->logInWithUsername(
        "13800000001", "demo1234", [&](const backend::ObjectPtr& user, const backend::Error&) {
            signedIn = bool(user);
            if (!signedIn) {
                done = true;
                return;
            }
            auto& context = mirvale::VARQAPPContext::sharedAppContext();
            context.currentUser();
            context.syncUserInformationFromNetwork([&](bool ok) {
                stored = ok;
                done = true;
            });
        });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    backend::Client::defaultClient()->waitForIdle();
    backend::Client::setDefaultClient(nullptr);
    return signedIn && stored;
}

void report(const char* name, std::vector<Run> runs) {
    std::vector<double> times;
    long peak = 0;
    bool webEngine = false;
    for (const Run& r : runs) {
        if (r.ms < 0) continue;
        times.push_back(r.ms);
        peak = std::max(peak, r.maxRssKb);
        webEngine = webEngine || r.webEngine;
    }
    if (times.empty()) {
        std::printf("%s: no run reported a first paint\n", name);
        return;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: first paint median %.1f ms over %zu runs (min %.1f, max %.1f); peak memory %.1f MB; web engine %s\n",
                name, times[times.size() / 2], times.size(), times.front(), times.back(), peak / 1024.0,
                webEngine ? "LOADED" : "not loaded");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("MIRVALE_PROBE_FIRST_PAINT", "1", 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    char folderTemplate[] = "/tmp/mirvale-startup-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) return 1;
    const std::string root = folder;

    // Introduction: the first run creates the service on its own.
    {
        const std::string data = root + "/fresh/service", device = root + "/fresh/device";
        const Run first = launchOnce(data, device);
        std::printf("introduction, first start (creates the service): %.1f ms, peak %.1f MB\n", first.ms,
                    first.maxRssKb / 1024.0);
        std::vector<Run> all;
        for (int i = 0; i < runs; ++i) {
            all.push_back(launchOnce(data, device));
            std::printf("introduction run %d: %.1f ms\n", i + 1, all.back().ms);
        }
        report("introduction", all);
    }

    // Main state of an approved doctor signed in earlier.
    {
        const std::string data = root + "/demo/service", device = root + "/demo/device";
        std::string out;
        if (!spawn({MIRVALE_ADMIN_PATH, "--data", data, "init"}, &out, nullptr, nullptr) ||
            !spawn({MIRVALE_ADMIN_PATH, "--data", data, "seed-demo"}, &out, nullptr, nullptr)) {
            std::fprintf(stderr, "mirvale-admin could not seed the demo service\n");
            return 1;
        }
        if (!signInDemoDoctor(data, device)) {
            std::fprintf(stderr, "the demo doctor could not sign in\n");
            return 1;
        }
        std::vector<Run> all;
        for (int i = 0; i < runs; ++i) {
            all.push_back(launchOnce(data, device));
            std::printf("main run %d: %.1f ms\n", i + 1, all.back().ms);
        }
        report("main state", all);
    }

    // MIRVALE_PROBE_KEEP leaves the folders for a closer look (a profiler).
    if (getenv("MIRVALE_PROBE_KEEP")) {
        std::printf("folders kept in %s\n", root.c_str());
        return 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
