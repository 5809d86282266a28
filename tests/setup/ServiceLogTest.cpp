// The service database's write-ahead log, through either engine's connection:
// truncated at the commit that finds it past its bound, near its bound under
// a writer that commits without pause while readers keep a snapshot open at
// every commit, a reader that holds its snapshot costs the writers one wait,
// not one a commit, and past its ceiling every commit waits for it again,
// within one budget. A writer beside one committing flat out gets the lock,
// and a waiter of another process that is stopped while it waits costs the
// writers nothing (the test program starts a copy of itself as the waiter).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <SQLiteCpp/SQLiteCpp.h>
#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "backend/ServiceEngine.h"
#include "realtime/Store.h"
#include "servicewatch/ServiceLogLimit.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace {

// Two read connections hand a snapshot to each other: a new reader begins,
// then the one before it ends only once the writer has finished a commit
// since. So every commit finds a reader still inside the log from before it,
// and SQLite's own checkpoint never finds the log free to start again. While
// no commit comes (the writer waits for the log to be truncated), a reader
// hands over after a moment all the same, as live sessions' short reads do.
class HandingReaders {
public:
    explicit HandingReaders(const QString& path) : path_(path.toStdString()) {
        thread_ = std::thread([this] { run(); });
    }
    ~HandingReaders() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void committed() {
        {
            std::lock_guard lock(mutex_);
            ++commits_;
        }
        changed_.notify_all();
    }
    int handovers() const { return handovers_; }

private:
    void run() {
        SQLite::Database a(path_, SQLite::OPEN_READONLY), b(path_, SQLite::OPEN_READONLY);
        SQLite::Database* holding = &a;
        SQLite::Database* next = &b;
        begin(*holding);
        std::unique_lock lock(mutex_);
        while (!stop_) {
            const long seen = commits_;
            lock.unlock();
            begin(*next);
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop_ || commits_ != seen; });
            holding->exec("COMMIT");
            std::swap(holding, next);
            ++handovers_;
        }
        holding->exec("COMMIT");
    }
    static void begin(SQLite::Database& db) {
        db.exec("BEGIN");
        // The snapshot is taken by the first read.
        db.execAndGet("SELECT count(*) FROM sqlite_master");
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long commits_ = 0;
    bool stop_ = false;
    std::atomic_int handovers_ = 0;
    std::thread thread_;
};

// Another connection's checkpoint of the database at `path`, held running: it
// wants the log's write lock, which `filler` holds for a moment, and waits in
// its busy handler (holding the checkpoint's own lock) until `letGo` says so.
class HeldCheckpoint {
public:
    HeldCheckpoint(const std::string& path, SQLite::Database& filler, std::function<bool()> letGo)
        : letGo_(std::move(letGo)) {
        filler.exec("BEGIN IMMEDIATE");
        thread_ = std::thread([this, path] {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
                sqlite3_busy_handler(db, &HeldCheckpoint::busy, this);
                sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            }
            started_ = true;
            sqlite3_close(db);
        });
        started = testsupport::waitUntil([this] { return bool(started_); });
        filler.exec("COMMIT");
    }
    ~HeldCheckpoint() { end(); }
    void end() {
        if (thread_.joinable()) thread_.join();
    }
    // Whether it was running when the constructor returned.
    bool started = false;

private:
    static int busy(void* held, int) {
        auto* self = static_cast<HeldCheckpoint*>(held);
        self->started_ = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!self->letGo_() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }

    std::function<bool()> letGo_;
    std::atomic_bool started_ = false;
    std::thread thread_;
};

// Another process whose connection of the service's kind waits for the
// database's write lock: a copy of this test program that runs only the
// waiter's part (StoppedWaiter.Run, below). Killed when it goes, if still there.
class WaiterProcess {
public:
    static constexpr char kDataVariable[] = "MIRVALE_STOPPED_WAITER_DATA";
    // What the waiter prints once the lock has been refused to it twice (it
    // has been through its busy handler once), and once it has the lock.
    static constexpr char kWaiting[] = "waiting for the write lock";
    static constexpr char kGotTheLock[] = "got the write lock";

