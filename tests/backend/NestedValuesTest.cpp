// How deep a client may nest a record's field, and what a read meets when a
// stored record's text cannot be read back: an error naming the record, never
// a record without fields or one left out.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "BackendFixture.h"
#include "backend/ErrorTexts.h"
#include "backend/WriteBounds.h"
#include "support/NestedJson.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

// Checks the nesting bound on client writes and how each read path reports a stored record that
// cannot be parsed back.
class NestedValuesTest : public BackendFixture {
protected:
    using Kind = testsupport::Nesting;
    static QJsonValue nested(Kind kind, int levels) { return testsupport::nestedJson(kind, levels, QStringLiteral("病史")); }

    // The same as the client's values: lists and dictionaries.
    static Value nestedValue(int levels) {
        Value value = QStringLiteral("病史");
        for (int level = 0; level < levels; ++level) {
            if (level % 2 == 0) value = ValueList{1, value};
            else value = ValueMap{{"a", 1}, {"b", value}};
        }
        return value;
    }

    // Saves a new record under a fresh id as the given actor. When error is given, the outcome is
    // handed back unchecked; otherwise success is expected. The id is returned either way, so a
    // caller can show that nothing was stored under it.
    QString put(const Actor& actor, const QString& cls, const QJsonObject& data, Error* error = nullptr) {
        const QString id = ServiceEngine::newObjectId();
        QList<SaveResult> results;
        const Error e = service().save(actor, {SaveOp{cls, id, true, data, {}}}, &results);
        if (error) *error = e;
        else EXPECT_FALSE(e) << e.cause.toStdString();
        return id;
    }
};

TEST_F(NestedValuesTest, AClientsFieldNestsAsDeepAsTheBoundAndNoDeeper) {
    constexpr int kBound = WriteBounds::kMaximumNesting;
    // Pins the bound at 32 because the cause text checked below names "32 levels" literally.
    static_assert(kBound == 32);
    const Actor patient = Actor::user("patient");
    struct Case {
        const char* what;
        Kind kind;
        int levels;
    };
    // Three shapes, each tried one below, at and one above the bound, plus one value 2,000 arrays
    // deep.
    const Case cases[] = {
        {"arrays, one below", Kind::Arrays, kBound - 1},   {"arrays, at the bound", Kind::Arrays, kBound},
        {"arrays, one above", Kind::Arrays, kBound + 1},   {"objects, one below", Kind::Objects, kBound - 1},
        {"objects, at the bound", Kind::Objects, kBound},  {"objects, one above", Kind::Objects, kBound + 1},
        {"mixed, one below", Kind::Mixed, kBound - 1},     {"mixed, at the bound", Kind::Mixed, kBound},
        {"mixed, one above", Kind::Mixed, kBound + 1},     {"arrays, 2,000 deep", Kind::Arrays, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonValue value = nested(c.kind, c.levels);
        Error error;
        const QString id = put(patient, "Profile", {{"name", "陈静"}, {"history", value}}, &error);
        StoredRecord stored;
        const Error read = service().get(patient, "Profile", id, &stored);
        // Up to 32 levels the value is stored and reads back equal. Above that the save fails with
        // ValueTooLong, the cause names the field, and a get of the id finds nothing.
        if (c.levels <= kBound) {
            EXPECT_FALSE(error) << error.cause.toStdString();
            ASSERT_FALSE(read) << read.cause.toStdString();
            EXPECT_EQ(stored.data.value("history"), value) << "what was stored reads back";
        } else {
            EXPECT_EQ(error.code, Error::ValueTooLong);
            EXPECT_EQ(error.localizedDescription.toStdString(), texts::kValueTooLong);
            EXPECT_TRUE(error.cause.contains("'history' is nested deeper than 32 levels")) << error.cause.toStdString();
            EXPECT_EQ(read.code, Error::ObjectNotFound) << "nothing was stored";
        }
    }

    // A change of an existing record, and a sign-up's own fields, are bound alike.
    const QString profile = put(patient, "Profile", {{"name", "陈静"}});
    QList<SaveResult> results;
    // create is false, so this checks the bound on a change to the existing profile, not only on
    // creation.
    EXPECT_EQ(service()
                  .save(patient, {SaveOp{"Profile", profile, false, {{"history", nested(Kind::Objects, kBound + 1)}}, {}}},
                        &results)
                  .code,
              Error::ValueTooLong);
    // A sign-up needs a verified phone, so the code is requested and then confirmed with the last
    // code the fixture saw sent.
    ASSERT_FALSE(service().requestSmsCode("13600000009"));
    ASSERT_FALSE(service().verifySmsCode("13600000009", lastCode("13600000009")));
    SessionResult session;
    EXPECT_EQ(service()
                  .signUp("13600000009", "secret1", "13600000009", {{"tags", nested(Kind::Arrays, kBound + 1)}}, &session)
                  .code,
              Error::ValueTooLong);
}

// The same bound as seen through the app's client after a real sign-up and log-in, with both the
// error code and its localized text.
TEST_F(NestedValuesTest, TheClientGetsTheBoundsErrorForAValueNestedTooDeep) {
    auto client = openClient();
    ASSERT_TRUE(client);
    signUpUser("13900000001");
    bool signedIn = false;
    client->logInWithUsername("13900000001", "secret1", [&](const ObjectPtr& user, const Error& e) {
        EXPECT_TRUE(user) << e.localizedDescription.toStdString();
        signedIn = true;
    });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));

    struct Outcome {
        bool done = false;
        bool ok = false;
        Error error;
    };
    // The callback fills out, which lives in the lambda's frame, and the wait returns only after
    // done is set.
    const auto save = [&](int levels) {
        const ObjectPtr profile = Object::objectWithClassName("Profile");
        profile->setObject(nestedValue(levels), "history");
        Outcome out;
        client->saveObject(profile, [&](bool ok, const Error& e) {
            out = {true, ok, e};
        });
        EXPECT_TRUE(waitUntil([&] { return out.done; }));
        return out;
    };
    // One level above the bound is refused, while exactly at the bound is accepted.
    const Outcome deep = save(WriteBounds::kMaximumNesting + 1);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error.code, Error::ValueTooLong);
    EXPECT_EQ(deep.error.localizedDescription.toStdString(), texts::kValueTooLong);
    const Outcome atBound = save(WriteBounds::kMaximumNesting);
    EXPECT_TRUE(atBound.ok) << atBound.error.cause.toStdString();
}

