// The shortcuts screens use (record.saveInBackground, query.find..., file.save)
// go through the process-wide client set up once.
#include <QSemaphore>
#include <QTimer>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "BackendFixture.h"
#include "support/ProcessReset.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

// Tests drive the process-wide default client through the shortcut calls on records, queries and
// files. With no default set, each shortcut reports NotSetUp, and background callbacks arrive only
// after the call returns. Once set up with the right app id, a signed-in user can save a file and
// a record, query it back, fetch into a held object, then delete it. QuitWhileBusyTest holds a
// find inside an access-rule read hook, queues more reads and writes behind it, then quits the
// application. A log sink that sees the quit message lets the held read go on, so the stop always
// comes before the next row is read.
class DefaultClientTest : public BackendFixture {};

TEST_F(DefaultClientTest, WithoutSetUpEveryShortcutReportsIt) {
    // Clearing the default client means no shortcut below finds a client, whatever an earlier test
    // left behind.
    Client::setDefaultClient(nullptr);
    auto note = Object::objectWithClassName("Note");
    Error saveError, findError;
    int calls = 0;
    note->saveInBackground([&](bool ok, const Error& e) { EXPECT_FALSE(ok); saveError = e; ++calls; });
    Query("Note").findObjectsInBackground([&](const QList<ObjectPtr>&, const Error& e) { findError = e; ++calls; });
    // Neither callback has run yet: even a background call that fails at once answers later, so
    // calls only reaches 2 inside waitUntil.
    EXPECT_EQ(calls, 0);
    // The blocking file save returns its error directly instead of through a callback.
    EXPECT_EQ(File::fileWithData("x")->save().code, Error::NotSetUp);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(saveError.code, Error::NotSetUp);
    EXPECT_EQ(findError.code, Error::NotSetUp);
}

