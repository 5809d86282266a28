// What a storage failure tells the app and what it tells the operator.
#include <SQLiteCpp/SQLiteCpp.h>

#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;

class StorageFailureTest : public BackendFixture {};

TEST_F(StorageFailureTest, AFullDiskAndALockTimeOutKeepTheAppsTextAndNameTheCause) {
    auto engine = openEngine();
    ASSERT_TRUE(engine);
    QList<SaveResult> results;
    const auto saveBig = [&](ServiceEngine& e) {
        return e.save(Actor::service(), {SaveOp{"Note", ServiceEngine::newObjectId(), true,
                                                {{"text", QString(200000, 'x')}}, {}}},
                      &results);
    };

    // The file may not grow: as a full disk does.
    const int pages = engine->database().execAndGet("PRAGMA page_count").getInt();
    engine->database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages).toStdString());
    const Error full = saveBig(*engine);
    EXPECT_EQ(full.code, Error::NetworkError) << "the app shows what it shows for an unreachable service";
    EXPECT_TRUE(full.cause.contains("the disk is full")) << full.cause.toStdString();
    engine->database().exec("PRAGMA max_page_count = 1073741823");

    // Another connection holds the write lock past this one's patience.
    ServiceEngine::Options impatient = options();
    impatient.busyTimeoutMs = 50;
    Error error;
    auto second = ServiceEngine::open(dataDir(), impatient, &error);
    ASSERT_TRUE(second) << error.localizedDescription.toStdString();
    Error locked;
    ASSERT_FALSE(engine->runInTransaction([&]() -> Error {
        if (Error e = saveBig(*engine)) return e;
        locked = saveBig(*second);
        return {};
    }));
    EXPECT_EQ(locked.code, Error::NetworkError);
    EXPECT_TRUE(locked.cause.contains("write lock")) << locked.cause.toStdString();
    EXPECT_FALSE(saveBig(*second)) << "once the lock is free the write goes through";
}
