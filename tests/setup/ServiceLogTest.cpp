// The service database's write-ahead log under a writer that commits without
// pause while readers keep a snapshot open at every commit: through either
// engine's connection, the log stays near its bound instead of growing with
// every commit.
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "backend/ServiceEngine.h"
#include "realtime/Store.h"
#include "servicewatch/ServiceLogLimit.h"
#include "support/TempDataFolder.h"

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
                 std::shared_ptr<realtime::Store> store = realtime::Store::open(dataDir, &error);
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
                 std::shared_ptr<backend::ServiceEngine> engine = backend::ServiceEngine::open(dataDir, &error);
                 if (!engine) return nullptr;
                 return [engine, this] {
                     QList<backend::SaveResult> results;
                     const backend::SaveOp op{"Note", backend::ServiceEngine::newObjectId(), true, {{"text", text}}, {}};
                     return !engine->save(backend::Actor::service(), {op}, &results);
                 };
             }},
        };
    }
    QString folderFor(const Case& c) const {
        return QDir(rootDir()).filePath(QString::fromUtf8(c.writer).replace(' ', '-'));
    }
};

}  // namespace

TEST_F(ServiceLogTest, StaysNearItsBoundUnderAFlatOutWriterWithReaders) {
    // A log file that nothing truncates never shrinks; a bounded one is
    // truncated once it nears its bound. When depends on when the readers get
    // to run (a checkpoint that waited in vain, on a busy machine, is tried
    // again at the next commit), so the writer goes on until the log has been
    // truncated, up to four times the bound; how large the log grows
    // meanwhile is the benchmark's to measure.
    constexpr qint64 kBound = servicewatch::ServiceLogLimit::kTruncateBytes;
    constexpr qint64 kMostWritten = kBound * 4;
    for (const Case& c : writers()) {
        const QString dataDir = folderFor(c);
        const std::function<bool()> commit = c.open(dataDir);
        ASSERT_TRUE(commit) << c.writer;
        const QString log = realtime::Store::databasePath(dataDir) + "-wal";
        qint64 largest = 0;
        bool truncated = false;
        int failed = 0;
        {
            HandingReaders readers(realtime::Store::databasePath(dataDir));
            for (qint64 written = 0; written < kMostWritten && !truncated; written += text.size()) {
                failed += commit() ? 0 : 1;
                readers.committed();
                const qint64 size = QFileInfo(log).size();
                largest = std::max(largest, size);
                truncated = truncated || (largest > kBound / 2 && size < kBound / 4);
            }
            EXPECT_GT(readers.handovers(), 0) << c.writer;
        }
        EXPECT_EQ(failed, 0) << c.writer;
        // A log that SQLite's own checkpoint started again at a moment the
        // readers left it free may never come near the bound: bounded all the same.
        EXPECT_TRUE(truncated || largest <= kBound * 2) << c.writer << ": the log reached " << largest << " bytes";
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
