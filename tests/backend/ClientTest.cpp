// The client as screens use it: threads, records, files, users, installations.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "BackendFixture.h"
#include "backend/ErrorTexts.h"
#include "backend/SerialWorker.h"
#include "background/BackgroundPriority.h"
#include "servicewatch/ServiceLogLimit.h"
#include "support/ProcessReset.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

namespace {

// Holds what one BoolCallback reported: how often it ran, the last ok flag and error, and the
// thread it ran on. The tests read these fields to check that every completion comes exactly once,
// after the call returns, on the application's thread.
struct Outcome {
    int calls = 0;
    bool ok = false;
    Error error;
    QThread* thread = nullptr;
};

// The callback writes into *out and overwrites ok, error and thread on each run, so a second run
// only shows up in calls. The Outcome must outlive the callback; every caller here waits on
// out->calls before its Outcome leaves scope.
BoolCallback record(Outcome* out) {
    return [out](bool ok, const Error& error) {
        ++out->calls;
        out->ok = ok;
        out->error = error;
        out->thread = QThread::currentThread();
    };
}

}  // namespace

// Each test starts with a client on the device folder "device" over the fixture's data folder.
// service() gives the service side of the same folder, opened lazily by the fixture.
class ClientTest : public BackendFixture {
protected:
    // The base SetUp must run first, so the temporary folder and the default rule table exist
    // before openClient opens the engine and the client on them. The ASSERT ends the test at once
    // if creation failed.
    void SetUp() override {
        BackendFixture::SetUp();
        client = openClient();
        ASSERT_TRUE(client);
    }

