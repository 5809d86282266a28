// Realtime delivery figures on one service folder:
//  - latency of a text message from another process to an open session
//    whose reader has 10, 1,000 and MESSAGES messages unread in the
//    conversation (median and 99th percentile over 1,000 messages each);
//  - messages per second stored into one conversation, through the client and
//    straight into the store.
// A plain program: the latency run needs a second process and its own clock
// stamps, which fit Google Benchmark's loop badly. It prints; it never fails.
//
//   realtime_delivery_bench [--messages=N | MESSAGES]   (the largest backlog, 10,000 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BenchFlags.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/OperatorConversations.h"
#include "realtime/Store.h"
#include "setup/SqliteMemoryBound.h"

using namespace realtime;

namespace {

qint64 nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ClientConfiguration configurationFor(const QString& dataDir) {
    ClientConfiguration c;
    c.dataDir = dataDir;
    c.identityCheck = ClientConfiguration::acceptAnyClientId();
    return c;
}

// The sending process: one message every few milliseconds, each carrying its
// send time in microseconds, in turn into each of the given conversations.
int runSender(QCoreApplication& app, const QString& dataDir, const QString& idsFile, int count) {
    QFile file(idsFile);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QStringList ids = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    if (ids.isEmpty()) return 1;
    Client client(configurationFor(dataDir));
    int sent = 0;
    QList<ConversationPtr> conversations;
    QTimer pace;
    pace.setInterval(3);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (sent == count) {
            pace.stop();
            QTimer::singleShot(200, &app, [&] { app.exit(0); });
            return;
        }
        const ConversationPtr& conversation = conversations[sent % conversations.size()];
        ++sent;
        conversation->sendMessage(Message::textMessage(QString::number(nowMicros())), nullptr);
    });
    std::function<void()> fetchNext = [&] {
        if (conversations.size() == ids.size()) return pace.start();
        client.fetchConversation(ids[conversations.size()], [&](ConversationPtr c, const Error&) {
            if (!c) return app.exit(1);
            conversations.append(c);
            fetchNext();
        });
    };
    client.open("alice", false, [&](bool ok, const Error&) {
        if (!ok) return app.exit(1);
        fetchNext();
    });
    return app.exec();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Timed messages per backlog, and the text of a message of the backlog.
constexpr int kTimedMessages = 1000;
const char kBacklogText[] = "backlog";

// The reader's session, open through every backlog: it counts what arrives
// of the backlogs and times what arrives of the timed messages.
struct Reader {
    explicit Reader(const QString& dataDir) : client(configurationFor(dataDir)) {
        QObject::connect(&client, &Client::didReceiveTypedMessage, [this](ConversationPtr, Message m) {
            if (m.text() == QLatin1String(kBacklogText)) {
                ++backlogArrived;
            } else {
                millis.push_back(double(nowMicros() - m.text().toLongLong()) / 1000.0);
            }
            check();
        });
    }
    // Ends the wait once what it waits for holds.
    void check() {
        if (waitingFor && waitingFor()) loop.exit(0);
    }
    // Turns events until `done` holds; false after `seconds` without it. A
    // loop of its own: the application's would stop the client as it ends.
    bool waitUntil(std::function<bool()> done, int seconds) {
        if (done()) return true;
        waitingFor = std::move(done);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [this] { loop.exit(1); });
        timeout.start(seconds * 1000);
        const bool ok = loop.exec() == 0;
        waitingFor = nullptr;
        return ok;
    }
    Client client;
    QEventLoop loop;
    int backlogArrived = 0;
    std::vector<double> millis;
    std::function<bool()> waitingFor;
};

