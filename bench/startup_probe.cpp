// Start-up probe: time from spawning the app to its first painted frame, and
// the app's peak memory, over a few runs in two situations:
//   introduction   a service folder with nobody signed in on the device
//                  (the very first run also creates the service);
//   main           a demo service (mirvale-admin seed-demo) and a device on
//                  which its approved doctor signed in earlier, so the app
//                  opens the main state from the local store; --patients=N
//                  first grows the doctor's group by N patients (seed-scale).
// Each main-state run is paired with a launch of a bare Qt window of the same
// size (bare_window), so the ratio of the two medians compares like with like
// on a machine whose speed varies.
// Prints each run, the medians, and whether the web engine was loaded.
// Each main-state run also times the exit: the app quits at its first frame,
// while the start's requests are still queued, and must be gone within 2 s.
// Last, the signed-in app is left idle for a while: its share of a core and
// how often each of its threads wakes (its context switches), by name, with
// the sum of the threads of our own code.
//
// Then a few launches are left running to see when the app settles after its
// first frame (its GUI thread idle: see ui::FirstPaintProbe) and its resident
// memory then and 15 s after the launch, with the part of it that is the
// service file's pages mapped by the readers.
//
//   startup_probe [--patients=N] [--conversations=N] [--messages=N] [RUNS] [EXIT_RUNS] [IDLE_SECONDS] [SETTLE_RUNS]
//   (EXIT_RUNS: extra main-state launches; IDLE_SECONDS 0 skips the idle run;
//   SETTLE_RUNS 3 by default, 0 skips them; --conversations and --messages
//   give the demo doctor chats as seed-scale does)
//
// A second mode measures the exit on a large service: mirvale-admin seed-scale
// gives the demo doctor many patients, conversations and messages, and each
// launch quits a varied while after its first frame (0 to 1280 ms), so most
// quit while the start's queries run. The app's log says how many requests
// each client still had when it quit; each launch must be gone within 2 s of
// its quit. A launch still running 2 s after its quit has its threads'
// stacks saved beside the folders (with gdb, where installed), which are then
// kept. The exit is timed to the process's own end: a process it started that
// keeps its output open is noted, not waited for.
//
//   startup_probe --large-exit [LAUNCHES] [--patients=N] [--conversations=N] [--messages=N]
//   (defaults: 100 launches, 20000 patients, 10000 conversations, 50000 messages)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFlags.h"
#include "backend/Client.h"
#include "chatkit/ChatKit.h"
#include "setup/AppSettings.h"
#include "shell/AppDelegate.h"
#include "shell/VARQAPPContext.h"
#include "ui/FirstPaintProbe.h"
#include "BenchCores.h"

extern char** environ;