    // Runs findObjects on the given client, or on the test's own when c is null. The completion is
    // deferred to the GUI thread, so waitUntil keeps the event loop turning until done is set.
    // rows and done live on this frame, so the method must not return before that. If the wait
    // times out, an empty list comes back along with a failed expectation.
    QList<ObjectPtr> find(const Query& query, Client* c = nullptr) {
        QList<ObjectPtr> rows;
        bool done = false;
        (c ? c : client.get())->findObjects(query, [&](const QList<ObjectPtr>& found, const Error& e) {
            EXPECT_FALSE(e) << e.localizedDescription.toStdString();
            rows = found;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return rows;
    }

    // Same wait pattern for one saveObject: the call only queues the work, so waitUntil keeps the
    // event loop turning until record() has written into out at least once.
    Outcome save(const ObjectPtr& object) {
        Outcome out;
        client->saveObject(object, record(&out));
        EXPECT_TRUE(waitUntil([&] { return out.calls > 0; }));
        return out;
    }

    // Creates the account on the service side through the fixture's SMS flow, then logs this
    // client in with the same phone and password. The password here must stay the one signUpUser
    // uses by default.
    void signIn(const QString& phone) {
        signUpUser(phone);
        bool done = false;
        client->logInWithUsername(phone, "secret1", [&](const ObjectPtr& user, const Error& e) {
            EXPECT_TRUE(user) << e.localizedDescription.toStdString();
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Some tests reset this and create a client with other options over the same device folder.
    std::unique_ptr<Client> client;
};

// Completions are checked on four paths: a normal save, a save started on another thread, an empty
// batch and a delete that fails.
TEST_F(ClientTest, CompletionsRunOnTheGuiThreadOnceAndAfterTheCallReturns) {
    signIn("13800000001");
    Outcome fromGui, fromThread, emptyBatch, failed;
    auto note = Object::objectWithClassName("Note");
    note->setObject("hello", "text");
    client->saveObject(note, record(&fromGui));
    // This is checked before any event loop has run, so a completion that ran synchronously would
    // already have counted.
    EXPECT_EQ(fromGui.calls, 0) << "a completion must never run inside the call";

    // The save is started from a plain std::thread, yet the check at the end still expects its
    // completion on the application's thread.
    std::thread other([&] {
        auto second = Object::objectWithClassName("Note");
        second->setObject("from a worker", "text");
        client->saveObject(second, record(&fromThread));
    });
    other.join();
    // An empty batch writes nothing, but it still gets one completion with ok set, and that
    // completion is deferred like the others.
    client->saveAllObjects({}, record(&emptyBatch));
    // No record has this 24-character id, so the delete is answered with ObjectNotFound.
    client->deleteObject(Object::objectWithoutDataWithClassName("Note", "000000000000000000000000"),
                         record(&failed));
    EXPECT_EQ(emptyBatch.calls, 0);

    // The test waits on the failed delete because it was queued last. waitForIdle then drains the
    // worker, and qWait(20) gives any second, duplicated completion time to arrive before the
    // counts are read.
    ASSERT_TRUE(waitUntil([&] { return failed.calls > 0; }));
    client->waitForIdle();
    QTest::qWait(20);
    // Every outcome must show exactly one call, made on the application's thread.
    for (const Outcome* o : {&fromGui, &fromThread, &emptyBatch, &failed}) {
        EXPECT_EQ(o->calls, 1);
        EXPECT_EQ(o->thread, QCoreApplication::instance()->thread());
    }
    EXPECT_TRUE(fromGui.ok && fromThread.ok && emptyBatch.ok);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.code, Error::ObjectNotFound);
}

// Queries run beside the worker answer as the worker's would: the caller's own
// rows under the read rules, anything saved before they were asked, on the
// GUI thread after the call returns.
TEST_F(ClientTest, QueriesAlongsideAnswerAsTheCallerWithWhatWasSaved) {
    // This copies the shared table from openRules, so Note gets its own read rule without changing
    // the static table. setDefaultTable installs the copy for this test.
    auto table = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    ClassRules members = table->otherClasses;
    // Notes are visible only to a signed-in caller. After logOut the same query must therefore
    // come back empty, which shows the readers answer as the current caller.
    members.read = [](const RuleContext& c, const StoredRecord&) {
        return c.isSignedIn() ? ReadAccess::whole() : ReadAccess::none();
    };
    table->classes.insert("Note", members);
    AccessRules::setDefaultTable(table);

    // Runs one findObjectsAlongside and checks three things: it did not answer inside the call, it
    // answered on the GUI thread, and it answered only once. qWait(10) gives a duplicate
    // completion time to show. The error out-parameter is optional.
    const auto alongside = [&](const Query& query, Error* error = nullptr) {
        QList<ObjectPtr> rows;
        int calls = 0;
        QThread* thread = nullptr;
        client->findObjectsAlongside(query, [&](const QList<ObjectPtr>& found, const Error& e) {
            rows = found;
            if (error) *error = e;
            thread = QThread::currentThread();
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "a completion must never run inside the call";
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        QTest::qWait(10);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
        return rows;
    };

    signIn("13800000001");
    QStringList texts;
    // Each save waits for its answer, so all five notes are committed before any reader is asked.
    for (int i = 0; i < 5; ++i) {
        auto note = Object::objectWithClassName("Note");
        note->setObject(QStringLiteral("note %1").arg(i), "text");
        ASSERT_TRUE(save(note).ok);
        texts << QStringLiteral("note %1").arg(i);
    }
    Query query("Note");
    // "other" matches no note and notes 0, 2 and 4 are not listed, so with ascending text the
    // expected answer is exactly "note 1", "note 3".
    query.whereKeyContainedIn("text", {QStringLiteral("note 1"), QStringLiteral("note 3"), QStringLiteral("other")});
    query.orderByAscending("text");
    QStringList found;
    // There are more rounds than readers, so the answer is checked beyond one pass over the
    // readers, not only on whichever reader answers first.
    for (int round = 0; round < Client::kReaders + 1; ++round) {
        found.clear();
        for (const ObjectPtr& row : alongside(query)) found << row->objectForKey("text").toString();
        EXPECT_EQ(found, (QStringList{"note 1", "note 3"})) << "round " << round;
    }
    // The worker's own query must agree with the readers.
    EXPECT_EQ(find(query).size(), 2);

    client->logOut();
    // Once the client has logged out, the Note read rule gives none, so every round must come back
    // empty.
    for (int round = 0; round < Client::kReaders; ++round) EXPECT_TRUE(alongside(query).isEmpty());

    Error error;
    // The service refuses this class name. The answer must then be empty rows together with a set
    // error, not a missing answer.
    EXPECT_TRUE(alongside(Query("no such class!"), &error).isEmpty());
    EXPECT_TRUE(error);
}

// The stored rows of a query alongside come on the reader's own thread, as
// the caller may read them: hidden fields left out, pointers as stored, and
// what the query includes by "Class/id".
TEST_F(ClientTest, RecordsAlongsideAnswerTheStoredRowsOnTheReader) {
    // Signed-in users see only text and parent on a Note, so "secret" is hidden. Parent rows are
    // readable by anyone, so the included parent can carry its title.
    auto table = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    ClassRules notes = table->otherClasses;
    notes.read = [](const RuleContext& c, const StoredRecord&) {
        return c.isSignedIn() ? ReadAccess::only({"text", "parent"}) : ReadAccess::none();
    };
    table->classes.insert("Note", notes);
    ClassRules parents = table->otherClasses;
    parents.read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
    table->classes.insert("Parent", parents);
    AccessRules::setDefaultTable(table);

    // The completion runs on the reader's thread, not the GUI thread. So the result goes through a
    // shared_ptr copied into the lambda, and calls and thread are atomics. The function returns a
    // copy of the result and the thread the answer came on.
    const auto records = [&](const Query& query, Error* error = nullptr) {
        std::shared_ptr<QueryResult> result = std::make_shared<QueryResult>();
        std::atomic_int calls = 0;
        std::atomic<QThread*> thread = nullptr;
        client->findRecordsAlongside(query, [=, &calls, &thread](const QueryResult& found, const Error& e) {
            *result = found;
            if (error) *error = e;
            thread = QThread::currentThread();
            ++calls;
        });
        // Waits for a write made on another thread, which is why calls is read through load().
        EXPECT_TRUE(waitUntil([&] { return calls.load() > 0; }));
        QTest::qWait(10);
        EXPECT_EQ(calls.load(), 1);
        return std::make_pair(*result, thread.load());
    };

    signIn("13800000001");
    auto parent = Object::objectWithClassName("Parent");
    parent->setObject(QStringLiteral("the parent"), "title");
    ASSERT_TRUE(save(parent).ok);
    for (int i = 0; i < 3; ++i) {
        auto note = Object::objectWithClassName("Note");
        note->setObject(QStringLiteral("note %1").arg(i), "text");
        note->setObject(QStringLiteral("secret %1").arg(i), "secret");
        // Only note 1 points at the parent. So rows[0] is the row that carries the pointer and
        // pulls in the included record.
        if (i == 1) note->setObject(parent, "parent");
        ASSERT_TRUE(save(note).ok);
    }
    Query query("Note");
    // The integer 7 matches no text, and note 0 is not listed, so two rows are expected.
    query.whereKeyContainedIn("text", {QStringLiteral("note 1"), QStringLiteral("note 2"), 7});
    query.orderByAscending("text").includeKey("parent");
    const auto [result, thread] = records(query);
    // Unlike findObjectsAlongside, this answer is delivered on the reader's own thread rather than
    // the GUI thread.
    EXPECT_NE(thread, QCoreApplication::instance()->thread());
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rows[0].data.value("text").toString(), "note 1");
    EXPECT_EQ(result.rows[1].data.value("text").toString(), "note 2");
    for (const StoredRecord& row : result.rows) EXPECT_FALSE(row.data.contains("secret"));
    // The pointer stays in its stored JSON form, with __type, className and objectId, instead of
    // becoming an Object.
    const QJsonObject pointer = result.rows[0].data.value("parent").toObject();
    EXPECT_EQ(pointer.value("__type").toString(), "Pointer");
    EXPECT_EQ(pointer.value("objectId").toString(), parent->objectId());
    // Included records are keyed "Class/objectId".
    ASSERT_TRUE(result.included.contains("Parent/" + parent->objectId()));
    EXPECT_EQ(result.included.value("Parent/" + parent->objectId()).data.value("title").toString(), "the parent");

    client->logOut();
    EXPECT_TRUE(records(query).first.rows.isEmpty());
    Error error;
    EXPECT_TRUE(records(Query("no such class!"), &error).first.rows.isEmpty());
    EXPECT_TRUE(error);
}

// A query alongside goes to a reader with nothing to do: queued behind a
// slow read on one reader while the other idles, it would wait for no reason.
TEST_F(ClientTest, AQueryAlongsideDoesNotWaitBehindASlowReadWhileAReaderIsFree) {
    // The flag is shared through a shared_ptr, so the rule lambda copied into the table keeps it
    // alive on whichever reader runs it.
    const auto held = std::make_shared<std::atomic_bool>(true);
    auto table = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    ClassRules open = table->otherClasses;
    open.read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
    ClassRules slow = open;
    // Holds its reader until the test lets go (or long past any wait below).
    slow.read = [held](const RuleContext&, const StoredRecord&) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (held->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ReadAccess::whole();
    };
    table->classes.insert("Note", open);
    table->classes.insert("Slow", slow);
    AccessRules::setDefaultTable(table);
    // Writes one record into each class as the service actor under a fresh id, so each class has
    // exactly one row.
    for (const char* cls : {"Note", "Slow"}) {
        QList<SaveResult> results;
        ASSERT_FALSE(service().save(Actor::service(),
                                    {SaveOp{cls, ServiceEngine::newObjectId(), true, {{"text", "x"}}, {}}}, &results));
    }

    bool slowAnswered = false;
    // This query takes one reader and stays in the slow rule until held is cleared.
    client->findObjectsAlongside(Query("Slow"), [&](const QList<ObjectPtr>& rows, const Error& e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(rows.size(), 1);
        slowAnswered = true;
    });
    // One after the other, each asked once the previous one answered: every
    // turn of the readers comes by.
    int quick = 0;
    // The queries are strictly one after another, each asked only after the previous one answered.
    // If any were put on the held reader, its waitUntil would time out, the loop would break and
    // quick would fall short of 2 * kReaders.
    for (int i = 0; i < 2 * Client::kReaders; ++i) {
        bool answered = false;
        client->findObjectsAlongside(Query("Note"), [&](const QList<ObjectPtr>& rows, const Error& e) {
            EXPECT_FALSE(e);
            EXPECT_EQ(rows.size(), 1);
            answered = true;
        });
        if (!waitUntil([&] { return answered; })) break;
        ++quick;
    }
    // All the quick queries are done while the slow one is still held.
    EXPECT_FALSE(slowAnswered);
    // The reader is released before the count is checked, so the slow read finishes even when that
    // expectation fails.
    held->store(false);
    EXPECT_EQ(quick, 2 * Client::kReaders) << "a query waited behind the slow read";
    EXPECT_TRUE(waitUntil([&] { return slowAnswered; }));
}

// The client's worker and readers run below the thread that made them (the
// GUI thread), so a GUI thread that wakes does not queue behind them.
TEST(SerialWorkerTest, RunsBelowTheGuiThread) {
    // A higher nice value means a lower priority, and 19 is the top of the range. A caller already
    // at 19 could show no drop, so the test is skipped.
    const int gui = background::currentThreadNice();
    if (gui >= 19) GTEST_SKIP() << "the test already runs at the lowest priority";
    // The app's own priority for its background threads, not the tests'.
    background::setNiceOffset(background::kNiceOffset);
    SerialWorker worker;
    int nice = gui;
    // runAndWait runs the lambda on the worker's thread and blocks until it returns. nice
    // therefore holds the worker's value when the next line runs.
    worker.runAndWait([&] { nice = background::currentThreadNice(); });
    // Runs before the expectations, so a failed check cannot skip it.
    testsupport::resetProcessState();
    // The worker's nice value is the caller's plus the offset, capped at 19. For example, a caller
    // at 15 with an offset of 10 gives min(19, 25) = 19.
    EXPECT_EQ(nice, std::min(19, gui + background::kNiceOffset));
    EXPECT_EQ(background::currentThreadNice(), gui) << "the caller keeps its own";
}

// Round-trips every value kind through a second device, then has two holders change different keys
// of the same record.
TEST_F(ClientTest, RecordsKeepEveryValueTypeAndWriteOnlyChangedKeys) {
    signIn("13800000002");
    auto target = Object::objectWithClassName("Note");
    target->setObject("target", "text");
    ASSERT_TRUE(save(target).ok);

    // Millisecond precision in UTC; the date must come back equal.
    const QDateTime when = QDateTime::fromString("2024-05-06T07:08:09.123Z", Qt::ISODateWithMs);
    auto rich = Object::objectWithClassName("Note");
    rich->setObject(Value::null(), "nothing");
    rich->setObject(true, "flag");
    // 2^40 does not fit in 32 bits, so this checks the integer width kept in storage.
    rich->setObject(qint64(1) << 40, "big");
    rich->setObject(2.5, "ratio");
    rich->setObject("文本", "text");
    rich->setObject(when, "when");
    // Holds a zero byte and a byte of 0xff, so the blob must travel as bytes, not as text.
    rich->setObject(QByteArray("\x00\x01\xff", 3), "blob");
    // The list and the dictionary each hold a pointer to target, so nested pointers are stored as
    // well.
    rich->setObject(ValueList{1, "two", target}, "list");
    rich->setObject(ValueMap{{"inner", target}, {"n", 3}}, "dict");
    rich->setObject(target, "link");
    ASSERT_TRUE(save(rich).ok);
    // A new record gets a 24-character id. createdAt equals updatedAt because nowMs has not moved
    // since the record was created.
    EXPECT_EQ(rich->objectId().size(), 24);
    EXPECT_TRUE(rich->createdAt().isValid());
    EXPECT_EQ(rich->createdAt(), rich->updatedAt());

    // The second client has its own device folder and signs in as the same user, then reads
    // through its own worker.
    auto other = openClient("device2");
    bool signedIn = false;
    other->logInWithUsername("13800000002", "secret1", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    const auto rows = find(Query("Note").whereKeyEqualTo("objectId", rich->objectId()), other.get());
    ASSERT_EQ(rows.size(), 1);
    const ObjectPtr back = rows.first();
    // The whole dictionary must be equal, nested pointers included.
    EXPECT_EQ(back->dictionary(), rich->dictionary());
    EXPECT_TRUE(back->objectForKey("nothing").isNull());
    EXPECT_EQ(back->objectForKey("big").toInteger(), qint64(1) << 40);
    EXPECT_EQ(back->objectForKey("when").toDate(), when);
    // A pointer's class and id are readable without a fetch.
    EXPECT_EQ(back->objectForKey("link").toObject()->objectId(), target->objectId());
    EXPECT_EQ(back->objectForKey("link").toObject()->className(), "Note");
    // A pointer comes back as an object with only its class and id, holding no data.
    EXPECT_FALSE(back->objectForKey("link").toObject()->isDataAvailable());

    // Two holders change different keys: both changes survive.
    back->setObject("changed by the second", "text");
    // rich sets flag and drops ratio, while back changes only text. Both start from the same
    // stored version.
    rich->setObject(false, "flag");
    rich->removeObjectForKey("ratio");
    // The clock moves on, so this save's updatedAt lands after createdAt, which the last check
    // relies on.
    nowMs += 1000;
    ASSERT_TRUE(save(rich).ok);
    Outcome second;
    // The second device saves after the first. Its three checks pass only if it writes no more
    // than its changed key: text takes its value, while flag and ratio keep the first device's
    // changes.
    other->saveObject(back, record(&second));
    ASSERT_TRUE(waitUntil([&] { return second.calls > 0; }));
    ASSERT_TRUE(second.ok);
    const auto merged = find(Query("Note").whereKeyEqualTo("objectId", rich->objectId()));
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0]->objectForKey("text").toString(), "changed by the second");
    EXPECT_EQ(merged[0]->objectForKey("flag").toBool(), false);
    EXPECT_FALSE(merged[0]->containsKey("ratio"));
    EXPECT_GT(merged[0]->updatedAt(), merged[0]->createdAt());
}

// The batch must be all or nothing: one refused write leaves no write of the batch stored.
TEST_F(ClientTest, AFailingWriteInASaveManyLeavesNothingWritten) {
    signIn("13800000003");
    auto first = Object::objectWithClassName("Note");
    first->setObject(1, "n");
    // Catalogue has a read rule but no save rule in openRules, so a user's save of it is refused
    // with Forbidden.
    auto forbidden = Object::objectWithClassName("Catalogue");  // service only
    forbidden->setObject("x", "name");
    auto third = Object::objectWithClassName("Note");
    third->setObject(3, "n");
    auto existing = Object::objectWithClassName("Note");
    existing->setObject(0, "n");
    // existing is stored with n = 0 first, and its change to 99 then becomes part of the batch.
    ASSERT_TRUE(save(existing).ok);
    existing->setObject(99, "n");

    Outcome out;
    // The refused record is third in the batch, so the writes before it, existing and first, must
    // be undone as well.
    client->saveAllObjects({existing, first, forbidden, third}, record(&out));
    ASSERT_TRUE(waitUntil([&] { return out.calls > 0; }));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error.code, Error::Forbidden);
    // first gets no id, because ids are handed back only when a save succeeds.
    EXPECT_TRUE(first->objectId().isEmpty());
    const auto rows = find(Query("Note"));
    // Only existing's row is stored, and it still holds its old n of 0.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectForKey("n").toInteger(), 0);
    EXPECT_TRUE(find(Query("Catalogue")).isEmpty());
    // The failed keys are still pending: a retry writes them.
    EXPECT_EQ(existing->pendingChanges().set.value("n").toInteger(), 99);
}

TEST_F(ClientTest, FilesAreStoredUnderRandomIdsAndLoadableByUrl) {
    // Only a signed-in user stores files.
    EXPECT_EQ(client->saveFileNow(File::fileWithData("anonymous")).code, Error::NotSignedIn);
    signIn("13800000004");
    // named and unnamed hold the same bytes. unnamed has no name and still gets image/png, so the
    // mime type is judged from the bytes.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(64, 'x');
    auto named = File::fileWithName("userheadimage.png", png);
    auto unnamed = File::fileWithData(png);
    // The name contains path parts, yet the check below expects the stored file directly in the
    // files folder.
    auto hostile = File::fileWithName("../../escape.sh", "echo");
    Outcome a, c;
    client->saveFile(named, record(&a));
    client->saveFile(hostile, record(&c));
    // Called while the two other saves are still queued; it returns once its own file is stored.
    const Error blocking = client->saveFileNow(unnamed);
    EXPECT_FALSE(blocking);
    EXPECT_TRUE(unnamed->isSaved());
    ASSERT_TRUE(waitUntil([&] { return a.calls && c.calls; }));
    // For every file, the folder is dataDir/files and the stored file name differs from the given
    // name, so the given name never picks the path.
    for (const FilePtr& f : {named, unnamed, hostile}) {
        const QUrl url(f->url());
        ASSERT_TRUE(url.isLocalFile()) << f->url().toStdString();
        const QString path = url.toLocalFile();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dataDir() + "/files").absoluteFilePath());
        EXPECT_NE(QFileInfo(path).fileName(), QFileInfo(f->name()).fileName());
    }
    QFile stored(QUrl(named->url()).toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), png);
    EXPECT_EQ(named->mimeType(), "image/png");
    EXPECT_EQ(unnamed->mimeType(), "image/png");
    EXPECT_TRUE(named->url().endsWith(".png"));

