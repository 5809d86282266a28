// The service database's write-ahead log under a sender writing flat out:
// another process stores text messages into one conversation (or records,
// one a save) as fast as the service takes them, while open sessions of this
// process read every delivery and a records reader queries the same database
// without pause. The log is sampled every few milliseconds; the program prints
// its largest and final size beside the database's, and what was sent and
// delivered. It prints; it never fails.
//
//   service_log_bench [--seconds=N] [--readers=N] [--chars=N] [--hold=N] [--records | --mixed | --crowded]
//                     [--unbounded] [--batch=KiB] [--queries=N] [--pause=MS] [--writers=N] [--stopped]
//     --seconds    how long the sender writes (30 by default)
//     --readers    open sessions reading the deliveries (2 by default)
//     --chars      characters of each message's text (200 by default)
//     --hold       a plain connection of this process holds a read transaction
//                  open on the database for the sender's first N seconds, as
//                  any program reading the file may: the sender's speed while
//                  it holds (below the log's ceiling and once there) and
//                  after, and how soon after its end the log is back under
//                  its bound
//     --records    the sender saves records through the records engine, each
//                  with a text of --chars characters, in place of messages
//     --mixed      two senders side by side (or --writers of them), each a
//                  process of its own: one saves records, the next sends
//                  messages; each one's commits that went through and
//                  failed, also second by second while the reader held (the
//                  log at its ceiling, each commit waits for it without
//                  holding the write lock)
//     --crowded    a writer saving records of --batch KiB at a time flat out,
//                  with --queries loops of bounded queries of those records
//                  beside it (one process), and beside them a message sender
//                  and a record saver (a process each) that send or save one
//                  every --pause ms, as a person at the app does: each one's
//                  commits that went through and failed, a second, and how
//                  long each waited (median and longest)
//     --writers    this many flat-out senders side by side, each a process of
//                  its own (1 by default): each one's commits and all of
//                  theirs together, a second
//     --stopped    a connection of another process waits for the write lock
//                  and is stopped (SIGSTOP) while it waits, beside a message
//                  sender and a record saver that send or save one every
//                  --pause ms: each one's commits, a second, and how long
//                  each waited (median and longest)
//     --unbounded  the sender commits on a connection of its own with SQLite's
//                  own checkpoint alone, as the service did before its log
//                  was bounded: the figure to compare with (messages only)
//
// At the end it counts what the database kept of what was acknowledged.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "BenchFlags.h"
#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "backend/StoredQuery.h"
#include "realtime/Client.h"
#include "realtime/Store.h"
#include "servicewatch/ServiceLogLimit.h"
#include "setup/ServiceFolderSetup.h"

using namespace realtime;

namespace {

ClientConfiguration configurationFor(const QString& dataDir) {
    ClientConfiguration c;
    c.dataDir = dataDir;
    c.identityCheck = ClientConfiguration::acceptAnyClientId();
    return c;
}

// What the sending process stored while the held reader held, and after, and
// in each second of its run.
struct Sent {
    long held = 0, heldFailed = 0, after = 0, afterFailed = 0;
    std::vector<long> perSecond, failedPerSecond;

    // What the seconds of [from, to) stored, one with another.
    double perSecondIn(int from, int to) const {
        to = std::min<int>(to, perSecond.size());
        if (to <= from) return 0;
        long stored = 0;
        for (int second = from; second < to; ++second) stored += perSecond[second];
        return double(stored) / (to - from);
    }

    // The seconds of [from, to), in words: the median second's count and the
    // slowest's.
    std::string seconds(int from, int to) const {
        to = std::min<int>(to, perSecond.size());
        std::vector<long> counts(perSecond.begin() + std::min(from, to), perSecond.begin() + to);
        if (counts.empty()) return "no whole second";
        std::sort(counts.begin(), counts.end());
        return "the median second " + std::to_string(counts[counts.size() / 2]) + ", the slowest " +
               std::to_string(counts.front());
    }

    // The seconds of [from, to) in which none was stored, and the longest
    // run of them.
    std::string secondsWithNone(int from, int to) const {
        to = std::min<int>(to, perSecond.size());
        int none = 0, run = 0, longest = 0;
        for (int second = from; second < to; ++second) {
            run = perSecond[second] == 0 ? run + 1 : 0;
            none += perSecond[second] == 0 ? 1 : 0;
            longest = std::max(longest, run);
        }
        return std::to_string(none) + " seconds with none stored (at most " + std::to_string(longest) + " in a row)";
    }