    explicit WaiterProcess(const QString& dataDir) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromUtf8(kDataVariable), dataDir);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoppedWaiter.Run")});
    }
    ~WaiterProcess() { EXPECT_TRUE(end()) << "the waiter outlived SIGKILL"; }

    // What it printed so far.
    QString output() {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }
    // Whether it started and waits for the lock, through its busy handler once.
    bool waiting() {
        if (!process_.waitForStarted(testsupport::kProcessBoundMs)) return false;
        const QString line = QString::fromUtf8(kWaiting);
        testsupport::waitUntil([&] { return output().contains(line) || process_.state() == QProcess::NotRunning; });
        return output().contains(line) && process_.state() == QProcess::Running;
    }
    // SIGSTOP; whether it has stopped.
    bool stop() {
        return sendSignal(SIGSTOP) && testsupport::waitUntil([this] { return stopped(); });
    }
    bool stopped() const { return state() == 'T'; }
    // SIGCONT; whether it then ended by itself.
    bool resume() { return sendSignal(SIGCONT) && process_.waitForFinished(testsupport::kProcessBoundMs); }
    // SIGKILL, which ends a stopped process too; whether it is gone.
    bool end() {
        if (process_.state() == QProcess::NotRunning) return true;
        process_.kill();
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(testsupport::kProcessBoundMs);
    }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    int exitCode() const { return process_.exitCode(); }

private:
    bool sendSignal(int number) {
        // Without a process the id is 0, which would signal this whole process group.
        const auto pid = pid_t(process_.processId());
        return pid > 0 && ::kill(pid, number) == 0;
    }
    // Its state as the system reports it ('T' when stopped); 0 without one.
    char state() const {
        const qint64 pid = process_.processId();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
        // It follows the program's name in parentheses, which may hold anything.
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        return nameEnd >= 0 && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 0;
    }

    QProcess process_;
    QString output_;
};

// The waiter's connection opens the database through this VFS, which hands
// everything to the default one and counts the times the log's write lock is
// refused: refused a second time, the connection has been through its busy
// handler once, with whatever that takes on the way.
class RefusalCountingVfs {
public:
    static constexpr char kName[] = "refusal-counting";

    // `refused` is called with the count at each refusal.
    static void install(void (*refused)(int)) {
        refused_ = refused;
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = kName;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, 0);
    }

private:
    static int open(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags) {
        const int result = real_->xOpen(real_, path, file, flags, outFlags);
        // The log's locks are taken through the database file.
        if (result == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods) {
            realMethods_ = file->pMethods;
            methods_ = *realMethods_;
            methods_.xShmLock = &shmLock;
            file->pMethods = &methods_;
        }
        return result;
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags) {
        const int result = realMethods_->xShmLock(file, offset, n, flags);
        // The write lock is the first of the log's locks, asked for alone and exclusive.
        if (result == SQLITE_BUSY && offset == 0 && n == 1 && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE))
            refused_(++refusals_);
        return result;
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline const sqlite3_io_methods* realMethods_ = nullptr;
    static inline sqlite3_io_methods methods_{};
    static inline void (*refused_)(int) = nullptr;
    static inline int refusals_ = 0;
};

// The waiter's part: asks for the write lock on a connection of the
// service's kind, and says when it waits and when it has the lock.
class WaiterPart : public ::testing::Test {
public:
    void TestBody() override {
        RefusalCountingVfs::install([](int refusals) {
            if (refusals == 2) say(WaiterProcess::kWaiting);
        });
        const QString dataDir = qEnvironmentVariable(WaiterProcess::kDataVariable);
        SQLite::Database db(realtime::Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE, 0,
                            RefusalCountingVfs::kName);
        servicewatch::ServiceLogLimit::install(db.getHandle(), testsupport::kProcessBoundMs);
        db.exec("BEGIN IMMEDIATE");
        db.exec("ROLLBACK");
        say(WaiterProcess::kGotTheLock);
    }

private:
    static void say(const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
};

// Registered only in the copy of the program a WaiterProcess starts.
[[maybe_unused]] const bool waiterRegistered = [] {
    if (qEnvironmentVariableIsEmpty(WaiterProcess::kDataVariable)) return false;
    ::testing::RegisterTest("StoppedWaiter", "Run", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new WaiterPart; });
    return true;
}();

// The log limit's clock, moved by hand; it counts how often it was read.
struct ManualClock {
    static inline std::atomic_long ms = 0, reads = 0;
    static servicewatch::ServiceLogLimit::Clock::time_point now() {
        ++reads;
        return servicewatch::ServiceLogLimit::Clock::time_point(std::chrono::milliseconds(ms));
    }
};