namespace {

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Run {
    double ms = -1;
    double exitMs = -1;  // from the first paint to the process's end; -1: killed
    double quitMs = -1;  // from the app's quit to the process's end; -1: killed or no quit
    long maxRssKb = 0;
    bool webEngine = false;
    int backendUnfinished = 0;   // requests the backend client still had at the quit
    int realtimeUnfinished = 0;  // commands the realtime clients still had
    bool stacksTaken = false;     // still running 2 s after its quit: its stacks were saved
    bool outputHeldOpen = false;  // ended, but a process it started kept its output open
};

// The number after `marker` in every line that holds it, added up.
int sumAfter(const std::string& out, const char* marker) {
    int sum = 0;
    for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
        sum += std::atoi(out.c_str() + at + std::strlen(marker));
    return sum;
}

// What a launch left behind it, for a closer look at a slow one.
struct SpawnWatch {
    // Marks the program's quit in its output; from then on it has 2 s to end.
    const char* quitMarker = nullptr;
    // Where the threads' states and stacks of a program still running 2 s
    // after its quit go.
    std::string stacksFile;
    bool stacksTaken = false;
    // The program ended, but something it started kept its output open.
    bool outputHeldOpen = false;
};

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Each thread's state and where it waits in the kernel (a process that has
// begun to exit has no user stacks left to show), then the user stacks.
void saveStacks(pid_t pid, const std::string& file) {
    {
        std::ofstream out(file);
        const std::string base = "/proc/" + std::to_string(pid) + "/task";
        if (DIR* tasks = opendir(base.c_str())) {
            while (dirent* entry = readdir(tasks)) {
                if (entry->d_name[0] == '.') continue;
                const std::string task = base + "/" + entry->d_name;
                const std::string stat = firstLine(task + "/stat");
                const auto close = stat.rfind(')');
                out << "thread " << entry->d_name << " " << firstLine(task + "/comm") << ", state "
                    << (close == std::string::npos ? std::string("?") : stat.substr(close + 2, 1)) << ", waits in "
                    << firstLine(task + "/wchan") << "\n";
                std::ifstream kernel(task + "/stack");
                for (std::string line; std::getline(kernel, line);) out << "    " << line << "\n";
            }
            closedir(tasks);
        }
    }
    const std::string gdb =
        "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' >> '" + file + "' 2>&1";
    std::system(gdb.c_str());
}

// Runs a program to its end; returns its standard output and fills `usage`.
// A program still running `deadlineMs` after it started is killed (and fails).
// `ended` is when the process itself ended, whoever else still holds its output.
bool spawn(const std::vector<std::string>& args, std::string* out, long long* started, rusage* usage,
           long long* ended = nullptr, int deadlineMs = 120000, SpawnWatch* watch = nullptr) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);  // the app's log too
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const long long begin = nowNs();
    if (started) *started = begin;
    const int rc = posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    // The process's end, told by the kernel the moment it comes.
    const int processFd = int(syscall(SYS_pidfd_open, pid, 0));
    const long long deadline = begin + (long long)deadlineMs * 1000000;
    auto remainingMs = [&] { return int(std::max(0LL, (deadline - nowNs()) / 1000000)); };
    char buffer[4096];
    bool outputOpen = true, running = true;
    long long endedAt = 0, quitSeen = 0;
    while ((outputOpen || running) && remainingMs() > 0) {
        pollfd p[2] = {{outputOpen ? pipeFds[0] : -1, POLLIN, 0}, {running ? processFd : -1, POLLIN, 0}};
        // Short turns while the quit's 2 s are counted, and without a process descriptor.
        const int turn = (watch && quitSeen) || processFd < 0 ? 50 : remainingMs();
        if (poll(p, 2, std::min(turn, remainingMs())) < 0) break;
        if (p[1].revents) {
            running = false;
            endedAt = nowNs();
        }
        siginfo_t info{};
        if (processFd < 0 && running && waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            running = false;
            endedAt = nowNs();
        }
        if (p[0].revents) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                outputOpen = false;
            else
                out->append(buffer, size_t(n));
        }
        if (!running && outputOpen) {
            // What the process wrote is in the pipe already: take it, and do
            // not wait for whoever else keeps the pipe open.
            pollfd rest{pipeFds[0], POLLIN, 0};
            while (poll(&rest, 1, 0) > 0 && (rest.revents & POLLIN)) {
                const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
                if (n <= 0) break;
                out->append(buffer, size_t(n));
            }
            if (watch && poll(&rest, 1, 0) == 0) watch->outputHeldOpen = true;
            outputOpen = false;
        }
        if (watch && watch->quitMarker && !quitSeen && out->find(watch->quitMarker) != std::string::npos)
            quitSeen = nowNs();
        if (watch && running && quitSeen && !watch->stacksTaken && !watch->stacksFile.empty() &&
            nowNs() - quitSeen > 2000000000LL) {
            watch->stacksTaken = true;
            saveStacks(pid, watch->stacksFile);
        }
    }
    close(pipeFds[0]);
    if (processFd >= 0) close(processFd);
    int status = 0;
    rusage local{};
    bool killed = false;
    while (wait4(pid, &status, WNOHANG, usage ? usage : &local) == 0) {
        if (nowNs() >= deadline && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        usleep(1000);
    }
    if (ended) *ended = endedAt ? endedAt : nowNs();
    return !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Run launchProgram(const std::vector<std::string>& args, const std::string& stacksFile = {}) {
    Run run;
    std::string out;
    long long start = 0;
    rusage usage{};
    long long ended = 0;
    SpawnWatch watch;
    watch.quitMarker = "quit-ns ";
    watch.stacksFile = stacksFile;
    const bool exited = spawn(args, &out, &start, &usage, &ended, 30000, &watch);
    run.stacksTaken = watch.stacksTaken;
    run.outputHeldOpen = watch.outputHeldOpen;
    const auto at = out.find("first-paint-ns ");
    if (at == std::string::npos) return run;
    const long long painted = std::atoll(out.c_str() + at + std::strlen("first-paint-ns "));
    run.ms = double(painted - start) / 1e6;
    if (exited) run.exitMs = double(ended - painted) / 1e6;
    const auto quit = out.find("quit-ns ");
    if (exited && quit != std::string::npos)
        run.quitMs = double(ended - std::atoll(out.c_str() + quit + std::strlen("quit-ns "))) / 1e6;
    run.backendUnfinished = sumAfter(out, "backend client: quitting with ");
    run.realtimeUnfinished = sumAfter(out, ": stopping with ");
    // The app's own high-water mark: ru_maxrss of a spawned child also counts
    // the pages of this probe it started from.
    const auto rss = out.find("peak-rss-kb ");
    run.maxRssKb = rss == std::string::npos ? usage.ru_maxrss : std::atol(out.c_str() + rss + std::strlen("peak-rss-kb "));
    run.webEngine = out.find("webengine-loaded 1") != std::string::npos;
    return run;
}

Run launchOnce(const std::string& data, const std::string& device, const std::string& stacksFile = {}) {
    return launchProgram({MIRVALE_APP_PATH, "--data", data, "--device", device}, stacksFile);
}

Run launchBareWindow() { return launchProgram({MIRVALE_BARE_WINDOW_PATH}); }

double medianMs(const std::vector<Run>& runs) {
    std::vector<double> times;
    for (const Run& r : runs)
        if (r.ms >= 0) times.push_back(r.ms);
    if (times.empty()) return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Signs the demo's approved doctor in on `device` and stores the record, as
// the app does after a sign-in.
bool signInDemoDoctor(const std::string& data, const std::string& device) {
    mirvale::AppSettings::setCurrent(
        mirvale::AppSettings::forFolders(QString::fromStdString(data), QString::fromStdString(device)));
    // The service and the clients opened as the app's start opens them.
    mirvale::AppDelegate::setUpServices();
    if (!backend::Client::defaultClient()) return false;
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
    chatkit::ChatKit::destroySharedInstance();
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

void reportExits(const std::vector<Run>& runs) {
    std::vector<double> times;
    size_t failed = 0, slow = 0;
    for (const Run& r : runs) {
        if (r.exitMs < 0) {
            ++failed;
            continue;
        }
        times.push_back(r.exitMs);
        if (r.exitMs > 2000) ++slow;
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        std::printf("exit: no launch exited on its own (%zu)\n", failed);
        return;
    }
    std::printf("exit after the first frame, start requests queued: %zu launches, median %.1f ms, max %.1f ms; "
                "%zu over 2 s, %zu hung or failed (bar: all within 2 s)\n",
                runs.size(), times[times.size() / 2], times.back(), slow, failed);
}

// CPU ticks (user + system) of a process so far, and each of its threads'
// context switches (voluntary and not) and time on a core, by thread id.
struct ThreadUsage {
    std::string name;
    long long switches = 0;
    long long cpuNs = 0;  // time on a core, from the scheduler (finer than ticks)
};

struct Usage {
    long long ticks = 0;
    std::map<long, ThreadUsage> threads;
};

Usage usageOf(pid_t pid) {
    Usage u;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
    const auto close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i == 12 || i == 13) u.ticks += std::atoll(field.c_str());
    }
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const std::string task = base + "/task/" + entry->d_name;
            ThreadUsage thread;
            std::ifstream comm(task + "/comm");
            std::getline(comm, thread.name);
            std::ifstream schedstat(task + "/schedstat");
            schedstat >> thread.cpuNs;
            std::ifstream status(task + "/status");
            while (std::getline(status, line)) {
                for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"})
                    if (line.rfind(key, 0) == 0) thread.switches += std::atoll(line.c_str() + std::strlen(key));
            }
            u.threads[std::atol(entry->d_name)] = thread;
        }
        closedir(tasks);
    }
    return u;
}