    // The counts of seconds [from, to), one after another.
    static std::string list(const std::vector<long>& counts, int from, int to) {
        std::string text;
        for (int second = from; second < std::min<int>(to, counts.size()); ++second)
            text += (text.empty() ? "" : " ") + std::to_string(counts[second]);
        return text;
    }

    // What the sending process printed: its totals and stored per second,
    // then on a line of its own failed per second.
    static Sent parse(const QString& printed, int seconds) {
        const QStringList lines = printed.split('\n');
        const QStringList counts = lines.value(0).split(' ');
        const QStringList failed = lines.value(1).split(' ');
        Sent sent;
        sent.held = counts.value(0).trimmed().toLong();
        sent.heldFailed = counts.value(1).trimmed().toLong();
        sent.after = counts.value(2).trimmed().toLong();
        sent.afterFailed = counts.value(3).trimmed().toLong();
        for (int second = 0; second < seconds; ++second) {
            sent.perSecond.push_back(counts.value(4 + second).trimmed().toLong());
            sent.failedPerSecond.push_back(failed.value(second).trimmed().toLong());
        }
        return sent;
    }
};

// One write of a sender: a record of `text` saved through the engine, or
// else a message of it sent through the store. Whether it went through.
bool writeOne(backend::ServiceEngine* engine, Store* store, const QString& conversationId, const QString& text) {
    if (engine) {
        QList<backend::SaveResult> results;
        const backend::SaveOp op{QStringLiteral("Note"), backend::ServiceEngine::newObjectId(), true,
                                 {{QStringLiteral("text"), text}}, {}};
        return !engine->save(backend::Actor::service(), {op}, &results).isError();
    }
    Message m = Message::textMessage(text);
    return !store->sendMessage(conversationId, QStringLiteral("sender"), 0, &m).isError();
}

// The sending process: stores messages (or records) back to back until its
// time is up, then prints how many it stored while the reader held and after.
int runSender(const QString& dataDir, const QString& conversationId, int seconds, int chars, int holdSeconds,
              bool records, bool unbounded) {
    Error error;
    std::unique_ptr<SQLite::Database> own;
    std::unique_ptr<Store> store;
    std::unique_ptr<backend::ServiceEngine> engine;
    if (records) {
        backend::Error engineError;
        engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &engineError);
        if (!engine) return 1;
    } else if (unbounded) {
        own = std::make_unique<SQLite::Database>(Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
        own->setBusyTimeout(5000);
        own->exec("PRAGMA journal_mode=WAL");
        own->exec("PRAGMA synchronous=NORMAL");
        store = Store::within(*own, dataDir, &error);
        if (!store) return 1;
    } else {
        store = Store::open(dataDir, &error);
        if (!store) return 1;
    }
    const QString text(chars, QChar(u'字'));
    QElapsedTimer timer;
    timer.start();
    Sent sent;
    sent.perSecond.assign(seconds, 0);
    sent.failedPerSecond.assign(seconds, 0);
    for (qint64 elapsed = 0; elapsed < qint64(seconds) * 1000; elapsed = timer.elapsed()) {
        if (own) own->exec("BEGIN IMMEDIATE");
        const bool failed = !writeOne(engine.get(), store.get(), conversationId, text);
        if (own) own->exec("COMMIT");
        const bool held = elapsed < qint64(holdSeconds) * 1000;
        (held ? (failed ? sent.heldFailed : sent.held) : (failed ? sent.afterFailed : sent.after)) += 1;
        // Counted in the second it ended: a commit that failed took its busy timeout.
        const qint64 second = timer.elapsed() / 1000;
        if (second < seconds) ++(failed ? sent.failedPerSecond : sent.perSecond)[second];
    }
    std::printf("%ld %ld %ld %ld", sent.held, sent.heldFailed, sent.after, sent.afterFailed);
    for (const long stored : sent.perSecond) std::printf(" %ld", stored);
    std::printf("\n%s\n", Sent::list(sent.failedPerSecond, 0, seconds).c_str());
    return 0;
}

// The crowding writer's process: saves records of `batchKiB` KiB at a time
// without pause while `queries` threads query those records, each query
// stopped past the backend client's read bound as the client stops its
// reads. Prints the batches saved and failed and the queries answered.
int runCrowd(const QString& dataDir, int seconds, int batchKiB, int queries) {
    backend::Error error;
    auto engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &error);
    if (!engine) return 1;
    std::atomic_bool stop = false;
    std::atomic_long answered = 0, rows = 0;
    std::vector<std::thread> loops;
    for (int i = 0; i < queries; ++i)
        loops.emplace_back([&] {
            backend::Error openError;
            auto reader =
                backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &openError);
            if (!reader) return;
            QElapsedTimer started;
            started.start();
            reader->setInterruptCheck([&] { return stop || started.elapsed() > backend::Client::kReadBoundMs; });
            backend::StoredQuery query;
            query.className = QStringLiteral("Batch");
            while (!stop) {
                started.restart();
                backend::QueryResult result;
                if (!reader->find(backend::Actor::service(), query, &result)) {
                    ++answered;
                    rows += result.rows.size();
                }
            }
        });
    // Each record well within the service's bound on one.
    constexpr qint64 kRecordBytes = 50 * 1024;
    long saved = 0, failed = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds) * 1000) {
        QList<backend::SaveOp> ops;
        for (qint64 left = qint64(batchKiB) * 1024; left > 0; left -= kRecordBytes)
            ops.push_back({QStringLiteral("Batch"), backend::ServiceEngine::newObjectId(), true,
                           {{QStringLiteral("text"), QString(int(std::min(left, kRecordBytes)), QLatin1Char('x'))}},
                           {}});
        QList<backend::SaveResult> results;
        ++(engine->save(backend::Actor::service(), ops, &results).isError() ? failed : saved);
    }
    stop = true;
    for (std::thread& loop : loops) loop.join();
    std::printf("%ld %ld %ld %ld\n", saved, failed, long(answered), long(rows));
    return 0;
}