class ServiceLogTest : public testsupport::TempDataFolder {
protected:
    // Each commit stores 60 KB, within what either engine takes in one write.
    const QString text = QString(60000, QLatin1Char('a'));
    struct Case {
        const char* writer;
        // Opens the writer's connection; the answer commits one text.
        std::function<std::function<bool()>(const QString& dataDir)> open;
    };
    QList<Case> writers() const {
        return {
            {"the realtime store sending messages",
             [this](const QString& dataDir) -> std::function<bool()> {
                 realtime::Error error;
                 std::shared_ptr<realtime::Store> store = realtime::Store::open(dataDir, &error, ceiling);
                 if (!store) return nullptr;
                 realtime::ConversationData conversation;
                 if (store->createConversation("a", "log", {"a", "b"}, {}, false, &conversation).isError())
                     return nullptr;
                 return [store, conversation, this] {
                     realtime::Message m = realtime::Message::typedMessage(-7, {{"data", text}});
                     return !store->sendMessage(conversation.conversationId, "a", 0, &m).isError();
                 };
             }},
            {"the records engine saving records",
             [this](const QString& dataDir) -> std::function<bool()> {
                 backend::Error error;
                 backend::ServiceEngine::Options options;
                 options.logCeilingBytes = ceiling;
                 std::shared_ptr<backend::ServiceEngine> engine = backend::ServiceEngine::open(dataDir, options, &error);
                 if (!engine) return nullptr;
                 return [engine, this] {
                     QList<backend::SaveResult> results;
                     const backend::SaveOp op{"Note", backend::ServiceEngine::newObjectId(), true, {{"text", text}}, {}};
                     return !engine->save(backend::Actor::service(), {op}, &results);
                 };
             }},
        };
    }
    // The log's ceiling of the writers opened next.
    qint64 ceiling = servicewatch::ServiceLogLimit::kCeilingBytes;
    QString folderFor(const Case& c) const {
        return QDir(rootDir()).filePath(QString::fromUtf8(c.writer).replace(' ', '-'));
    }

    static constexpr qint64 kBound = servicewatch::ServiceLogLimit::kTruncateBytes;
    static QString logOf(const QString& dataDir) { return realtime::Store::databasePath(dataDir) + "-wal"; }
    static qint64 logSize(const QString& dataDir) { return QFileInfo(logOf(dataDir)).size(); }

    // A read transaction of a connection of its own, as any program reading
    // the file may keep open.
    static void beginReading(SQLite::Database& db) {
        db.exec("BEGIN");
        // The snapshot is taken by the first read.
        db.execAndGet("SELECT count(*) FROM sqlite_master");
    }

    // Grows the log to `bytes` through a connection without the limit and
    // without SQLite's own checkpoint, so nothing of it is copied into the
    // database yet and the log cannot start again.
    static void fillLog(SQLite::Database& db, const QString& dataDir, qint64 bytes) {
        db.setBusyTimeout(testsupport::kProcessBoundMs);
        db.exec("PRAGMA wal_autocheckpoint=0");
        db.exec("CREATE TABLE IF NOT EXISTS filler (b BLOB)");
        while (logSize(dataDir) < bytes) db.exec("INSERT INTO filler VALUES (zeroblob(65536))");
        // No checkpoint of the process's own left running to stand in the way.
        servicewatch::ServiceLogLimit::waitForCheckpoints();
    }

    // Commits until the log has passed its bound, then `more` times; whether
    // every commit went through.
    bool commitPastTheBound(const std::function<bool()>& commit, const QString& dataDir, int more) const {
        for (qint64 written = 0; logSize(dataDir) < kBound; written += text.size())
            if (written > kBound * 4 || !commit()) return false;
        for (int i = 0; i < more; ++i)
            if (!commit()) return false;
        return true;
    }
};

}  // namespace