    // A record holding an unsaved file is refused rather than saved half.
    auto doc = Object::objectWithClassName("Note");
    // This file was never saved, so the record is refused with UnsavedFile before anything is
    // written.
    doc->setObject(File::fileWithData("raw"), "file");
    const Outcome refused = save(doc);
    EXPECT_EQ(refused.error.code, Error::UnsavedFile);
    // A list of two saved files goes in, and the key with the unsaved file is removed, so the next
    // save can go through.
    doc->setObject(ValueList{named, unnamed}, "files");
    doc->removeObjectForKey("file");
    ASSERT_TRUE(save(doc).ok);
    const auto rows = find(Query("Note"));
    ASSERT_EQ(rows.size(), 1);
    const auto files = rows[0]->objectForKey("files").toList();
    ASSERT_EQ(files.size(), 2);
    // The file values come back with the same url and with the name given when they were made.
    EXPECT_EQ(files[0].toFile()->url(), named->url());
    EXPECT_EQ(files[0].toFile()->name(), "userheadimage.png");
}

// Of a file's given name only a plain suffix, matched whole, goes into the
// stored name; anything else gives way to the suffix of what the bytes are.
// (A client's file names are short texts; the service's own, as the operator
// tool stores them, are not checked so.)
TEST_F(ClientTest, AStoredFileTakesOnlyAPlainSuffixFromItsName) {
    // These are the same bytes as in the previous test, so the suffix to fall back on is png.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(64, 'x');
    const struct {
        const char* name;
        const char* storedSuffix;
    } cases[] = {
        {"photo.png", "png"},   {"photo.JPG", "JPG"},     {"photo.png\n", "png"},
        {"photo.\npng", "png"}, {"photo.png\n\n", "png"}, {"photo", "png"},
    };
    // The service stores the bytes under each name in turn. "photo.JPG" keeps its own suffix, case
    // included, though the bytes are the same. "photo.\npng" and "photo" have no plain suffix, so
    // they fall back to png.
    for (const auto& c : cases) {
        // Newlines are shown as \n in the trace, so every case prints on one line.
        SCOPED_TRACE(QString::fromUtf8(c.name).replace('\n', "\\n").toStdString());
        StoredFile file;
        const Error error = service().saveFile(png, QString::fromUtf8(c.name), &file);
        ASSERT_FALSE(error) << error.localizedDescription.toStdString();
        const QFileInfo stored(QUrl(file.url).toLocalFile());
        EXPECT_TRUE(stored.isFile());
        EXPECT_EQ(stored.suffix(), c.storedSuffix);
        // No newline in a given name may reach the stored file's name.
        EXPECT_FALSE(stored.fileName().contains('\n'));
    }
}