// Each thread's wake-ups a second between two looks, by thread name (a
// thread that came in between counts from zero); the GUI thread and the
// threads this program names are ours, the others Qt's or the system's.
void reportWakeUps(pid_t pid, const Usage& before, const Usage& after, double elapsed) {
    static const std::set<std::string> ourNames = {"backend-worker", "realtime-client"};
    std::map<std::string, std::pair<double, int>> byName;  // rate, threads
    double ours = 0, all = 0;
    for (const auto& [tid, thread] : after.threads) {
        const auto earlier = before.threads.find(tid);
        const long long switches =
            thread.switches - (earlier == before.threads.end() ? 0 : earlier->second.switches);
        const double rate = double(switches) / elapsed;
        const bool main = tid == long(pid);
        const std::string name = main ? "GUI thread" : thread.name;
        byName[name].first += rate;
        byName[name].second += 1;
        all += rate;
        if (main || ourNames.count(thread.name)) ours += rate;
    }
    std::printf("  wake-ups a second by thread: ");
    const char* separator = "";
    for (const auto& [name, rate] : byName) {
        std::printf("%s%s%s %.2f", separator, name.c_str(),
                    rate.second > 1 ? (" (x" + std::to_string(rate.second) + ")").c_str() : "", rate.first);
        separator = ", ";
    }
    std::printf("\n  from our code (the GUI thread, backend-worker, realtime-client): %.2f a second; "
                "all threads: %.2f (bar: < 2 from our code)\n",
                ours, all);
}