// A person's sends (or saves) beside the crowding writer: one every
// `pauseMs`, each timed from its call to its answer. Prints those that went
// through and failed, then every wait in milliseconds.
int runPaced(const QString& dataDir, const QString& conversationId, int seconds, int chars, int pauseMs,
             bool records) {
    Error error;
    std::unique_ptr<Store> store;
    std::unique_ptr<backend::ServiceEngine> engine;
    if (records) {
        backend::Error engineError;
        engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &engineError);
        if (!engine) return 1;
    } else {
        store = Store::open(dataDir, &error);
        if (!store) return 1;
    }
    const QString text(chars, QChar(u'字'));
    long stored = 0, failed = 0;
    std::vector<qint64> waits;
    QElapsedTimer timer, wait;
    timer.start();
    while (timer.elapsed() < qint64(seconds) * 1000) {
        wait.start();
        const bool wentWrong = !writeOne(engine.get(), store.get(), conversationId, text);
        waits.push_back(wait.elapsed());
        ++(wentWrong ? failed : stored);
        QThread::msleep(pauseMs);
    }
    std::printf("%ld %ld", stored, failed);
    for (const qint64 waited : waits) std::printf(" %lld", static_cast<long long>(waited));
    std::printf("\n");
    return 0;
}

// What a paced writer's process printed, in words.
void printPaced(const QStringList& printed, const char* what, int seconds) {
    const long stored = printed.value(0).toLong(), failed = printed.value(1).toLong();
    std::vector<qint64> waits;
    for (int i = 2; i < printed.size(); ++i) waits.push_back(printed[i].toLongLong());
    std::sort(waits.begin(), waits.end());
    const qint64 median = waits.empty() ? 0 : waits[waits.size() / 2];
    const qint64 longest = waits.empty() ? 0 : waits.back();
    std::printf("  %s: %ld went through (%.2f a second), %ld failed; waits: median %lld ms, longest %lld ms\n", what,
                stored, double(stored) / seconds, failed, static_cast<long long>(median),
                static_cast<long long>(longest));
}