TEST_F(NestedValuesTest, ARecordThatCannotBeReadBackFailsEveryReadThatMeetsItAndIsNamed) {
    // The service's own writes are not bound: a field 2,000 arrays deep is
    // stored, and Qt's JSON reader then refuses the record's text.
    const QString lost = put(Actor::service(), "Profile", {{"name", "陈静"}, {"history", nested(Kind::Arrays, 2000)}});
    const QString kept = put(Actor::service(), "Profile", {{"name", "刘洋"}});
    {
        // Reads the stored text straight from the database and confirms that Qt's parser rejects
        // it with DeepNesting. This proves the record really is unreadable before the engine's
        // reads are tested.
        SQLite::Statement q(service().database(), "SELECT data FROM objects WHERE id = ?");
        q.bind(1, lost.toStdString());
        ASSERT_TRUE(q.executeStep());
        QJsonParseError parsed;
        QJsonDocument::fromJson(QByteArray::fromStdString(q.getColumn(0).getString()), &parsed);
        EXPECT_EQ(parsed.error, QJsonParseError::DeepNesting);
    }
    const QJsonObject pointer = BackendFixture::pointer("Profile", lost);
    // The group points to the unreadable profile through a single pointer and through a list,
    // giving the include case and the list-page case something to follow.
    const QString holder = put(Actor::service(), "Group", {{"owner", pointer}, {"members", QJsonArray{pointer}}});

    const QString named = "Profile/" + lost;
    // A ring buffer of the last 100 messages is added to the default logger so the log line can be
    // searched afterwards; it is popped again before the client part.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100);
    spdlog::default_logger()->sinks().push_back(sink);
    const Actor doctor = Actor::user("doctor");
    StoredQuery profiles;
    profiles.className = "Profile";
    StoredQuery included;
    included.className = "Group";
    included.includes = {"owner"};
    StoredQuery listed;
    listed.className = "Profile";
    // A page of Profiles taken from the "members" list of the group named by holder.
    listed.listOf = StoredQuery::ListOf{"Group", holder, "members"};
    struct Case {
        const char* what;
        std::function<Error()> read;
    };
    const Case cases[] = {
        {"a get", [&] {
             StoredRecord r;
             return service().get(doctor, "Profile", lost, &r);
         }},
        {"a query of its class", [&] {
             QueryResult r;
             return service().find(doctor, profiles, &r);
         }},
        {"the service's own query", [&] {
             QueryResult r;
             return service().find(Actor::service(), profiles, &r);
         }},
        {"an include", [&] {
             QueryResult r;
             return service().find(doctor, included, &r);
         }},
        {"a list's page", [&] {
             QueryResult r;
             return service().find(doctor, listed, &r);
         }},
    };
    // Every read that meets the record, whether for a user or the service, direct or through an
    // include or a list, fails as a whole. It gets the generic service error, a cause naming
    // "Profile/<id>", and none of the field's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error e = c.read();
        EXPECT_EQ(e.code, Error::ServiceError);
        EXPECT_EQ(e.localizedDescription.toStdString(), texts::kServiceError);
        EXPECT_TRUE(e.cause.contains("record " + named + " cannot be read")) << e.cause.toStdString();
        EXPECT_FALSE(e.cause.contains(QStringLiteral("病史"))) << "the record's content stays out";
    }
    bool logged = false;
    for (const std::string& line : sink->last_formatted())
        logged = logged || QString::fromStdString(line).contains(named);
    EXPECT_TRUE(logged) << "the service's log names the record";
    spdlog::default_logger()->sinks().pop_back();

    // The app's client gets the error, not a profile without fields.
    auto client = openClient();
    ASSERT_TRUE(client);
    bool done = false;
    // A fetch from the client gets a null object and the ServiceError, not an empty Profile.
    ObjectPtr fetched = Object::objectWithoutDataWithClassName("Profile", lost);
    Error fetchError;
    client->fetchObject(fetched, [&](const ObjectPtr& object, const Error& e) {
        EXPECT_FALSE(object);
        fetchError = e;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fetchError.code, Error::ServiceError);

    // Reads that do not meet it go on as before.
    StoredRecord other;
    // A record that never meets the bad one still reads normally.
    ASSERT_FALSE(service().get(doctor, "Profile", kept, &other));
    EXPECT_EQ(other.data.value("name").toString(), QStringLiteral("刘洋"));
}
