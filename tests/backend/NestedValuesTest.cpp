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

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

class NestedValuesTest : public BackendFixture {
protected:
    enum class Kind { Arrays, Objects, Mixed };

    // `levels` arrays or objects one inside the other, the innermost holding
    // a text. Each level holds a plain value before the deeper one, so a
    // check that looked only at the first element would miss it.
    static QJsonValue nested(Kind kind, int levels) {
        QJsonValue value = QStringLiteral("病史");
        for (int level = 0; level < levels; ++level) {
            const bool array = kind == Kind::Arrays || (kind == Kind::Mixed && level % 2 == 0);
            if (array) value = QJsonArray{1, value};
            else value = QJsonObject{{"a", 1}, {"b", value}};
        }
        return value;
    }

    QString put(const Actor& actor, const QString& cls, const QJsonObject& data, Error* error = nullptr) {
        const QString id = ServiceEngine::newObjectId();
        QList<SaveResult> results;
        const Error e = service().save(actor, {SaveOp{cls, id, true, data, {}}}, &results);
        if (error) *error = e;
        else EXPECT_FALSE(e) << e.cause.toStdString();
        return id;
    }
};

TEST_F(NestedValuesTest, ARecordThatCannotBeReadBackFailsEveryReadThatMeetsItAndIsNamed) {
    // The service's own writes are not bound: a field 2,000 arrays deep is
    // stored, and Qt's JSON reader then refuses the record's text.
    const QString lost = put(Actor::service(), "Profile", {{"name", "陈静"}, {"history", nested(Kind::Arrays, 2000)}});
    const QString kept = put(Actor::service(), "Profile", {{"name", "刘洋"}});
    {
        SQLite::Statement q(service().database(), "SELECT data FROM objects WHERE id = ?");
        q.bind(1, lost.toStdString());
        ASSERT_TRUE(q.executeStep());
        QJsonParseError parsed;
        QJsonDocument::fromJson(QByteArray::fromStdString(q.getColumn(0).getString()), &parsed);
        EXPECT_EQ(parsed.error, QJsonParseError::DeepNesting);
    }
    const QJsonObject pointer = BackendFixture::pointer("Profile", lost);
    const QString holder = put(Actor::service(), "Group", {{"owner", pointer}, {"members", QJsonArray{pointer}}});

    const QString named = "Profile/" + lost;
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
    ASSERT_FALSE(service().get(doctor, "Profile", kept, &other));
    EXPECT_EQ(other.data.value("name").toString(), QStringLiteral("刘洋"));
}