TEST_F(ServiceLogTest, StaysNearItsBoundUnderAFlatOutWriterWithReaders) {
    // A log file that nothing truncates never shrinks (SQLite, starting the
    // log again, keeps the file at the size the connection keeps); a bounded
    // one is truncated to nothing each time it passes its bound, again and
    // again while the writer goes on. When depends on when the readers get to
    // run (a checkpoint that waited in vain, on a busy machine, is tried again
    // once they have left), so the writer goes on until the log has been
    // truncated kTimes times, writing at most four times the bound for each;
    // how large the log grows meanwhile is the benchmark's to measure.
    constexpr int kTimes = 3;
    constexpr qint64 kMostWritten = kBound * 4 * kTimes;
    static_assert(servicewatch::ServiceLogLimit::kKeptBytes >= kBound / 4);
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        // The largest size overall, and since the last truncation.
        qint64 largest = 0, peak = 0;
        int truncated = 0;
        int failed = 0;
        {
            HandingReaders readers(realtime::Store::databasePath(dataDir));
            for (qint64 written = 0; written < kMostWritten && truncated < kTimes; written += text.size()) {
                failed += commit() ? 0 : 1;
                readers.committed();
                const qint64 size = logSize(dataDir);
                largest = std::max(largest, size);
                // Under the size a log started again keeps, from past half the bound.
                if (peak > kBound / 2 && size < kBound / 4) {
                    ++truncated;
                    peak = size;
                } else {
                    peak = std::max(peak, size);
                }
            }
            EXPECT_GT(readers.handovers(), 0) << c.writer;
        }
        EXPECT_EQ(failed, 0) << c.writer;
        EXPECT_EQ(truncated, kTimes) << c.writer << ": the log reached " << largest << " bytes";
    }
}

TEST_F(ServiceLogTest, ThePlainCheckpointCopiesTheLogIntoTheDatabase) {
    // Past the plain checkpoint's number of frames, far below the truncation,
    // with no reader in the way: the pages reach the database file, on the
    // process's checkpoint thread rather than the writer's.
    constexpr qint64 kWritten = qint64(servicewatch::ServiceLogLimit::kAutoCheckpointFrames) * 4096 * 2;
    static_assert(kWritten < servicewatch::ServiceLogLimit::kTruncateBytes / 2);
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        for (qint64 written = 0; written < kWritten; written += text.size()) ASSERT_TRUE(commit()) << c.writer;
        servicewatch::ServiceLogLimit::waitForCheckpoints();
        // A page reaches the database file only through a checkpoint.
        EXPECT_GT(QFileInfo(realtime::Store::databasePath(dataDir)).size(), kWritten / 2) << c.writer;
    }
}

TEST_F(ServiceLogTest, TheCheckpointThreadLetsGoOfAFolderAndCheckpointsOneMadeAnew) {
    // The checkpoint thread keeps its connection to a busy database open.
    // Once the process waits for its checkpoints, it holds nothing: the last
    // writer's close removes the log. And a database made anew where one was
    // (a folder removed and made again) is checkpointed itself, not the file
    // that was removed.
    constexpr qint64 kWritten = qint64(servicewatch::ServiceLogLimit::kAutoCheckpointFrames) * 4096 * 2;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const QString database = realtime::Store::databasePath(dataDir);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::function<bool()> commit = c.open(dataDir);
            ASSERT_TRUE(commit) << c.writer;
            for (qint64 written = 0; written < kWritten; written += text.size()) ASSERT_TRUE(commit()) << c.writer;
            // Copied by the checkpoint thread, without waiting for it to let go.
            EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(database).size() > kWritten / 2; }))
                << c.writer;
            commit = nullptr;
            if (round == 0) {
                ASSERT_TRUE(QDir(dataDir).removeRecursively());
                continue;
            }
            servicewatch::ServiceLogLimit::waitForCheckpoints();
            EXPECT_FALSE(QFileInfo::exists(logOf(dataDir))) << c.writer << ": the log outlived its last connection";
        }
    }
}

