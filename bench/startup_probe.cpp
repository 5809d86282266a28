// Start-up probe: time from spawning the app to the first painted frame of its
// window, over a few runs on a fresh data folder. Prints each run and the median.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One launch; returns milliseconds to first paint, or a negative number on failure.
double launchOnce(const std::string& app, const std::string& folder) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    const std::string data = folder + "/service", device = folder + "/device";
    std::vector<std::string> args = {app, "--data", data, "--device", device};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const long long start = nowNs();
    const int rc = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    const auto at = out.find("first-paint-ns ");
    if (at == std::string::npos) return -1;
    const long long painted = std::atoll(out.c_str() + at + std::strlen("first-paint-ns "));
    return double(painted - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("MIRVALE_PROBE_FIRST_PAINT", "1", 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char folderTemplate[] = "/tmp/mirvale-startup-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) return 1;

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = launchOnce(MIRVALE_APP_PATH, folder);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the app did not report a first paint\n", i + 1);
            continue;
        }
        std::printf("run %d: %.1f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    std::printf("startup to first paint: median %.1f ms over %zu runs (min %.1f, max %.1f)\n",
                times[times.size() / 2], times.size(), times.front(), times.back());
    return 0;
}
