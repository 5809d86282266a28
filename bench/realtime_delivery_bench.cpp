// Realtime delivery figures on one service folder:
//  - latency of a text message from another process to an open session
//    (median and 99th percentile over 1,000 messages);
//  - messages per second stored into one conversation, through the client and
//    straight into the store.
// A plain program: the latency run needs a second process and its own clock
// stamps, which fit Google Benchmark's loop badly. It prints; it never fails.
//
//   realtime_delivery_bench [--messages=N | MESSAGES]   (latency messages, 1,000 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchFlags.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/OperatorConversations.h"
#include "realtime/Store.h"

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
// send time in microseconds.
int runSender(QCoreApplication& app, const QString& dataDir, const QString& conversationId, int count) {
    Client client(configurationFor(dataDir));
    int sent = 0;
    ConversationPtr conversation;
    QTimer pace;
    pace.setInterval(3);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (sent == count) {
            pace.stop();
            QTimer::singleShot(200, &app, [&] { app.exit(0); });
            return;
        }
        ++sent;
        conversation->sendMessage(Message::textMessage(QString::number(nowMicros())), nullptr);
    });
    client.open("alice", false, [&](bool ok, const Error&) {
        if (!ok) return app.exit(1);
        client.fetchConversation(conversationId, [&](ConversationPtr c, const Error&) {
            if (!c) return app.exit(1);
            conversation = c;
            pace.start();
        });
    });
    return app.exec();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void latency(QCoreApplication& app, const QString& dataDir, int count) {
    QString conversationId;
    {
        Error error;
        auto store = Store::open(dataDir, &error);
        ConversationData data;
        store->createConversation("alice", QString(), {"alice", "bob"}, {}, true, &data);
        conversationId = data.conversationId;
    }
    Client bob(configurationFor(dataDir));
    std::vector<double> millis;
    millis.reserve(count);
    QObject::connect(&bob, &Client::didReceiveTypedMessage, [&](ConversationPtr, Message m) {
        millis.push_back(double(nowMicros() - m.text().toLongLong()) / 1000.0);
        if (int(millis.size()) == count) app.exit(0);
    });
    QProcess sender;
    bob.open("bob", false, [&](bool, const Error&) {
        sender.start(QCoreApplication::applicationFilePath(),
                     {"--send", dataDir, conversationId, QString::number(count)});
    });
    QTimer::singleShot(120000, &app, [&] { app.exit(1); });
    app.exec();
    sender.waitForFinished(10000);
    if (millis.empty()) {
        std::printf("delivery latency: no message arrived\n");
        return;
    }
    std::printf("delivery latency between two processes over %zu messages: median %.2f ms, "
                "p99 %.2f ms, max %.2f ms (bars: median < 2 ms, p99 < 10 ms)\n",
                millis.size(), percentile(millis, 0.5), percentile(millis, 0.99),
                *std::max_element(millis.begin(), millis.end()));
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
    const int flagged = benchflags::takeSize(argc, argv, "messages", 1000);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--send") return runSender(app, args[2], args[3], args[4].toInt());
    const int count = args.size() > 1 ? std::max(10, args[1].toInt()) : flagged;
    QTemporaryDir root;
    latency(app, root.filePath("latency"), count);
    throughputThroughClient(app, root.filePath("client"), 5000);
    throughputIntoStore(root.filePath("store"), 5000);
    return 0;
}