TEST_F(ServiceLogTest, TruncatedAtTheCommitThatFindsItPastItsBound) {
    // With no reader inside, the first commit that finds the log past its
    // bound leaves it truncated, and one that finds it short of its bound
    // leaves it as it is: the bound is where it says, whatever the machine's load.
    struct Fill {
        const char* what;
        qint64 bytes;
        bool truncated;
    };
    const Fill fills[] = {
        {"three quarters of the bound", kBound * 3 / 4, false},
        {"the bound", kBound, true},
    };
    for (const Case& c : writers()) {
        for (const Fill& fill : fills) {
            const QString dataDir = folderFor(c) + "-" + QString::fromUtf8(fill.what).replace(' ', '-');
            const std::function<bool()> commit = c.open(dataDir);
            ASSERT_TRUE(commit) << c.writer;
            SQLite::Database filler(realtime::Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
            fillLog(filler, dataDir, fill.bytes);
            const qint64 before = logSize(dataDir);
            ASSERT_TRUE(commit()) << c.writer << ", " << fill.what;
            const qint64 after = logSize(dataDir);
            if (fill.truncated)
                EXPECT_LT(after, kBound) << c.writer << ", " << fill.what << ": the log kept " << after << " bytes";
            else
                EXPECT_GE(after, before) << c.writer << ", " << fill.what;
        }
    }
}

TEST_F(ServiceLogTest, AnotherConnectionsCheckpointDelaysTheTruncationWithoutSkippingIt) {
    // SQLite gives up a checkpoint at once while another connection's runs.
    // Here another connection's checkpoint holds on until the writer's
    // truncation has found it running; the truncation waits for it to end and
    // then truncates the log, at that same commit.
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        const std::string path = realtime::Store::databasePath(dataDir).toStdString();
        SQLite::Database filler(path, SQLite::OPEN_READWRITE);
        fillLog(filler, dataDir, kBound);

        // Held until the writer's truncation has found it running.
        const long seen = servicewatch::ServiceLogLimit::waits().checkpoints;
        HeldCheckpoint other(path, filler, [seen] { return servicewatch::ServiceLogLimit::waits().checkpoints != seen; });
        EXPECT_TRUE(other.started) << c.writer;
        EXPECT_TRUE(commit()) << c.writer;
        const qint64 after = logSize(dataDir);
        other.end();
        EXPECT_LT(after, kBound) << c.writer << ": the log kept " << after << " bytes";
        EXPECT_GT(servicewatch::ServiceLogLimit::waits().checkpoints, seen) << c.writer;
    }
}

TEST_F(ServiceLogTest, ACheckpointStillRunningAfterTheWaitIsWaitedForOnceNotAtEveryCommit) {
    // Another connection's checkpoint that runs on past the truncation's wait
    // (copying a long log once a reader let it go) costs the writers that one
    // wait; the commits after it leave the log to it, and once it has ended
    // and the process's own checkpoint has run, the next commit truncates.
    constexpr int kMore = 5;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        const std::string path = realtime::Store::databasePath(dataDir).toStdString();
        SQLite::Database filler(path, SQLite::OPEN_READWRITE);
        fillLog(filler, dataDir, kBound);

        std::atomic_bool letGo = false;
        HeldCheckpoint other(path, filler, [&letGo] { return bool(letGo); });
        EXPECT_TRUE(other.started) << c.writer;

        const auto before = servicewatch::ServiceLogLimit::waits();
        for (int i = 0; i < 1 + kMore; ++i) EXPECT_TRUE(commit()) << c.writer;
        const auto during = servicewatch::ServiceLogLimit::waits();
        EXPECT_EQ(during.checkpoints - before.checkpoints, 1) << c.writer;
        EXPECT_EQ(during.readers - before.readers, 1) << c.writer << ": truncations tried while it ran";
        EXPECT_GE(logSize(dataDir), kBound) << c.writer;

        letGo = true;
        other.end();
        // The process's own checkpoint, asked for by a commit now that nothing stands in its way.
        ASSERT_TRUE(commit()) << c.writer;
        servicewatch::ServiceLogLimit::waitForCheckpoints();
        ASSERT_TRUE(commit()) << c.writer;
        EXPECT_LT(logSize(dataDir), kBound) << c.writer;
    }
}

