#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <memory>

#include "servicewatch/ServiceFolderWatch.h"
#include "support/TempDataFolder.h"
#include "support/Wait.h"

namespace servicewatchtest {

using servicewatch::ServiceFolderWatch;
using testsupport::waitUntil;

class ServiceFolderWatchTest : public testsupport::TempDataFolder {
protected:
    static constexpr int kHourMs = 3600 * 1000;

    std::unique_ptr<ServiceFolderWatch> watch(const QString& folder, ServiceFolderWatch::Intervals intervals) {
        return std::make_unique<ServiceFolderWatch>(QDir(folder).filePath("service.db"), intervals,
                                                    [this](ServiceFolderWatch::Wake wake) {
                                                        if (wake == ServiceFolderWatch::Wake::Change) ++changes;
                                                        else ++fallbacks;
                                                    });
    }
    std::unique_ptr<SQLite::Database> connect() {
        auto db = std::make_unique<SQLite::Database>(QDir(dataDir()).filePath("service.db").toStdString(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db->exec("PRAGMA journal_mode=WAL");
        db->exec("CREATE TABLE IF NOT EXISTS t (v INTEGER)");
        return db;
    }
    // Waits for a change event, then takes the rest of what the step caused,
    // so the next step counts only its own.
    bool changedOnce() {
        const bool changed = waitUntil([&] { return changes > 0; });
        QCoreApplication::processEvents();
        changes = 0;
        return changed;
    }

    int changes = 0;
    int fallbacks = 0;
};

// With the fallback an hour away, only the watch can report these commits:
// on a log that exists from the start, and on the log the next connection
// makes after the last one closed and took the old one away.
TEST_F(ServiceFolderWatchTest, EveryCommitWakesItAlsoOnALogThatCameBack) {
    auto db = connect();
    auto w = watch(dataDir(), {kHourMs, kHourMs});
    w->start();
    EXPECT_TRUE(w->isWatching());
    db->exec("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(changedOnce()) << "a commit on the log watched from the start";

    db.reset();
    ASSERT_FALSE(QFileInfo::exists(QDir(dataDir()).filePath("service.db-wal")));
    EXPECT_TRUE(changedOnce()) << "the log went with the last connection";
    db = connect();
    db->exec("INSERT INTO t VALUES (2)");
    ASSERT_TRUE(changedOnce()) << "the log came back";
    db->exec("INSERT INTO t VALUES (3)");
    EXPECT_TRUE(changedOnce()) << "a commit on the log that came back";
    EXPECT_TRUE(w->isWatching());
    EXPECT_EQ(fallbacks, 0);

    w->stop();
    db->exec("INSERT INTO t VALUES (4)");
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0) << "a stopped watch reports nothing";
}

// No folder to watch (nor, on some file systems, change events): the quick
// fallback is what notices changes, and wakes the owner.
TEST_F(ServiceFolderWatchTest, WithoutAWatchTheQuickFallbackWakesIt) {
    auto w = watch(rootDir() + "/missing", {kHourMs, 20});
    w->start();
    EXPECT_FALSE(w->isWatching());
    EXPECT_TRUE(waitUntil([&] { return fallbacks >= 2; }));
    EXPECT_EQ(changes, 0);
}

}  // namespace servicewatchtest