// The stopped waiter's process: a connection of the service's kind that
// asks for the write lock while the benchmark holds it, and waits.
int runWaiter(const QString& dataDir) {
    SQLite::Database db(backend::ServiceEngine::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
    servicewatch::ServiceLogLimit::install(db.getHandle(), 600000);
    std::printf("waiting\n");
    std::fflush(stdout);
    db.exec("BEGIN IMMEDIATE");
    db.exec("ROLLBACK");
    return 0;
}

// A connection of another process stopped while it waits for the write lock,
// beside a message sender and a record saver, each a process of its own;
// prints what each got through, failed and waited.
int runStopped(QCoreApplication& app, const QString& dataDir, const QString& conversationId, int seconds, int chars,
               int pauseMs) {
    const QString self = QCoreApplication::applicationFilePath();
    QProcess waiter;
    {
        SQLite::Database holder(backend::ServiceEngine::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
        // The reading sessions write too, now and then.
        holder.setBusyTimeout(60000);
        holder.exec("BEGIN IMMEDIATE");
        waiter.start(self, {"--wait-lock", dataDir});
        if (!waiter.waitForReadyRead(60000)) {
            std::fprintf(stderr, "the waiter did not start\n");
            return 1;
        }
        // Well inside its busy wait by then.
        QThread::msleep(500);
        ::kill(pid_t(waiter.processId()), SIGSTOP);
        holder.exec("ROLLBACK");
    }
    QProcess sender, saver;
    int running = 2;
    for (QProcess* process : {&sender, &saver})
        QObject::connect(process, &QProcess::finished, &app, [&] {
            if (--running == 0) app.exit(0);
        });
    for (QProcess* paced : {&sender, &saver})
        paced->start(self, {"--paced", dataDir, conversationId, QString::number(seconds), QString::number(chars),
                            QString::number(pauseMs), paced == &saver ? "records" : "messages"});
    QTimer::singleShot((seconds + 60) * 1000, &app, [&] { app.exit(1); });
    app.exec();
    ::kill(pid_t(waiter.processId()), SIGKILL);
    ::kill(pid_t(waiter.processId()), SIGCONT);
    waiter.waitForFinished(60000);
    std::printf("a connection of another process stopped while it waited for the write lock, beside a message "
                "sender and a record saver each writing one every %d ms (%d characters), for %d s:\n",
                pauseMs, chars, seconds);
    for (QProcess* paced : {&sender, &saver})
        printPaced(QString::fromUtf8(paced->readAllStandardOutput()).trimmed().split('\n').last().split(' '),
                   paced == &saver ? "records saved" : "messages sent", seconds);
    return 0;
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The crowding writer beside a message sender and a record saver, each a
// process of its own; prints what each got through, failed and waited.
int runCrowded(QCoreApplication& app, const QString& dataDir, const QString& conversationId, int seconds, int chars,
               int batchKiB, int queryLoops, int pauseMs, const QString& logPath, qint64& largest,
               const std::function<void()>& endReaders) {
    QProcess crowd, sender, saver;
    int running = 3;
    for (QProcess* process : {&crowd, &sender, &saver})
        QObject::connect(process, &QProcess::finished, &app, [&] {
            if (--running == 0) app.exit(0);
        });
    const QString self = QCoreApplication::applicationFilePath();
    crowd.start(self, {"--crowd", dataDir, QString::number(seconds), QString::number(batchKiB),
                       QString::number(queryLoops)});
    for (QProcess* paced : {&sender, &saver})
        paced->start(self, {"--paced", dataDir, conversationId, QString::number(seconds), QString::number(chars),
                            QString::number(pauseMs), paced == &saver ? "records" : "messages"});
    QTimer::singleShot((seconds + 60) * 1000, &app, [&] { app.exit(1); });
    app.exec();
    largest = std::max(largest, fileSize(logPath));

    // The last line: the service's log may have printed its warnings before it.
    const auto lastLine = [](QProcess& process) {
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n').last().split(' ');
    };
    const QStringList crowdCounts = lastLine(crowd);
    for (QProcess* process : {&crowd, &sender, &saver})
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            std::fprintf(stderr, "a writer's process ended with %d: %s\n", process->exitCode(),
                         process->readAllStandardError().constData());
    std::printf("a writer saving %d KiB of records at a time flat out, with %d loops of queries of them, beside a "
                "message sender and a record saver each writing one every %d ms (%d characters), for %d s:\n",
                batchKiB, queryLoops, pauseMs, chars, seconds);
    std::printf("  the writer saved %ld batches (%.1f a second; %ld failed), its queries answered %ld (%ld records "
                "read)\n",
                crowdCounts.value(0).toLong(), crowdCounts.value(0).toDouble() / seconds,
                crowdCounts.value(1).toLong(), crowdCounts.value(2).toLong(), crowdCounts.value(3).toLong());
    for (QProcess* paced : {&sender, &saver})
        printPaced(lastLine(*paced), paced == &saver ? "records saved" : "messages sent", seconds);
    QTimer::singleShot(500, &app, [&] { app.exit(0); });
    app.exec();
    endReaders();
    largest = std::max(largest, fileSize(logPath));
    std::printf("  write-ahead log: largest %.2f MiB, at the end %.2f MiB; database %.2f MiB\n", mib(largest),
                mib(fileSize(logPath)), mib(fileSize(backend::ServiceEngine::databasePath(dataDir))));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = benchflags::takeSize(argc, argv, "seconds", 30);
    const int readers = benchflags::takeSize(argc, argv, "readers", 2);
    const int chars = benchflags::takeSize(argc, argv, "chars", 200);
    const int hold = std::min(benchflags::takeSize(argc, argv, "hold", 0), seconds);
    const int batchKiB = benchflags::takeSize(argc, argv, "batch", 1024);
    const int queryLoops = benchflags::takeSize(argc, argv, "queries", 3);
    const int pauseMs = benchflags::takeSize(argc, argv, "pause", 250);
    const int writers = benchflags::takeSize(argc, argv, "writers", 1);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool records = args.removeAll(QStringLiteral("--records")) > 0;
    const bool unbounded = args.removeAll(QStringLiteral("--unbounded")) > 0;
    const bool mixed = args.removeAll(QStringLiteral("--mixed")) > 0;
    const bool crowded = args.removeAll(QStringLiteral("--crowded")) > 0;
    const bool stopped = args.removeAll(QStringLiteral("--stopped")) > 0;
    if ((records || mixed) && unbounded) {
        std::fprintf(stderr, "--unbounded is for messages only\n");
        return 2;
    }
    if (records && mixed) {
        std::fprintf(stderr, "--mixed saves records beside the messages already\n");
        return 2;
    }
    if (crowded && (records || mixed || unbounded || hold > 0)) {
        std::fprintf(stderr, "--crowded runs its own writers, on the service's bounded log, without a held reader\n");
        return 2;
    }
    if ((crowded || stopped) && writers > 1) {
        std::fprintf(stderr, "--writers is for flat-out senders\n");
        return 2;
    }
    if (stopped && (crowded || records || mixed || unbounded || hold > 0)) {
        std::fprintf(stderr, "--stopped runs its own writers, on the service's bounded log, without a held reader\n");
        return 2;
    }
    if (args.size() == 3 && args[1] == "--wait-lock") return runWaiter(args[2]);
    if (args.size() == 6 && args[1] == "--crowd")
        return runCrowd(args[2], args[3].toInt(), args[4].toInt(), args[5].toInt());
    if (args.size() == 8 && args[1] == "--paced")
        return runPaced(args[2], args[3], args[4].toInt(), args[5].toInt(), args[6].toInt(), args[7] == "records");
    if (args.size() == 7 && args[1] == "--send")
        return runSender(args[2], args[3], args[4].toInt(), args[5].toInt(), args[6].toInt(), records, unbounded);

    QTemporaryDir root;
    const QString dataDir = root.filePath("service");
    backend::Error engineError;
    auto engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &engineError);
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
        auto reader = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &error);
        if (!reader) return;
        backend::StoredQuery query;
        query.className = QStringLiteral("Anything");
        while (!stop) {
            backend::QueryResult result;
            if (!reader->find(backend::Actor::service(), query, &result)) ++queries;
        }
    });

    // The held reader: its snapshot is taken by its first read, before the
    // sender's first commit.
    std::unique_ptr<SQLite::Database> held;
    if (hold > 0) {
        held = std::make_unique<SQLite::Database>(backend::ServiceEngine::databasePath(dataDir).toStdString(),
                                                  SQLite::OPEN_READONLY);
        held->exec("BEGIN");
        held->execAndGet("SELECT count(*) FROM sqlite_master");
    }

    const QString logPath = backend::ServiceEngine::databasePath(dataDir) + "-wal";
    constexpr qint64 kBound = servicewatch::ServiceLogLimit::kTruncateBytes;
    constexpr qint64 kCeiling = servicewatch::ServiceLogLimit::kCeilingBytes;
    qint64 largest = 0, largestHeld = 0;
    QElapsedTimer sinceStart, sinceRelease;
    qint64 backUnderMs = -1, ceilingMs = -1;
    QTimer sample;
    sample.setInterval(5);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qint64 size = fileSize(logPath);
        largest = std::max(largest, size);
        if (held) largestHeld = std::max(largestHeld, size);
        if (held && ceilingMs < 0 && size >= kCeiling && sinceStart.isValid()) ceilingMs = sinceStart.elapsed();
        if (sinceRelease.isValid() && backUnderMs < 0 && size <= kBound) backUnderMs = sinceRelease.elapsed();
    });
    sample.start();

    if (stopped) {
        const int result = runStopped(app, dataDir, conversationId, seconds, chars, pauseMs);
        stop = true;
        recordsReader.join();
        clients.clear();
        return result;
    }
    if (crowded) return runCrowded(app, dataDir, conversationId, seconds, chars, batchKiB, queryLoops, pauseMs,
                                   logPath, largest, [&] {
                                       stop = true;
                                       recordsReader.join();
                                       std::printf("  %ld deliveries handed, %ld queries of the records reader\n",
                                                   long(delivered), long(queries));
                                       clients.clear();
                                   });

    // One sender, or (--mixed) one saving records and one sending messages.
    struct Sender {
        bool records = false;
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        Sent sent;
    };
    std::vector<Sender> senders;
    // --mixed: records and messages by turns.
    for (int i = 0; i < (mixed ? std::max(writers, 2) : writers); ++i)
        senders.emplace_back().records = mixed ? i % 2 == 0 : records;
    int running = int(senders.size());
    for (Sender& sender : senders)
        QObject::connect(sender.process.get(), &QProcess::finished, &app, [&] {
            if (--running == 0) app.exit(0);
        });
    QProcess& first = *senders.front().process;
    if (held)
        QObject::connect(&first, &QProcess::started, &app, [&] {
            QTimer::singleShot(hold * 1000, &app, [&] {
                held->exec("COMMIT");
                held.reset();
                sinceRelease.start();
            });
        });
    QObject::connect(&first, &QProcess::started, &app, [&] { sinceStart.start(); });
    for (Sender& sender : senders) {
        QStringList senderArgs{"--send", dataDir, conversationId, QString::number(seconds), QString::number(chars),
                               QString::number(hold)};
        if (sender.records) senderArgs << QStringLiteral("--records");
        if (unbounded) senderArgs << QStringLiteral("--unbounded");
        sender.process->start(QCoreApplication::applicationFilePath(), senderArgs);
    }
    QTimer::singleShot((seconds + 60) * 1000, &app, [&] { app.exit(1); });
    app.exec();
    // The readers catch up with what is left before the figures are taken.
    QTimer::singleShot(2000, &app, [&] { app.exit(0); });
    app.exec();
    stop = true;
    recordsReader.join();
    largest = std::max(largest, fileSize(logPath));

    for (Sender& sender : senders)
        sender.sent = Sent::parse(QString::fromUtf8(sender.process->readAllStandardOutput()), seconds);
    std::printf("%d flat-out sender(s) of %s (%s) for %d s, %d characters each, %d reading sessions and a records "
                "reader%s:\n",
                int(senders.size()), mixed ? "records beside messages" : records ? "records" : "messages",
                unbounded ? "SQLite's own checkpoint alone" : "the service's bounded log", seconds, chars, readers,
                hold > 0 ? QStringLiteral(", a read transaction held for the first %1 s").arg(hold)
                               .toUtf8().constData()
                         : "");
    for (const Sender& sender : senders) {
        const Sent& sent = sender.sent;
        const char* what = sender.records ? "records" : "messages";
        const long stored = sent.held + sent.after;
        std::printf("  stored %ld %s (%.0f a second, %s; %ld failed)\n", stored, what, double(stored) / seconds,
                    sent.seconds(0, seconds).c_str(), sent.heldFailed + sent.afterFailed);
        if (hold > 0) {
            std::printf("    while the reader held: %.0f a second (%s; %ld failed)\n", double(sent.held) / hold,
                        sent.seconds(0, hold).c_str(), sent.heldFailed);
            if (ceilingMs >= 0) {
                // The seconds wholly before the log reached its ceiling, and those wholly after.
                const int below = int(ceilingMs / 1000), at = int((ceilingMs + 999) / 1000);
                std::printf("      the log at its ceiling (%.0f MiB) %.1f s after the sender started: before, %.0f a "
                            "second (%s); at the ceiling, %.0f a second (%s), %s\n",
                            mib(kCeiling), double(ceilingMs) / 1000, sent.perSecondIn(0, below),
                            sent.seconds(0, below).c_str(), sent.perSecondIn(at, hold), sent.seconds(at, hold).c_str(),
                            sent.secondsWithNone(at, hold).c_str());
                // What the log held past its ceiling when the reader ended, over the time it was there.
                const double pastMs = double(hold) * 1000 - double(ceilingMs);
                if (&sender == &senders.front() && pastMs > 0)
                    std::printf("      past the ceiling the log grew %.1f MiB in %.1f s: %.1f MiB a minute\n",
                                mib(largestHeld - kCeiling), pastMs / 1000,
                                mib(largestHeld - kCeiling) * 60000 / pastMs);
            }
            if (mixed)
                std::printf("      each second while the reader held, stored: %s\n      and failed: %s\n",
                            Sent::list(sent.perSecond, 0, hold).c_str(),
                            Sent::list(sent.failedPerSecond, 0, hold).c_str());
            if (hold < seconds)
                std::printf("    after it ended: %.0f a second (%s; %ld failed)\n", double(sent.after) / (seconds - hold),
                            sent.seconds(hold, seconds).c_str(), sent.afterFailed);
        }
    }
    if (senders.size() > 1) {
        long stored = 0, failed = 0;
        for (const Sender& sender : senders) {
            stored += sender.sent.held + sender.sent.after;
            failed += sender.sent.heldFailed + sender.sent.afterFailed;
        }
        std::printf("  together %ld (%.0f a second; %ld failed)\n", stored, double(stored) / seconds, failed);
    }
    std::printf("  %ld deliveries handed, %ld queries read\n", long(delivered), long(queries));
    if (hold > 0)
        std::printf("  largest log while the reader held %.2f MiB; after it ended, the log back under %.0f MiB %s\n",
                    mib(largestHeld), mib(kBound),
                    hold >= seconds ? "(not measured: the reader held to the end)"
                    : backUnderMs >= 0
                        ? QStringLiteral("%1 s after the reader ended").arg(double(backUnderMs) / 1000, 0, 'f', 2)
                              .toUtf8().constData()
                        : "never");
    // What the database kept of what the senders were told was stored.
    {
        SQLite::Database db(backend::ServiceEngine::databasePath(dataDir).toStdString(), SQLite::OPEN_READONLY);
        // Records, then messages: each kind's senders together.
        for (const bool kind : {true, false}) {
            long acknowledged = 0;
            bool any = false;
            for (const Sender& sender : senders)
                if (sender.records == kind) {
                    any = true;
                    acknowledged += sender.sent.held + sender.sent.after;
                }
            if (!any) continue;
            SQLite::Statement count(db, kind ? "SELECT count(*) FROM objects WHERE class = 'Note'"
                                             : "SELECT count(*) FROM rt_messages WHERE conversation_id = ?");
            if (!kind) count.bind(1, conversationId.toStdString());
            const long kept = count.executeStep() ? long(count.getColumn(0).getInt64()) : -1;
            std::printf("  kept %ld of the %ld %s acknowledged\n", kept, acknowledged, kind ? "records" : "messages");
        }
    }
    std::printf("  write-ahead log: largest %.2f MiB, at the end %.2f MiB; database %.2f MiB\n", mib(largest),
                mib(fileSize(logPath)), mib(fileSize(backend::ServiceEngine::databasePath(dataDir))));
    clients.clear();
    return 0;
}