TEST_F(ServiceLogTest, AReaderThatHoldsCostsTheWritersOneWaitNotOneACommit) {
    // A reader that holds its snapshot past the truncation's wait keeps the
    // log from being truncated; the commits after it do not wait for it again.
    // A reader that takes over once it has left is waited for once more (the
    // plain checkpoint, copying past where the first wait stopped, shows it
    // has left); once that one ends too, the log is back under its bound.
    constexpr int kMore = 5;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        const std::string path = realtime::Store::databasePath(dataDir).toStdString();
        SQLite::Database first(path, SQLite::OPEN_READONLY), second(path, SQLite::OPEN_READONLY);
        const long before = servicewatch::ServiceLogLimit::waits().readers;
        const auto waited = [&] { return servicewatch::ServiceLogLimit::waits().readers - before; };

        beginReading(first);
        ASSERT_TRUE(commitPastTheBound(commit, dataDir, kMore)) << c.writer;
        EXPECT_EQ(waited(), 1) << c.writer << ": while the first reader held";

        beginReading(second);
        first.exec("COMMIT");
        // The plain checkpoint asked for by a commit after the first reader's end.
        ASSERT_TRUE(commit()) << c.writer;
        servicewatch::ServiceLogLimit::waitForCheckpoints();
        for (int i = 0; i < kMore; ++i) ASSERT_TRUE(commit()) << c.writer;
        EXPECT_EQ(waited(), 2) << c.writer << ": while the second reader held";
        EXPECT_GE(logSize(dataDir), kBound) << c.writer;

        second.exec("COMMIT");
        ASSERT_TRUE(commit()) << c.writer;
        servicewatch::ServiceLogLimit::waitForCheckpoints();
        ASSERT_TRUE(commit()) << c.writer;
        EXPECT_LT(logSize(dataDir), kBound) << c.writer << ": after the readers ended";
    }
}

TEST_F(ServiceLogTest, PastItsCeilingEveryCommitWaitsForAHeldReaderAgain) {
    // A reader held outside the service would let the log grow until the
    // disk is full. Past its ceiling (lowered here to twice the bound), every
    // commit tries the truncation again, waiting for the reader each time,
    // as at the bound before one had been waited for in vain; once the reader
    // has ended, the log is truncated.
    constexpr int kMore = 2;
    ceiling = kBound * 2;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        SQLite::Database held(realtime::Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READONLY);
        const long before = servicewatch::ServiceLogLimit::waits().readers;
        const auto waited = [&] { return servicewatch::ServiceLogLimit::waits().readers - before; };

        beginReading(held);
        ASSERT_TRUE(commitPastTheBound(commit, dataDir, 0)) << c.writer;
        EXPECT_EQ(waited(), 1) << c.writer << ": below the ceiling";
        while (logSize(dataDir) < ceiling) ASSERT_TRUE(commit()) << c.writer;
        const long atTheCeiling = waited();
        for (int i = 0; i < kMore; ++i) ASSERT_TRUE(commit()) << c.writer;
        EXPECT_EQ(waited() - atTheCeiling, kMore) << c.writer << ": commits past the ceiling that waited";

        held.exec("COMMIT");
        // The process's own checkpoint, which may be copying the long log just then, has run.
        ASSERT_TRUE(commit()) << c.writer;
        servicewatch::ServiceLogLimit::waitForCheckpoints();
        ASSERT_TRUE(commit()) << c.writer;
        EXPECT_LT(logSize(dataDir), kBound) << c.writer << ": after the reader ended";
    }
}

TEST_F(ServiceLogTest, PastItsCeilingAWriterBesideAFlatOutOneTakesItsTurn) {
    // Past its ceiling every commit waits for a held reader. Records saved
    // without pause on one connection must not keep messages sent on another
    // from the log's write lock (the chat store gives up on it after 5 s):
    // each send waits its turn and goes through, as the saves keep doing.
    constexpr int kSends = 3;
    ceiling = kBound * 2;
    const QList<Case> cases = writers();
    const QString dataDir = QDir(rootDir()).filePath("side-by-side");
    const std::function<bool()> send = cases[0].open(dataDir);
    const std::function<bool()> save = cases[1].open(dataDir);
    ASSERT_TRUE(send) << cases[0].writer;
    ASSERT_TRUE(save) << cases[1].writer;
    const std::string path = realtime::Store::databasePath(dataDir).toStdString();
    SQLite::Database held(path, SQLite::OPEN_READONLY);
    beginReading(held);
    {
        SQLite::Database filler(path, SQLite::OPEN_READWRITE);
        fillLog(filler, dataDir, ceiling);
    }

    std::atomic_bool stop = false;
    std::atomic_long saved = 0, saveFailed = 0;
    std::thread saver([&] {
        while (!stop) ++(save() ? saved : saveFailed);
    });
    // Saving, and so waiting after each save, before the first send.
    EXPECT_TRUE(testsupport::waitUntil([&] { return saved + saveFailed > 0; }));
    const long savedBefore = saved;
    int sent = 0, failed = 0;
    for (int i = 0; i < kSends; ++i) ++(send() ? sent : failed);
    EXPECT_TRUE(testsupport::waitUntil([&] { return saved + saveFailed > savedBefore; }));
    stop = true;
    saver.join();
    held.exec("COMMIT");

    EXPECT_EQ(failed, 0) << "of " << kSends << " messages sent while records were saved";
    EXPECT_EQ(saveFailed, 0) << "records saved while messages were sent";
    EXPECT_GT(saved, savedBefore) << "records saved while messages were sent";
    // Still at its ceiling, grown by no more than what was committed there.
    const qint64 size = logSize(dataDir);
    EXPECT_GE(size, ceiling);
    EXPECT_LE(size, ceiling + (saved + sent + 1) * 4 * text.size()) << "after " << saved << " records and " << sent
                                                                    << " messages";
}