// Every reader's device opens a record's file: a client may only name a file
// the service keeps, never a path or address of its choosing.
TEST_F(ClientTest, FileValuesNameOnlyTheServicesOwnFiles) {
    // The actor is the new user's session as the service resolves it, so the saves below run under
    // the user rules.
    const SessionResult session = signUpUser("13800000005");
    Actor actor;
    ASSERT_FALSE(service().actorForSession(session.sessionToken, &actor));
    StoredFile stored;
    // A real stored file gives the store's folder: section(..., 0, -2) drops the last path
    // segment.
    ASSERT_FALSE(service().saveFile(actor, "png bytes", "photo.png", &stored));
    const QString files = QUrl(stored.url).toLocalFile().section('/', 0, -2);
    // A link inside the store that leads outside it; its url looks like one of the store's own
    // files.
    ASSERT_TRUE(QFile::link("/etc/passwd", files + "/link.png"));
    // Builds a File value in stored JSON form in which only the url varies between cases.
    const auto file = [](const QString& url) {
        return QJsonObject{{"__type", "File"}, {"id", "f1"}, {"name", "photo.png"}, {"url", url}};
    };
    struct Case {
        const char* what;
        QJsonValue value;
        Error::Code expected;
    } cases[] = {
        {"a stored file", file(stored.url), Error::None},
        {"stored files in a list", QJsonArray{file(stored.url), file(stored.url)}, Error::None},
        {"a file elsewhere", file("file:///etc/passwd"), Error::InvalidValue},
        {"a device", file("file:///dev/zero"), Error::InvalidValue},
        {"a link out of the store", file(QUrl::fromLocalFile(files + "/link.png").toString()), Error::InvalidValue},
        {"a way out by name", file(QUrl::fromLocalFile(files).toString() + "/../service.db"), Error::InvalidValue},
        {"the store's folder", file(QUrl::fromLocalFile(files).toString()), Error::InvalidValue},
        {"a web address", file("https://example.org/a.png"), Error::InvalidValue},
        {"no address", file(""), Error::InvalidValue},
        {"one bad file in a list", QJsonArray{file(stored.url), file("file:///dev/zero")}, Error::InvalidValue},
        {"inside a dictionary", QJsonObject{{"cover", file("file:///dev/zero")}}, Error::InvalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case creates a new Note with one "file" field. A refused save must leave no record,
        // so get answers ObjectNotFound for it.
        const SaveOp op{"Note", ServiceEngine::newObjectId(), true, QJsonObject{{"file", c.value}}, {}};
        QList<SaveResult> results;
        EXPECT_EQ(service().save(actor, {op}, &results).code, c.expected);
        StoredRecord record;
        EXPECT_EQ(service().get(actor, "Note", op.objectId, &record).code,
                  c.expected == Error::None ? Error::None : Error::ObjectNotFound);
    }
    // A sign-up's own fields are held to the same.
    ASSERT_FALSE(service().requestSmsCode("13800000006"));
    ASSERT_FALSE(service().verifySmsCode("13800000006", lastCode("13800000006")));
    SessionResult refused;
    // The extra fields of a sign-up go through the same file check.
    EXPECT_EQ(service().signUp("13800000006", "secret1", "13800000006",
                               {{"headImage", file("file:///dev/zero")}}, &refused).code,
              Error::InvalidValue);
}

TEST_F(ClientTest, SetUpRefusesAWrongAccountPairOrAnUninitialisedFolder) {
    Error error;
    // The app id is not the one the folder was initialised with, so creation fails with
    // BadCredentials and no client.
    auto wrong = Client::create({"wrongappidwrongappidwrongappidwrongappidwrongapp", backendtest::kClientKey, dataDir(), deviceDir(), options()}, &error);
    EXPECT_FALSE(wrong);
    EXPECT_EQ(error.code, Error::BadCredentials);
    // The error carries the shared text from ErrorTexts.
    EXPECT_EQ(error.localizedDescription, texts::kBadCredentials);
    auto wrongKey = Client::create({backendtest::kAppId, "x", dataDir(), deviceDir(), options()}, &error);
    EXPECT_FALSE(wrongKey);
    EXPECT_EQ(error.code, Error::BadCredentials);
    // The folder under rootDir()/empty was never initialised by a service, so creation fails with
    // NotInitialised.
    auto fresh = Client::create({backendtest::kAppId, backendtest::kClientKey, rootDir() + "/empty",
                                 deviceDir(), options()},
                                &error);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(error.code, Error::NotInitialised);
}

TEST_F(ClientTest, InstallationKeepsItsTokenAndReceivesItsPushes) {
    QByteArray token;
    // The token comes through the callback after the call returns and is 32 bytes long.
    client->registerForRemoteNotifications([&](const QByteArray& t) { token = t; });
    ASSERT_TRUE(waitUntil([&] { return !token.isEmpty(); }));
    EXPECT_EQ(token.size(), 32);

    ObjectPtr installation = client->currentInstallation();
    // Each call returns the same shared object.
    EXPECT_EQ(installation, client->currentInstallation());
    // Stores the token on the installation. The last check reads it back as the token's hex text.
    Client::setDeviceTokenFromData(installation, token);
    installation->setObject("doctorProd", "deviceProfile");
    ASSERT_TRUE(save(installation).ok);

    // Only the watch on the service's database can bring pushes here: the
    // poll behind it waits an hour.
    client->setPushPollInterval(3600 * 1000);
    QList<QVariantMap> received;
    // A push queued while there is no handler yet (its commit's wake finds
    // none) comes when one is set, without another commit.
    ASSERT_FALSE(service().enqueuePush(installation->objectId(),
                                       {{"href", "http://example.invalid/a"}, {"title", "T"}}));
    QTest::qWait(200);
    // The handler is set after the push was queued and 200 ms have passed. The push must still
    // arrive, with no further commit.
    client->setRemoteNotificationHandler([&](const QVariantMap& p) { received << p; });
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received[0].value("href").toString(), "http://example.invalid/a");
    ASSERT_FALSE(service().enqueuePush(installation->objectId(), {{"href", "http://example.invalid/b"}}));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1].value("href").toString(), "http://example.invalid/b");
    // The extra wait gives a repeated delivery time to show before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(received.size(), 2) << "a push is delivered once";

    // The next launch on this device finds the same installation and token.
    client.reset();
    // client.reset() closes the first client, and the new one opens the same device folder.
    auto again = openClient();
    EXPECT_EQ(again->currentInstallation()->objectId(), installation->objectId());
    QByteArray tokenAgain;
    again->registerForRemoteNotifications([&](const QByteArray& t) { tokenAgain = t; });
    ASSERT_TRUE(waitUntil([&] { return !tokenAgain.isEmpty(); }));
    EXPECT_EQ(tokenAgain, token);
    const auto rows = find(Query("_installation").whereKeyEqualTo("deviceProfile", "doctorProd"), again.get());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectForKey("deviceToken").toString(), QString::fromLatin1(token.toHex()));
}