TEST_F(DefaultClientTest, SetUpThenRecordsQueriesAndFilesWork) {
    service();  // initialises the folder with the test pair
    const SessionResult session = signUpUser("13300000001");
    engine_.reset();
    // A wrong app id fails with BadCredentials and installs no default client, as the next check
    // shows.
    EXPECT_EQ(Client::setApplicationId("wrongappidwrongappidwrongappidwrongappidwrongapp", backendtest::kClientKey,
                                       dataDir(), deviceDir())
                  .code,
              Error::BadCredentials);
    EXPECT_FALSE(Client::defaultClient());
    // An Error converts to false when there is no error, so ASSERT_FALSE here means setup
    // succeeded.
    ASSERT_FALSE(Client::setApplicationId(backendtest::kAppId, backendtest::kClientKey, dataDir(), deviceDir()));
    Client* client = Client::defaultClient();
    ASSERT_TRUE(client);
    bool done = false;
    client->logInWithUsername("13300000001", "secret1", [&](const ObjectPtr& u, const Error&) { done = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    // The payload is 8 header bytes plus 32 filler bytes, 40 bytes in all.
    auto photo = File::fileWithName("document", QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(32, 'p'));
    ASSERT_FALSE(photo->save());  // the blocking save
    auto record = Object::objectWithClassName("Note");
    // The record holds the file inside a list and the user as a pointer; the query below reads
    // both back.
    record->setObject(ValueList{photo}, "files");
    record->setObject(client->currentUser(), "author");
    done = false;
    record->saveInBackground([&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    QList<ObjectPtr> rows;
    done = false;
    Query("Note").whereKeyEqualTo("author", client->currentUser()).findObjectsInBackground(
        [&](const QList<ObjectPtr>& found, const Error&) { rows = found; done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(rows.size(), 1);
    // The file read back through the record has the same url it got when it was saved.
    EXPECT_EQ(rows[0]->objectForKey("files").toList()[0].toFile()->url(), photo->url());
    EXPECT_EQ(rows[0]->objectForKey("author").toObject()->objectId(), session.user.objectId);

    // Fetching fills the very object the caller holds.
    auto held = Object::objectWithoutDataWithClassName("Note", record->objectId());
    ObjectPtr fetched;
    held->fetchInBackground([&](const ObjectPtr& o, const Error&) { fetched = o; });
    ASSERT_TRUE(waitUntil([&] { return bool(fetched); }));
    // The callback gets the very pointer that was fetched, not a new object.
    EXPECT_EQ(fetched, held);
    EXPECT_TRUE(held->isDataAvailable());

    done = false;
    // Saving an empty list still succeeds and calls back with ok.
    Object::saveAllInBackground({}, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    done = false;
    record->deleteInBackground([&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ObjectPtr gone;
    Error missing;
    done = false;
    // After the delete, a lookup by the old id gives a null object and ObjectNotFound.
    Query("Note").getObjectInBackgroundWithId(record->objectId(), [&](const ObjectPtr& o, const Error& e) {
        gone = o;
        missing = e;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(gone);
    EXPECT_EQ(missing.code, Error::ObjectNotFound);
}

// The application quits while the default client has requests queued behind a
// read that is running: the running read gives up, the queued reads are
// answered as stopped without running (the quit waits for none of them), and
// every write queued runs.
class QuitWhileBusyTest : public BackendFixture {
protected:
    // Lets the blocked read go on once the client tells that it is quitting,
    // so the stop has come before the read reaches the next row.
    class ReleaseOnQuit : public spdlog::sinks::base_sink<std::mutex> {
    public:
        // Only a raw pointer is kept, so the semaphore must outlive the sink's place in the
        // logger; the test removes the sink before the semaphore leaves scope.
        explicit ReleaseOnQuit(QSemaphore* gate) : gate_(gate) {}

    protected:
        // Each log message is searched for the quit text; every match releases one permit on the
        // gate.
        void sink_it_(const spdlog::details::log_msg& message) override {
            if (std::string_view(message.payload.data(), message.payload.size()).find("quitting with") !=
                std::string_view::npos)
                gate_->release();
        }
        // Nothing is buffered, so flushing has nothing to do.
        void flush_() override {}

    private:
        QSemaphore* gate_;
    };
};

TEST_F(QuitWhileBusyTest, QueuedReadsAreAnsweredAsStoppedAndWritesRun) {
    signUpUser("13300000001");
    {
        // Enough rows that reading them takes many steps of the service's store.
        QList<SaveOp> rows;
        // 3000 Big rows with fresh ids, plus one Other row with a fixed id that the fetch below
        // uses.
        for (int i = 0; i < 3000; ++i) rows.append({"Big", ServiceEngine::newObjectId(), true, {{"n", i}}, {}});
        rows.append({"Other", "other000001", true, {{"n", 1}}, {}});
        QList<SaveResult> saved;
        ASSERT_FALSE(service().save(Actor::service(), rows, &saved));
    }
    QSemaphore gate, blocked;
    std::atomic_bool gateTimedOut = false;
    std::atomic_int bigReads = 0, otherReads = 0;
    // The read hooks are set on a copy of the opened rule table.
    auto rules = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    ClassRules big = rules->otherClasses;
    // exchange returns true only on the first call, so only the first Big read signals blocked and
    // then waits on the gate; every later read passes straight through.
    big.read = [&, first = std::make_shared<std::atomic_bool>(true)](const RuleContext&, const StoredRecord&) {
        if (first->exchange(false)) {
            blocked.release();
            // Let go by the quit; only a test that went wrong reaches the bound.
            if (!gate.tryAcquire(1, testsupport::kProcessBoundMs)) gateTimedOut = true;
        }
        // Every Big row read is counted, the first included, so the test can show the find stopped
        // short of 1000.
        ++bigReads;
        return ReadAccess::whole();
    };
    rules->classes.insert("Big", big);
    ClassRules other = rules->otherClasses;
    // Other reads are counted to show that the queued fetch and find never reached the store.
    other.read = [&](const RuleContext&, const StoredRecord&) {
        ++otherReads;
        return ReadAccess::whole();
    };
    rules->classes.insert("Other", other);
    ServiceEngine::Options withRules = options();
    withRules.accessRules = rules;
    Error error;
    // The client is built with the hooked rules, so its engine calls the read hooks above.
    auto made = Client::create({backendtest::kAppId, backendtest::kClientKey, dataDir(), deviceDir(), withRules}, &error);
    ASSERT_TRUE(made) << error.localizedDescription.toStdString();
    Client::setDefaultClient(std::move(made));
    Client* client = Client::defaultClient();
    bool signedIn = false;
    client->logInWithUsername("13300000001", "secret1", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    // This note is saved now so the delete queued later has a stored object to remove.
    auto doomed = Object::objectWithClassName("Note");
    bool saved = false;
    doomed->saveInBackground([&](bool ok, const Error&) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return saved; }));

    struct Answer {
        const char* request;
        bool write;
        std::optional<Error> error;
    };
    // Entry i is filled by the i-th request below; write marks which ones must succeed.
    std::vector<Answer> answers = {{"find (running)", false, {}}, {"save", true, {}}, {"fetch", false, {}},
                                   {"find", false, {}},           {"delete", true, {}}};
    std::optional<QString> confirmed;
    Query("Big").setLimit(1000).findObjectsInBackground([&](const QList<ObjectPtr>&, const Error& e) { answers[0].error = e; });
    // The find is now held inside its first Big read, so every request after this queues behind
    // it.
    ASSERT_TRUE(blocked.tryAcquire(1, testsupport::kProcessBoundMs));
    auto note = Object::objectWithClassName("Note");
    note->setObject(QStringLiteral("written as the app quits"), "text");
    note->saveInBackground([&](bool, const Error& e) { answers[1].error = e; });
    Object::objectWithoutDataWithClassName("Other", "other000001")->fetchInBackground(
        [&](const ObjectPtr&, const Error& e) { answers[2].error = e; });
    Query("Other").findObjectsInBackground([&](const QList<ObjectPtr>&, const Error& e) { answers[3].error = e; });
    doomed->deleteInBackground([&](bool, const Error& e) { answers[4].error = e; });
    // This lookup is queued as well and is answered with an empty name.
    client->confirmedUsernameInBackground([&](const QString& name) { confirmed = name; });

    auto sink = std::make_shared<ReleaseOnQuit>(&gate);
    // The sink is added only now, so only the quit message can release the gate.
    spdlog::default_logger()->sinks().push_back(sink);
    // The zero-delay exit runs once exec starts its loop, so exec returns as soon as the client
    // has stopped.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();  // the default client stops as the application is about to quit
    auto& sinks = spdlog::default_logger()->sinks();
    // The sink is removed before gate goes out of scope, since it points at gate.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    EXPECT_FALSE(Client::defaultClient());

    // Callbacks may still arrive after exec returns, so the test waits until all five answers and
    // the name are in.
    ASSERT_TRUE(waitUntil([&] {
        return confirmed && std::all_of(answers.begin(), answers.end(),
                                        [](const Answer& a) { return a.error.has_value(); });
    }));
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.request);
        if (answer.write) {
            // A write queued behind the running read must still run and succeed.
            EXPECT_FALSE(*answer.error) << answer.error->localizedDescription.toStdString();
        } else {
            // Every read, the running one included, is answered with NetworkError and this exact
            // cause.
            EXPECT_EQ(answer.error->code, Error::NetworkError);
            EXPECT_EQ(answer.error->cause, QStringLiteral("the backend client has stopped"));
        }
    }
    // Not looked up: confirmed as nobody.
    EXPECT_EQ(*confirmed, QString());
    EXPECT_FALSE(gateTimedOut) << "the blocked read was let go by its bound, not by the quit";
    // The running find stopped short of the thousand rows it asked for; the other reads never ran.
    EXPECT_LT(bigReads.load(), 1000);
    EXPECT_EQ(otherReads.load(), 0);
    QueryResult notes;
    StoredQuery query;
    query.className = "Note";
    // Reading the store directly as the service shows one Note: doomed was deleted and the note
    // written as the app quit was kept.
    ASSERT_FALSE(service().find(Actor::service(), query, &notes));
    ASSERT_EQ(notes.rows.size(), 1);
    EXPECT_EQ(notes.rows[0].data.value("text").toString(), QStringLiteral("written as the app quits"));
}