TEST_F(ServiceLogTest, AWriterBesideOneCommittingFlatOutGetsTheLockWhileReadersComeAndGo) {
    // SQLite's busy wait sleeps longer and longer between its looks at the
    // lock, and a writer committing back to back takes the lock again before
    // a sleeping one looks. Here one commits a quarter MiB at a time without
    // pause, its log passing its bound again and again, while readers come
    // and go; records saved beside it on an engine with a short busy timeout
    // each find the lock between two of its commits and go through. Counted:
    // saves that failed while the other writer got through.
    constexpr int kSaves = 6;
    const QString dataDir = QDir(rootDir()).filePath("beside-a-flat-out-writer");
    backend::ServiceEngine::Options options;
    options.busyTimeoutMs = 2000;
    backend::Error error;
    const std::unique_ptr<backend::ServiceEngine> engine = backend::ServiceEngine::open(dataDir, options, &error);
    ASSERT_TRUE(engine);
    const std::string path = backend::ServiceEngine::databasePath(dataDir).toStdString();

    std::atomic_bool stop = false;
    std::atomic_long committed = 0, readersDone = 0;
    std::thread writer([&] {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        servicewatch::ServiceLogLimit::install(db.getHandle(), 10000);
        db.exec("CREATE TABLE IF NOT EXISTS batches (slot INTEGER PRIMARY KEY, b BLOB)");
        // A few slots written over and over: the log grows, the database does not.
        SQLite::Statement write(db, "INSERT OR REPLACE INTO batches VALUES (?, zeroblob(262144))");
        for (long n = 0; !stop; ++n) {
            write.bind(1, static_cast<int64_t>(n % 8));
            if (write.tryExecuteStep() == SQLITE_DONE) ++committed;
            write.tryReset();
        }
    });
    std::thread readers([&] {
        SQLite::Database db(path, SQLite::OPEN_READONLY);
        while (!stop) {
            beginReading(db);
            db.exec("COMMIT");
            ++readersDone;
        }
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return committed > 0 && readersDone > 0; }));

    int saved = 0, failedBesideIt = 0;
    for (int i = 0; i < kSaves; ++i) {
        const long before = committed;
        QList<backend::SaveResult> results;
        const backend::SaveOp op{"Note", backend::ServiceEngine::newObjectId(), true, {{"text", "a visit"}}, {}};
        if (!engine->save(backend::Actor::service(), {op}, &results))
            ++saved;
        else if (committed > before)
            ++failedBesideIt;
        // Each save beside a commit of the other writer's.
        const long after = committed;
        EXPECT_TRUE(testsupport::waitUntil([&] { return committed > after; }));
    }
    stop = true;
    writer.join();
    readers.join();
    EXPECT_EQ(failedBesideIt, 0) << "of " << kSaves << " saves, beside " << committed << " commits of the other";
    EXPECT_EQ(saved, kSaves);
}