TEST_F(ClientTest, AnInstallationIsChangedOnlyFromTheDeviceThatMadeIt) {
    ObjectPtr mine = client->currentInstallation();
    // This save is made with no one signed in. It goes through because the _installation save rule
    // accepts every caller.
    mine->setObject("aa", "deviceToken");
    ASSERT_TRUE(save(mine).ok);
    // The device's credential is readable by the user alone.
    const QFileInfo key(deviceDir() + "/backend/deviceKey");
    ASSERT_TRUE(key.exists());
    // None of the group or other read and write bits may be set.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

    // Another device that learned the id can neither re-point nor take it.
    auto other = openClient("other-device");
    // Builds the object from the id alone, as another device would.
    auto adopted = Object::objectWithoutDataWithClassName("_installation", mine->objectId());
    adopted->setObject("ff", "deviceToken");
    Outcome refused;
    other->saveObject(adopted, record(&refused));
    ASSERT_TRUE(waitUntil([&] { return refused.calls > 0; }));
    EXPECT_FALSE(refused.ok);
    // The other device is answered with ObjectNotFound, and the stored token stays "aa".
    EXPECT_EQ(refused.error.code, Error::ObjectNotFound);
    StoredRecord stored;
    // The service actor reads the record directly, so the check sees what is actually stored.
    ASSERT_FALSE(service().get(Actor::service(), "_installation", mine->objectId(), &stored));
    EXPECT_EQ(stored.data.value("deviceToken").toString(), "aa");

    // Its own device still can.
    mine->setObject("bb", "deviceToken");
    EXPECT_TRUE(save(mine).ok);
    ASSERT_FALSE(service().get(Actor::service(), "_installation", mine->objectId(), &stored));
    EXPECT_EQ(stored.data.value("deviceToken").toString(), "bb");
}