void reportIdle(const std::string& data, const std::string& device, int seconds) {
    // This run stays open: no first-paint exit.
    const std::string probe = getenv("MIRVALE_PROBE_FIRST_PAINT");
    unsetenv("MIRVALE_PROBE_FIRST_PAINT");
    std::string app = MIRVALE_APP_PATH, dataArg = data, deviceArg = device;
    std::string flagData = "--data", flagDevice = "--device";
    char* argv[] = {app.data(), flagData.data(), dataArg.data(), flagDevice.data(), deviceArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    setenv("MIRVALE_PROBE_FIRST_PAINT", probe.c_str(), 1);
    if (rc != 0) {
        std::printf("idle: the app did not start\n");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));  // signed in, chat opened, settled
    const Usage before = usageOf(pid);
    const long long start = nowNs();
    // Looked at every 10 ms: a thread that ends within the window counts what
    // it did up to its last look (only one that lives less than a look can
    // go unseen), which a look at the end alone would drop.
    Usage after = before;
    std::set<long> ended;
    while (nowNs() - start < (long long)seconds * 1000000000LL) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Usage now = usageOf(pid);
        for (const auto& [tid, thread] : after.threads)
            if (!now.threads.count(tid)) ended.insert(tid);
        for (const auto& [tid, thread] : now.threads) after.threads[tid] = thread;
        after.ticks = now.ticks;
    }
    const double elapsed = double(nowNs() - start) / 1e9;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Nanoseconds on a core of every thread seen in the window (one born in it
    // from zero, one that ended up to its last look) where the scheduler
    // keeps them; the ticks (10 ms each) otherwise.
    long long cpuNs = 0;
    for (const auto& [tid, thread] : after.threads) {
        const auto earlier = before.threads.find(tid);
        cpuNs += thread.cpuNs - (earlier == before.threads.end() ? 0 : earlier->second.cpuNs);
    }
    const double cpu = cpuNs > 0 ? double(cpuNs) / 1e9
                                 : double(after.ticks - before.ticks) / double(sysconf(_SC_CLK_TCK));
    std::printf("idle signed-in app over %.1f s: %.3f%% of a core (bar: < 0.1%%); %zu threads ended "
                "meanwhile, counted up to their last look\n",
                elapsed, 100.0 * cpu / elapsed, ended.size());
    reportWakeUps(pid, before, after, elapsed);
}


