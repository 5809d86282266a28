// Push delivery latency: a push queued for an installation by another
// connection to the service folder (the operator tool's way) until the app's
// remote notification handler has it on the GUI thread, over a number of
// pushes queued one at a time; median, 99th percentile and maximum. The poll
// behind the service folder's watch is set an hour apart, so every push
// comes by the watch. A plain program: the queuing side runs on a thread of
// its own with its own connection. It prints; it never fails.
//
//   push_delivery_bench [--pushes=N]   (200 by default)
#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchFlags.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "chatkit/ChatKit.h"
#include "setup/AppSettings.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/SqliteMemoryBound.h"
#include "shell/AppDelegate.h"

namespace pushdeliverybench {

qint64 nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Turns the event loop, sleeping between events as the app does, until done() holds.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    QTimer tick;  // only so the deadline is looked at
    tick.start(100);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int run(int pushes) {
    QTemporaryDir root;
    const QString dataDir = root.filePath("service"), deviceDir = root.filePath("device");
    // The app's clients go before their folders do.
    struct Closing {
        ~Closing() {
            chatkit::ChatKit::destroySharedInstance();
            backend::Client::setDefaultClient(nullptr);
        }
    } closing;
    // The app's start on a fresh machine: it makes the service folder, then opens it.
    mirvale::AppSettings::setCurrent(mirvale::AppSettings::forFolders(dataDir, deviceDir));
    mirvale::AppDelegate::setUpServices();
    backend::Client* client = backend::Client::defaultClient();
    if (!client) {
        std::printf("push delivery: no client\n");
        return 1;
    }
    client->setPushPollInterval(3600 * 1000);
    QByteArray token;
    client->registerForRemoteNotifications([&](const QByteArray& t) { token = t; });
    waitFor([&] { return !token.isEmpty(); });
    const backend::ObjectPtr installation = client->currentInstallation();
    backend::Client::setDeviceTokenFromData(installation, token);
    bool saved = false;
    client->saveObject(installation, [&](bool ok, const backend::Error&) { saved = ok; });
    if (!waitFor([&] { return saved; })) {
        std::printf("push delivery: the installation was not saved\n");
        return 1;
    }

    std::vector<double> latencies;
    qint64 received = 0;
    client->setRemoteNotificationHandler([&](const QVariantMap& payload) {
        latencies.push_back(double(nowMicros() - payload.value("sent").toLongLong()) / 1000.0);
        ++received;
    });
    // The other side: its own connection, on its own thread.
    std::atomic<int> asked{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        backend::Error openError;
        auto engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &openError);
        int sent = 0;
        while (!done) {
            if (asked.load() > sent && engine) {
                ++sent;
                if (engine->enqueuePush(installation->objectId(), {{"sent", nowMicros()}}))
                    std::printf("push delivery: a push could not be queued\n");
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    for (int i = 0; i < pushes; ++i) {
        asked = i + 1;
        if (!waitFor([&] { return received == i + 1; }, 60000)) break;
    }
    done = true;
    sender.join();
    if (latencies.empty()) {
        std::printf("push delivery: no push arrived\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) { return latencies[std::min(latencies.size() - 1, size_t(share * double(latencies.size())))]; };
    std::printf("push delivery from another connection over %zu pushes: median %.2f ms, p99 %.2f ms, max %.2f ms "
                "(%d ms of it the wait that joins a burst of commits into one look)\n",
                latencies.size(), at(0.5), at(0.99), latencies.back(), backend::Client::kPushWakeDelayMs);
    return 0;
}

}  // namespace pushdeliverybench

int main(int argc, char** argv) {
    // It plays the app's process: the app's bound on SQLite's memory holds here too.
    mirvale::SqliteMemoryBound::apply();
    const int pushes = benchflags::takeSize(argc, argv, "pushes", 200);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return pushdeliverybench::run(pushes);
}