TEST_F(ClientTest, SavingANewRecordTwiceBeforeTheFirstAnswerCreatesOneRecord) {
    signIn("13800000005");
    auto note = Object::objectWithClassName("Note");
    note->setObject(1, "n");
    Outcome first, second, both;
    // Both saves of the same new object are queued before either one answers, and the second one
    // carries n = 2. Only one record may come of them, and it must hold 2.
    client->saveObject(note, record(&first));
    note->setObject(2, "n");
    client->saveObject(note, record(&second));
    auto other = Object::objectWithClassName("Note");
    other->setObject("x", "text");
    // The same object appears twice in one batch and must create a single record.
    client->saveAllObjects({other, other}, record(&both));
    ASSERT_TRUE(waitUntil([&] { return first.calls && second.calls && both.calls; }));
    EXPECT_TRUE(first.ok && second.ok && both.ok);
    const auto rows = find(Query("Note").orderByAscending("createdAt"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->objectId(), note->objectId());
    EXPECT_EQ(rows[0]->objectForKey("n").toInteger(), 2);

    // A creation that fails leaves the record new: the next save creates it.
    auto refused = Object::objectWithClassName("Catalogue");
    refused->setObject("x", "name");
    const Outcome denied = save(refused);
    EXPECT_EQ(denied.error.code, Error::Forbidden);
    EXPECT_TRUE(refused->isNew());
    auto retry = Object::objectWithClassName("Note");
    // The first save is refused with UnsavedFile. Once the key is removed, the same object is
    // created, which gives the third Note.
    retry->setObject(File::fileWithData("unsaved"), "file");
    EXPECT_EQ(save(retry).error.code, Error::UnsavedFile);
    retry->removeObjectForKey("file");
    EXPECT_TRUE(save(retry).ok);
    EXPECT_EQ(find(Query("Note")).size(), 3);
}

TEST_F(ClientTest, AServiceThatStaysBusyReportsANetworkFailure) {
    signIn("13800000006");
    client.reset();
    auto opts = options();
    // The client waits only 50 ms for the database lock.
    opts.busyTimeoutMs = 50;
    Error error;
    // The client is recreated with the shorter wait on the same device folder that signIn used.
    client = Client::create({backendtest::kAppId, backendtest::kClientKey, dataDir(), rootDir() + "/device", opts},
                            &error);
    ASSERT_TRUE(client);
    // Another process holds the write lock for longer than the client waits.
    SQLite::Database other((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    auto note = Object::objectWithClassName("Note");
    const Outcome busy = save(note);
    // The lock is not released within 50 ms, so the save fails with NetworkError and its shared
    // text.
    EXPECT_EQ(busy.error.code, Error::NetworkError);
    EXPECT_EQ(busy.error.localizedDescription, texts::kNetworkError);
    // Committing releases the lock, and the same object is then saved again.
    other.exec("COMMIT");
    EXPECT_TRUE(save(note).ok) << "the same save goes through once the lock is free";
}

// A read that runs past the client's bound (here, one whose read rule takes
// the whole bound over a row) is stopped at its next row and answered as a
// network failure, on the worker (a query matching another, whose inner query
// is the one stopped) and on a reader alike; and it lets go of its snapshot,
// so the log is truncated at the next commit past its bound.
TEST_F(ClientTest, AReadPastItsBoundIsStoppedAndLetsGoOfTheLog) {
    // The bound is passed as the last field of Client::create's options.
    static constexpr int kBoundMs = 100;
    // exchange(false) lets only the first row read after each arming take the whole bound; later
    // rows read at once.
    const auto slow = std::make_shared<std::atomic_bool>(false);
    auto table = std::make_shared<AccessRuleTable>(*backendtest::openRules());
    ClassRules notes = table->otherClasses;
    // Spins for the full bound on a single row, so the read is past its bound by the time it
    // reaches the next row.
    notes.read = [slow](const RuleContext&, const StoredRecord&) {
        if (slow->exchange(false)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
            while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
        return ReadAccess::whole();
    };
    table->classes.insert("Note", notes);
    AccessRules::setDefaultTable(table);

    QString first;
    // The first note points at itself and the others at the first, so every ref matches a Note for
    // the inner query.
    for (int i = 0; i < 3; ++i) {
        const QString id = ServiceEngine::newObjectId();
        QJsonObject data{{"text", QStringLiteral("note %1").arg(i)}};
        data.insert("ref", pointer("Note", first.isEmpty() ? id : first));
        QList<SaveResult> results;
        ASSERT_FALSE(service().save(Actor::service(), {SaveOp{"Note", id, true, data, {}}}, &results));
        if (first.isEmpty()) first = id;
    }
    // The client is recreated with the bound; the engine and its records stay as they are.
    client.reset();
    Error error;
    client = Client::create(
        {backendtest::kAppId, backendtest::kClientKey, dataDir(), rootDir() + "/device", options(), kBoundMs}, &error);
    ASSERT_TRUE(client);

    struct Case {
        const char* read;
        std::function<void(const ArrayCallback&)> ask;
    };
    const Case cases[] = {
        {"a query matching another", [&](const ArrayCallback& answer) {
             client->findObjects(Query("Note").whereKeyMatchesQuery("ref", Query("Note")), answer);
         }},
        {"a query alongside", [&](const ArrayCallback& answer) {
             client->findObjectsAlongside(Query("Note"), answer);
         }},
    };
    // Each case re-arms the slow row and expects an answer of NetworkError with no rows.
    for (const Case& c : cases) {
        *slow = true;
        bool answered = false;
        QList<ObjectPtr> rows;
        c.ask([&](const QList<ObjectPtr>& found, const Error& e) {
            rows = found;
            error = e;
            answered = true;
        });
        ASSERT_TRUE(waitUntil([&] { return answered; })) << c.read;
        EXPECT_EQ(error.code, Error::NetworkError) << c.read;
        EXPECT_EQ(error.localizedDescription, texts::kNetworkError) << c.read;
        EXPECT_TRUE(rows.isEmpty()) << c.read;
    }

    // No reader of the client is left inside the log.
    const QString log = dataDir() + "/service.db-wal";
    // Each filler row is about 60000 characters, so every commit grows the log.
    const QJsonObject text{{"text", QString(60000, QLatin1Char('a'))}};
    qint64 largest = 0;
    bool truncated = false;
    // Writing stops once a truncation is seen, or after about twice kTruncateBytes has been
    // written.
    for (qint64 written = 0; !truncated && written < servicewatch::ServiceLogLimit::kTruncateBytes * 2;
         written += 60000) {
        QList<SaveResult> results;
        ASSERT_FALSE(service().save(Actor::service(), {SaveOp{"Filler", ServiceEngine::newObjectId(), true, text, {}}},
                                    &results));
        const qint64 size = QFileInfo(log).size();
        // Truncation counts only after the log has grown past half of kTruncateBytes and then
        // shrunk. A log of, say, 0.6 of the limit that drops to a few rows' size counts; one still
        // growing does not.
        truncated = largest > servicewatch::ServiceLogLimit::kTruncateBytes / 2 && size < largest;
        largest = std::max(largest, size);
    }
    EXPECT_TRUE(truncated) << "the log reached " << largest << " bytes";
}