// A launch left running: when its GUI thread settled after the first frame,
// and its resident memory then and 15 s after the launch.
struct SettleRun {
    double settleMs = -1;  // from the first frame to the settling; -1: not within a minute
    long settledRssKb = 0;
    long rssAt15sKb = 0;
    // Of those at 15 s, the service file's pages that the readers map: clean,
    // shared with the system's file cache, counted in the resident figure.
    long mappedServiceAt15sKb = 0;
};

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

long mappedServiceFileKb(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    const std::string file = "/service.db";
    long kb = 0;
    bool inFile = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's header line starts with its address range; its fields follow.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') > line.find('-')) {
            inFile = line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
        } else if (inFile && line.rfind("Rss:", 0) == 0) {
            kb += std::atol(line.c_str() + 4);
        }
    }
    return kb;
}

long long numberAfter(const std::string& out, const char* marker) {
    const auto at = out.find(marker);
    return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + std::strlen(marker));
}

SettleRun launchToSettle(const std::string& data, const std::string& device) {
    SettleRun run;
    const std::string probe = getenv("MIRVALE_PROBE_FIRST_PAINT");
    unsetenv("MIRVALE_PROBE_FIRST_PAINT");
    setenv("MIRVALE_PROBE_SETTLE", "1", 1);
    std::string app = MIRVALE_APP_PATH, dataArg = data, deviceArg = device;
    std::string flagData = "--data", flagDevice = "--device";
    char* argv[] = {app.data(), flagData.data(), dataArg.data(), flagDevice.data(), deviceArg.data(), nullptr};
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const long long start = nowNs();
    const int rc = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    unsetenv("MIRVALE_PROBE_SETTLE");
    setenv("MIRVALE_PROBE_FIRST_PAINT", probe.c_str(), 1);
    if (rc != 0) {
        close(pipeFds[0]);
        return run;
    }
    std::string out;
    char buffer[4096];
    bool open = true;
    const long long at15s = start + 15000000000LL, deadline = start + 60000000000LL;
    while (nowNs() < deadline) {
        const bool settled = out.find("settled-rss-kb ") != std::string::npos;
        if (!run.rssAt15sKb && nowNs() >= at15s) {
            run.rssAt15sKb = residentKb(pid);
            run.mappedServiceAt15sKb = mappedServiceFileKb(pid);
        }
        if (settled && run.rssAt15sKb) break;
        pollfd p{open ? pipeFds[0] : -1, POLLIN, 0};
        poll(&p, 1, 20);
        if (p.revents) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                open = false;
            else
                out.append(buffer, size_t(n));
        }
    }
    close(pipeFds[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const long long painted = numberAfter(out, "first-paint-ns "), settled = numberAfter(out, "settled-ns ");
    if (painted > 0 && settled > 0) {
        run.settleMs = double(std::max(0LL, settled - painted)) / 1e6;
        run.settledRssKb = long(numberAfter(out, "settled-rss-kb "));
    }
    return run;
}

void reportSettling(const std::string& data, const std::string& device, int launches) {
    std::vector<double> times;
    long worstSettledKb = 0, worst15sKb = 0;
    for (int i = 0; i < launches; ++i) {
        const SettleRun run = launchToSettle(data, device);
        std::printf("settle run %d: settled %.1f ms after the first frame%s, resident %.1f MB then, %.1f MB 15 s "
                    "after the launch (of which %.1f MB the service file's mapped pages)\n",
                    i + 1, run.settleMs, run.settleMs < 0 ? " (not within a minute)" : "",
                    run.settledRssKb / 1024.0, run.rssAt15sKb / 1024.0, run.mappedServiceAt15sKb / 1024.0);
        if (run.settleMs >= 0) times.push_back(run.settleMs);
        worstSettledKb = std::max(worstSettledKb, run.settledRssKb);
        worst15sKb = std::max(worst15sKb, run.rssAt15sKb);
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        std::printf("settling: no launch settled within a minute\n");
        return;
    }
    std::printf("settling after the first frame (GUI thread on a core at most %.0f ms between %d ms ticks for "
                "%d ms): median %.1f ms, slowest %.1f ms over %zu launches; resident at most %.1f MB when "
                "settled, %.1f MB 15 s after the launch\n",
                ui::FirstPaintProbe::kBusySliceNs / 1e6, ui::FirstPaintProbe::kSettleTickMs,
                ui::FirstPaintProbe::kQuietWindowMs, times[times.size() / 2], times.back(), times.size(),
                worstSettledKb / 1024.0, worst15sKb / 1024.0);
}
}  // namespace

