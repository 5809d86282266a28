// The shortcuts screens use (record.saveInBackground, query.find..., file.save)
// go through the process-wide client set up once.
#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

class DefaultClientTest : public BackendFixture {};

TEST_F(DefaultClientTest, WithoutSetUpEveryShortcutReportsIt) {
    Client::setDefaultClient(nullptr);
    auto note = Object::objectWithClassName("Note");
    Error saveError, findError;
    int calls = 0;
    note->saveInBackground([&](bool ok, const Error& e) { EXPECT_FALSE(ok); saveError = e; ++calls; });
    Query("Note").findObjectsInBackground([&](const QList<ObjectPtr>&, const Error& e) { findError = e; ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(File::fileWithData("x")->save().code, Error::NotSetUp);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(saveError.code, Error::NotSetUp);
    EXPECT_EQ(findError.code, Error::NotSetUp);
}

TEST_F(DefaultClientTest, SetUpThenRecordsQueriesAndFilesWork) {
    service();  // initialises the folder with the test pair
    const SessionResult session = signUpUser("13300000001");
    engine_.reset();
    EXPECT_EQ(Client::setApplicationId("wrongappidwrongappidwrongappidwrongappidwrongapp", backendtest::kClientKey,
                                       dataDir(), deviceDir())
                  .code,
              Error::BadCredentials);
    EXPECT_FALSE(Client::defaultClient());
    ASSERT_FALSE(Client::setApplicationId(backendtest::kAppId, backendtest::kClientKey, dataDir(), deviceDir()));
    Client* client = Client::defaultClient();
    ASSERT_TRUE(client);
    bool done = false;
    client->logInWithUsername("13300000001", "secret1", [&](const ObjectPtr& u, const Error&) { done = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    auto photo = File::fileWithName("document", QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(32, 'p'));
    ASSERT_FALSE(photo->save());  // the blocking save
    auto record = Object::objectWithClassName("Note");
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
    EXPECT_EQ(rows[0]->objectForKey("files").toList()[0].toFile()->url(), photo->url());
    EXPECT_EQ(rows[0]->objectForKey("author").toObject()->objectId(), session.user.objectId);

    // Fetching fills the very object the caller holds.
    auto held = Object::objectWithoutDataWithClassName("Note", record->objectId());
    ObjectPtr fetched;
    held->fetchInBackground([&](const ObjectPtr& o, const Error&) { fetched = o; });
    ASSERT_TRUE(waitUntil([&] { return bool(fetched); }));
    EXPECT_EQ(fetched, held);
    EXPECT_TRUE(held->isDataAvailable());

    done = false;
    Object::saveAllInBackground({}, [&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    done = false;
    record->deleteInBackground([&](bool ok, const Error&) { done = ok; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ObjectPtr gone;
    Error missing;
    done = false;
    Query("Note").getObjectInBackgroundWithId(record->objectId(), [&](const ObjectPtr& o, const Error& e) {
        gone = o;
        missing = e;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(gone);
    EXPECT_EQ(missing.code, Error::ObjectNotFound);
}
