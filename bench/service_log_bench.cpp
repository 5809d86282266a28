// The service database's write-ahead log under a sender writing flat out:
// another process stores text messages into one conversation as fast as the
// store takes them, while open sessions of this process read every delivery
// and a records reader queries the same database without pause. The log is
// sampled every few milliseconds; the program prints its largest and final
// size beside the database's, and what was sent and delivered. It prints; it
// never fails.
//
//   service_log_bench [--seconds=N] [--readers=N] [--chars=N] [--unbounded]
//     --seconds    how long the sender writes (30 by default)
//     --readers    open sessions reading the deliveries (2 by default)
//     --chars      characters of each message's text (200 by default)
//     --unbounded  the sender commits on a connection of its own with SQLite's
//                  own checkpoint alone, as the service did before its log
//                  was bounded: the figure to compare with
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "BenchFlags.h"
#include "backend/ServiceEngine.h"
#include "backend/StoredQuery.h"
#include "realtime/Client.h"
#include "realtime/Store.h"

using namespace realtime;

namespace {

ClientConfiguration configurationFor(const QString& dataDir) {
    ClientConfiguration c;
    c.dataDir = dataDir;
    c.identityCheck = ClientConfiguration::acceptAnyClientId();
    return c;
}

// The sending process: stores messages back to back until its time is up,
// then prints how many it stored.
int runSender(const QString& dataDir, const QString& conversationId, int seconds, int chars, bool unbounded) {
    Error error;
    std::unique_ptr<SQLite::Database> own;
    std::unique_ptr<Store> store;
    if (unbounded) {
        own = std::make_unique<SQLite::Database>(Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
        own->setBusyTimeout(5000);
        own->exec("PRAGMA journal_mode=WAL");
        own->exec("PRAGMA synchronous=NORMAL");
        store = Store::within(*own, dataDir, &error);
    } else {
        store = Store::open(dataDir, &error);
    }
    if (!store) return 1;
    const QString text(chars, QChar(u'字'));
    QElapsedTimer timer;
    timer.start();
    long sent = 0, failed = 0;
    while (timer.elapsed() < qint64(seconds) * 1000) {
        Message m = Message::textMessage(text);
        if (own) own->exec("BEGIN IMMEDIATE");
        if (store->sendMessage(conversationId, QStringLiteral("sender"), 0, &m).isError()) ++failed;
        else ++sent;
        if (own) own->exec("COMMIT");
    }
    std::printf("%ld %ld\n", sent, failed);
    return 0;
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    const int seconds = benchflags::takeSize(argc, argv, "seconds", 30);
    const int readers = benchflags::takeSize(argc, argv, "readers", 2);
    const int chars = benchflags::takeSize(argc, argv, "chars", 200);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool unbounded = args.removeAll(QStringLiteral("--unbounded")) > 0;
    if (args.size() == 6 && args[1] == "--send")
        return runSender(args[2], args[3], args[4].toInt(), args[5].toInt(), unbounded);

    QTemporaryDir root;
    const QString dataDir = root.filePath("service");
    backend::Error engineError;
    auto engine = backend::ServiceEngine::open(dataDir, &engineError);
    if (!engine) {
        std::fprintf(stderr, "cannot open the service: %s\n", qPrintable(engineError.cause));
        return 1;
    }
    QString conversationId;
    {
        Error error;
        auto store = Store::open(dataDir, &error);
        QStringList members{"sender"};
        for (int i = 0; i < readers; ++i) members << QStringLiteral("reader%1").arg(i);
        ConversationData data;
        store->createConversation("sender", "log", members, {}, false, &data);
        conversationId = data.conversationId;
    }

    // Readers: sessions handed every message, and a records reader that never pauses.
    std::vector<std::unique_ptr<Client>> clients;
    std::atomic_long delivered = 0;
    for (int i = 0; i < readers; ++i) {
        clients.push_back(std::make_unique<Client>(configurationFor(dataDir)));
        QObject::connect(clients.back().get(), &Client::didReceiveTypedMessage,
                         [&](ConversationPtr, Message) { ++delivered; });
        clients.back()->open(QStringLiteral("reader%1").arg(i), false, nullptr);
    }
    std::atomic_bool stop = false;
    std::atomic_long queries = 0;
    std::thread recordsReader([&] {
        backend::Error error;
        auto reader = backend::ServiceEngine::open(dataDir, &error);
        if (!reader) return;
        backend::StoredQuery query;
        query.className = QStringLiteral("Anything");
        while (!stop) {
            backend::QueryResult result;
            if (!reader->find(backend::Actor::service(), query, &result)) ++queries;
        }
    });

    const QString logPath = backend::ServiceEngine::databasePath(dataDir) + "-wal";
    qint64 largest = 0;
    QTimer sample;
    sample.setInterval(5);
    QObject::connect(&sample, &QTimer::timeout, [&] { largest = std::max(largest, fileSize(logPath)); });
    sample.start();

    QProcess sender;
    QObject::connect(&sender, &QProcess::finished, &app, [&] { app.exit(0); });
    QStringList senderArgs{"--send", dataDir, conversationId, QString::number(seconds), QString::number(chars)};
    if (unbounded) senderArgs << QStringLiteral("--unbounded");
    sender.start(QCoreApplication::applicationFilePath(), senderArgs);
    QTimer::singleShot((seconds + 60) * 1000, &app, [&] { app.exit(1); });
    app.exec();
    // The readers catch up with what is left before the figures are taken.
    QTimer::singleShot(2000, &app, [&] { app.exit(0); });
    app.exec();
    stop = true;
    recordsReader.join();
    largest = std::max(largest, fileSize(logPath));

    const QStringList counts = QString::fromUtf8(sender.readAllStandardOutput()).split(' ');
    const long sent = counts.value(0).trimmed().toLong();
    const long failed = counts.value(1).trimmed().toLong();
    std::printf("flat-out sender (%s) for %d s, %d characters a message, %d reading sessions and a records "
                "reader:\n",
                unbounded ? "SQLite's own checkpoint alone" : "the service's bounded log", seconds, chars, readers);
    std::printf("  stored %ld messages (%.0f a second, %ld failed); %ld deliveries handed, %ld queries read\n",
                sent, double(sent) / seconds, failed, long(delivered), long(queries));
    std::printf("  write-ahead log: largest %.2f MiB, at the end %.2f MiB; database %.2f MiB\n", mib(largest),
                mib(fileSize(logPath)), mib(fileSize(backend::ServiceEngine::databasePath(dataDir))));
    clients.clear();
    return 0;
}