// Launches that quit while the start's queries run on a large service.
int largeExit(int argc, char** argv) {
    const int patients = benchflags::takeSize(argc, argv, "patients", 20000);
    const int conversations = benchflags::takeSize(argc, argv, "conversations", 10000);
    const int messages = benchflags::takeSize(argc, argv, "messages", 50000);
    const int launches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    setenv("MIRVALE_PROBE_FIRST_PAINT", "1", 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    char folderTemplate[] = "/tmp/mirvale-large-exit-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) return 1;
    const std::string root = folder;
    const std::string data = root + "/service", device = root + "/device";
    std::string out;
    const long long seeding = nowNs();
    if (!spawn({MIRVALE_ADMIN_PATH, "--data", data, "init"}, &out, nullptr, nullptr) ||
        !spawn({MIRVALE_ADMIN_PATH, "--data", data, "seed-demo"}, &out, nullptr, nullptr) ||
        !spawn({MIRVALE_ADMIN_PATH, "--data", data, "seed-scale", "13800000001", "--patients",
                std::to_string(patients), "--conversations", std::to_string(conversations), "--messages",
                std::to_string(messages)},
               &out, nullptr, nullptr, nullptr, 600000)) {
        std::fprintf(stderr, "mirvale-admin could not seed the large service:\n%s\n", out.c_str());
        return 1;
    }
    std::printf("large service: %d patients, %d conversations, %d messages, seeded in %.1f s\n", patients,
                conversations, messages, double(nowNs() - seeding) / 1e9);
    if (!signInDemoDoctor(data, device)) {
        std::fprintf(stderr, "the demo doctor could not sign in\n");
        return 1;
    }
    // Delays after the first frame: the first ones quit as the start's
    // requests are queued, the later ones while the chat's list and the
    // profiles load.
    const int delays[] = {0, 5, 10, 20, 40, 80, 160, 320, 640, 1280};
    std::vector<Run> all;
    for (int i = 0; i < launches; ++i) {
        const int delay = delays[i % std::size(delays)];
        setenv("MIRVALE_PROBE_QUIT_AFTER_MS", std::to_string(delay).c_str(), 1);
        const std::string stacks = root + "/stacks-launch-" + std::to_string(i + 1) + ".txt";
        all.push_back(launchOnce(data, device, stacks));
        const Run& r = all.back();
        std::printf("launch %3d: quit %4d ms after the first frame; unfinished at the quit: backend %d, realtime %d; "
                    "exit %.1f ms%s%s%s\n",
                    i + 1, delay, r.backendUnfinished, r.realtimeUnfinished, r.quitMs,
                    r.quitMs < 0 ? " (hung, killed, or failed)" : "",
                    r.stacksTaken ? (" (its stacks 2 s after the quit: " + stacks + ")").c_str() : "",
                    r.outputHeldOpen ? " (a process it started kept its output open)" : "");
    }
    unsetenv("MIRVALE_PROBE_QUIT_AFTER_MS");
    std::vector<double> times;
    int withinBar = 0, midQuery = 0;
    for (const Run& r : all) {
        if (r.backendUnfinished + r.realtimeUnfinished > 0) ++midQuery;
        if (r.quitMs < 0) continue;
        times.push_back(r.quitMs);
        if (r.quitMs <= 2000) ++withinBar;
    }
    std::sort(times.begin(), times.end());
    std::printf("large-service exit: %d of %d launches exited within 2 s of their quit (bar: all); "
                "%d quit with a request unfinished; exit median %.1f ms, slowest %.1f ms\n",
                withinBar, launches, midQuery, times.empty() ? -1.0 : times[times.size() / 2],
                times.empty() ? -1.0 : times.back());
    const bool stacksTaken = std::any_of(all.begin(), all.end(), [](const Run& r) { return r.stacksTaken; });
    if (getenv("MIRVALE_PROBE_KEEP") || stacksTaken) {
        std::printf("folders kept in %s\n", root.c_str());
        return 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--large-exit") == 0) return largeExit(argc, argv);
    const int addedPatients = benchflags::takeSize(argc, argv, "patients", 0);
    const int conversations = benchflags::takeSize(argc, argv, "conversations", 0);
    const int messages = benchflags::takeSize(argc, argv, "messages", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int exitRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    const int idleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    const int settleRuns = argc > 4 ? std::max(0, std::atoi(argv[4])) : 3;
    std::printf("running on %d cores (CPU affinity)\n", benchcores::allowed());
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
        if (addedPatients > 0 || conversations > 0) {
            out.clear();
            std::vector<std::string> scale{MIRVALE_ADMIN_PATH, "--data", data, "seed-scale", "13800000001",
                                           "--patients", std::to_string(addedPatients)};
            if (conversations > 0)
                scale.insert(scale.end(), {"--conversations", std::to_string(conversations), "--messages",
                                           std::to_string(messages)});
            if (!spawn(scale, &out, nullptr, nullptr, nullptr, 600000)) {
                std::fprintf(stderr, "mirvale-admin could not grow the demo doctor's group\n");
                return 1;
            }
            std::printf("%s", out.c_str());
        }
        if (!signInDemoDoctor(data, device)) {
            std::fprintf(stderr, "the demo doctor could not sign in\n");
            return 1;
        }
        std::vector<Run> all, bare;
        for (int i = 0; i < runs; ++i) {
            bare.push_back(launchBareWindow());
            all.push_back(launchOnce(data, device));
            std::printf("main run %d: %.1f ms (bare Qt window %.1f ms)\n", i + 1, all.back().ms, bare.back().ms);
        }
        report("main state", all);
        const double mainMedian = medianMs(all), bareMedian = medianMs(bare);
        if (mainMedian > 0 && bareMedian > 0)
            std::printf("bare Qt window: first paint median %.1f ms; main state / bare window = %.2f (bar: < 2.5)\n",
                        bareMedian, mainMedian / bareMedian);
        for (int i = 0; i < exitRuns; ++i) all.push_back(launchOnce(data, device));
        reportExits(all);
        if (idleSeconds > 0) reportIdle(data, device, idleSeconds);
        if (settleRuns > 0) reportSettling(data, device, settleRuns);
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