TEST_F(ServiceLogTest, AWaiterThatStopsCostsTheWritersNothing) {
    // A process stopped while one of its connections waits for the write
    // lock (a debugger, Ctrl+Z) keeps whatever that wait took. Here a
    // connection of the service's kind in another process waits for the lock
    // this test holds, and is stopped (SIGSTOP) once it has been through its
    // busy handler; while it stays stopped, a writer commits kCommits times:
    // the commits go through back to back, long before the test's bound. A
    // wait that made each commit stand aside a second for the waiter (as one
    // that announced itself did) would take kCommits seconds; one that held
    // the lock, as long as the writer's busy timeout.
    constexpr int kCommits = 100;
    static_assert(kCommits * 1000 > testsupport::kProcessBoundMs);
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        SQLite::Database holder(realtime::Store::databasePath(dataDir).toStdString(), SQLite::OPEN_READWRITE);
        holder.setBusyTimeout(testsupport::kProcessBoundMs);
        holder.exec("BEGIN IMMEDIATE");
        // Declared after the holder: on a failure it is gone before the lock is let go.
        WaiterProcess waiter(dataDir);
        ASSERT_TRUE(waiter.waiting()) << c.writer << ": " << waiter.output().toStdString();
        ASSERT_TRUE(waiter.stop()) << c.writer;
        holder.exec("ROLLBACK");

        std::atomic_bool stop = false;
        std::atomic_int committed = 0, failed = 0;
        std::thread writer([&] {
            for (int i = 0; i < kCommits && !stop; ++i) ++(commit() ? committed : failed);
        });
        const bool wentThrough = testsupport::waitUntil([&] { return committed + failed == kCommits; });
        stop = true;
        // Whatever the waiter holds goes with it: the commit under way ends.
        if (!wentThrough) {
            EXPECT_TRUE(waiter.end()) << c.writer;
        }
        writer.join();
        ASSERT_TRUE(wentThrough) << c.writer << ": " << committed << " of " << kCommits
                                 << " commits while the waiter was stopped";
        EXPECT_EQ(failed, 0) << c.writer;
        EXPECT_TRUE(waiter.stopped()) << c.writer << ": the waiter did not stay stopped";

        // Continued, it gets the lock and ends.
        ASSERT_TRUE(waiter.resume()) << c.writer << ": " << waiter.output().toStdString();
        EXPECT_EQ(waiter.exitStatus(), QProcess::NormalExit) << c.writer;
        EXPECT_EQ(waiter.exitCode(), 0) << c.writer << ": " << waiter.output().toStdString();
        EXPECT_TRUE(waiter.output().contains(QString::fromUtf8(WaiterProcess::kGotTheLock)))
            << c.writer << ": " << waiter.output().toStdString();
    }
}

TEST_F(ServiceLogTest, PastItsCeilingACommitWaitsForTheReadersWithinOneBudget) {
    // Past its ceiling a commit waits for a held reader without the write
    // lock, then, the log copied, under it for the readers still inside. The
    // two waits share one budget, counted on a clock the test moves: a
    // reader that leaves near its end leaves the truncation what remains,
    // not a budget of its own.
    constexpr long kBudget = servicewatch::ServiceLogLimit::kCheckpointWaitMs;
    ceiling = kBound * 2;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        const std::string path = realtime::Store::databasePath(dataDir).toStdString();
        SQLite::Database first(path, SQLite::OPEN_READONLY), second(path, SQLite::OPEN_READONLY);
        // Tries the log's write lock without waiting.
        SQLite::Database probe(path, SQLite::OPEN_READWRITE);
        const auto writeLockHeld = [&] {
            if (probe.tryExec("BEGIN IMMEDIATE") != SQLITE_OK) return true;
            probe.exec("ROLLBACK");
            return false;
        };
        beginReading(first);
        {
            SQLite::Database filler(path, SQLite::OPEN_READWRITE);
            fillLog(filler, dataDir, ceiling);
        }

        ManualClock::ms = 0;
        ManualClock::reads = 0;
        servicewatch::ServiceLogLimit::setClock(&ManualClock::now);
        std::atomic_bool done = false, went = false;
        std::thread committer([&] {
            went = commit();
            done = true;
        });
        // Waiting for the first reader without the lock, looking at the clock again and again.
        EXPECT_TRUE(testsupport::waitUntil([] { return ManualClock::reads > 2; })) << c.writer;
        // At the log's end, past the commit: inside the log once it is copied in full.
        beginReading(second);
        ManualClock::ms = kBudget - 100;
        first.exec("COMMIT");
        // The log copied, the truncation waits for the second reader under the lock.
        EXPECT_TRUE(testsupport::waitUntil(writeLockHeld)) << c.writer;
        ManualClock::ms = kBudget + 100;
        EXPECT_TRUE(testsupport::waitUntil([&] { return bool(done); }))
            << c.writer << ": the commit still waited past its budget";
        EXPECT_GE(logSize(dataDir), ceiling) << c.writer << ": truncated while the second reader held";
        second.exec("COMMIT");
        committer.join();
        servicewatch::ServiceLogLimit::setClock(nullptr);
        EXPECT_TRUE(went) << c.writer;
    }
}