// Delivery latency while the reader has `backlog` messages unread in the
// conversation each timed message goes to, on a service folder of its own.
// The timed messages go round enough conversations that each one's backlog
// grows by a tenth (or ten messages) at most while it is measured.
void latencyAt(const QString& dataDir, int backlog) {
    const int growth = std::max(10, backlog / 10);
    const int count = (kTimedMessages + growth - 1) / growth;
    QStringList ids;
    {
        Error error;
        auto store = Store::open(dataDir, &error);
        if (!store) {
            std::printf("cannot open the service: %s\n", qPrintable(error.localizedDescription));
            return;
        }
        for (int c = 0; c < count; ++c) {
            ConversationData data;
            store->createConversation("alice", QStringLiteral("backlog %1").arg(backlog), {"alice", "bob"}, {},
                                      false, &data);
            ids << data.conversationId;
            for (int i = 0; i < backlog; ++i) {
                Message m = Message::textMessage(QString::fromLatin1(kBacklogText));
                store->sendMessage(data.conversationId, "alice", 0, &m);
            }
        }
    }
    // The reader's session takes the backlog as it opens, then the timed messages.
    Reader bob(dataDir);
    std::optional<bool> opened;
    bob.client.open("bob", false, [&](bool ok, const Error&) {
        opened = ok;
        bob.check();
    });
    if (!bob.waitUntil([&] { return opened.has_value(); }, 60) || !*opened) {
        std::printf("delivery latency at %d unread: the reader's session did not open\n", backlog);
        return;
    }
    if (!bob.waitUntil([&] { return bob.backlogArrived >= count * backlog; }, 600)) {
        std::printf("delivery latency at %d unread: the backlog did not arrive\n", backlog);
        return;
    }
    const QString idsFile = dataDir + "-conversations.txt";
    QFile file(idsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(ids.join('\n').toUtf8());
    file.close();
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(),
                 {"--send", dataDir, idsFile, QString::number(kTimedMessages)});
    bob.waitUntil([&] { return int(bob.millis.size()) >= kTimedMessages; }, 300);
    sender.waitForFinished(10000);
    const std::vector<double>& millis = bob.millis;
    if (millis.empty()) {
        std::printf("delivery latency at %d unread: no message arrived\n", backlog);
        return;
    }
    std::printf("delivery latency between two processes at %d unread (up to %d while measured, "
                "%d conversation(s)) over %zu messages: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                backlog, backlog + (kTimedMessages + count - 1) / count, count, millis.size(),
                percentile(millis, 0.5), percentile(millis, 0.99),
                *std::max_element(millis.begin(), millis.end()));
    std::fflush(stdout);
}

// Latency at 10, 1,000 and `largest` unread, one backlog after the other.
void latency(const QString& root, int largest) {
    std::vector<int> backlogs;
    for (int b : {10, 1000, largest})
        if (b <= largest && std::find(backlogs.begin(), backlogs.end(), b) == backlogs.end()) backlogs.push_back(b);
    for (int backlog : backlogs) latencyAt(QStringLiteral("%1/latency-%2").arg(root).arg(backlog), backlog);
    std::printf("(bars at 10,000 unread: median < 2 ms, p99 < 10 ms)\n");
}

void throughputThroughClient(QCoreApplication& app, const QString& dataDir, int count) {
    Client alice(configurationFor(dataDir));
    ConversationPtr conversation;
    int done = 0;
    int failed = 0;
    QElapsedTimer timer;
    alice.open("alice", false, [&](bool, const Error&) {
        alice.createConversation("throughput", {"bob"}, {}, {}, [&](ConversationPtr c, const Error&) {
            conversation = c;
            timer.start();
            for (int i = 0; i < count; ++i) {
                conversation->sendMessage(Message::textMessage(QStringLiteral("message %1").arg(i)),
                                          [&](bool ok, const Error&, const Message&) {
                                              failed += ok ? 0 : 1;
                                              if (++done == count) app.exit(0);
                                          });
            }
        });
    });
    app.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("stored through the client into one conversation: %d messages in %.3f s = %.0f msg/s "
                "(%d failed; target >= 1000 msg/s)\n",
                count, seconds, count / seconds, failed);
}

void throughputIntoStore(const QString& dataDir, int count) {
    Error error;
    auto store = Store::open(dataDir, &error);
    ConversationData data;
    store->createConversation("alice", "raw", {"bob"}, {}, false, &data);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        Message m = Message::textMessage(QStringLiteral("message %1").arg(i));
        store->sendMessage(data.conversationId, "alice", 0, &m);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("stored straight into the engine's store: %d messages in %.3f s = %.0f msg/s\n", count,
                seconds, count / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    // Both its sides play the app's process (the sender in a process of its
    // own): the app's bound on SQLite's memory holds here too.
    mirvale::SqliteMemoryBound::apply();
    const int flagged = benchflags::takeSize(argc, argv, "messages", 10000);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--send") return runSender(app, args[2], args[3], args[4].toInt());
    const int largest = args.size() > 1 ? std::max(10, args[1].toInt()) : flagged;
    QTemporaryDir root;
    latency(root.path(), largest);
    throughputThroughClient(app, root.filePath("client"), 5000);
    throughputIntoStore(root.filePath("store"), 5000);
    return 0;
}
