// What each query condition matches, with includes, order, limit and skip.
#include <QJsonArray>
#include <functional>
#include <numeric>

#include "BackendFixture.h"
#include "backend/Codec.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

namespace {

// Returns the "name" of each row in the order given, so the comparisons check order as well as
// membership.
QStringList names(const QList<ObjectPtr>& rows) {
    QStringList out;
    for (const ObjectPtr& r : rows) out << r->objectForKey("name").toString();
    return out;
}

}  // namespace

class QueryTest : public BackendFixture {
protected:
    // Each put moves the clock 1000 ms, so creation order is p1, p2, a, b, c, d. Of the items, a
    // has tag "x" and n 1; b has tag null and n 2; c has no tag and n 3; d has tag "y" and n as
    // the string "3". Owners are a→p1, b→p2 and c→p1, and d has none.
    void SetUp() override {
        BackendFixture::SetUp();
        client = openClient();
        p1 = put("Parent", {{"name", "p1"}, {"kind", "k"}});
        p2 = put("Parent", {{"name", "p2"}, {"kind", "j"}});
        const QJsonObject date{{"__type", "Date"}, {"iso", "2024-01-01T00:00:00.000Z"}};
        a = put("Item", {{"name", "a"}, {"n", 1}, {"tag", "x"}, {"owner", pointer("Parent", p1)}, {"flag", true},
                         {"when", date}});
        b = put("Item", {{"name", "b"}, {"n", 2}, {"tag", QJsonValue::Null}, {"owner", pointer("Parent", p2)},
                         {"flag", false}});
        c = put("Item", {{"name", "c"}, {"n", 3}, {"owner", pointer("Parent", p1)},
                         {"list", QJsonArray{pointer("Parent", p2), pointer("Parent", p1)}}});
        d = put("Item", {{"name", "d"}, {"n", "3"}, {"tag", "y"}, {"list", QJsonArray{}}});
    }

    QString put(const QString& cls, const QJsonObject& data) {
        nowMs += 1000;  // distinct, increasing times
        const QString id = ServiceEngine::newObjectId();
        QList<SaveResult> results;
        const Error e = service().save(Actor::service(), {SaveOp{cls, id, true, data, {}}}, &results);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        return id;
    }

    // Runs the query through the app's client and waits for its callback; the error is copied out
    // only when a place for it is given.
    QList<ObjectPtr> run(const Query& query, Error* error = nullptr) {
        QList<ObjectPtr> rows;
        bool done = false;
        client->findObjects(query, [&](const QList<ObjectPtr>& found, const Error& e) {
            rows = found;
            if (error) *error = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return rows;
    }

    std::unique_ptr<Client> client;
    QString p1, p2, a, b, c, d;
};

TEST_F(QueryTest, ConditionsMatchAsDocumented) {
    const auto parent1 = Object::objectWithoutDataWithClassName("Parent", p1);
    const auto sameIdOtherClass = Object::objectWithoutDataWithClassName("Other", p1);
    struct Case {
        const char* what;
        Query query;
        QStringList expected;
    };
    // Tracing a few rows: Equal with Value() or null matches b (null) and c (missing), but not d.
    // Ascending by tag puts the null and missing ones first, b before c by creation time, then x
    // and y. Adding descending name swaps c ahead of b. Sorted by name a, b, c, d, skip 1 and
    // limit 2 leaves b and c.
    const QList<Case> cases = {
        {"equal string", Query("Item").whereKeyEqualTo("tag", "x"), {"a"}},
        {"equal nothing: null or missing", Query("Item").whereKeyEqualTo("tag", Value()), {"b", "c"}},
        {"equal explicit null", Query("Item").whereKeyEqualTo("tag", Value::null()), {"b", "c"}},
        {"not equal also matches missing", Query("Item").whereKeyNotEqualTo("tag", "x"), {"b", "c", "d"}},
        {"not equal nothing", Query("Item").whereKeyNotEqualTo("tag", Value()), {"a", "d"}},
        {"a number never equals a string", Query("Item").whereKeyEqualTo("n", 3), {"c"}},
        {"a string never equals a number", Query("Item").whereKeyEqualTo("n", "3"), {"d"}},
        {"integer equals double", Query("Item").whereKeyEqualTo("n", 2.0), {"b"}},
        {"true equals 1", Query("Item").whereKeyEqualTo("flag", 1), {"a"}},
        {"false", Query("Item").whereKeyEqualTo("flag", false), {"b"}},
        {"date", Query("Item").whereKeyEqualTo("when", Codec::parseIsoDate("2024-01-01T00:00:00.000Z")), {"a"}},
        {"pointer equality", Query("Item").whereKeyEqualTo("owner", parent1), {"a", "c"}},
        {"pointer compares the class too", Query("Item").whereKeyEqualTo("owner", sameIdOtherClass), {}},
        {"pointer not equal", Query("Item").whereKeyNotEqualTo("owner", parent1), {"b", "d"}},
        {"unsaved record equals nothing stored", Query("Item").whereKeyEqualTo("owner", Object::objectWithClassName("Parent")), {}},
        {"matches query", Query("Item").whereKeyMatchesQuery("owner", Query("Parent").whereKeyEqualTo("kind", "j")), {"b"}},
        {"matches query with no match", Query("Item").whereKeyMatchesQuery("owner", Query("Parent").whereKeyEqualTo("kind", "zz")), {}},
        {"conditions combine", Query("Item").whereKeyEqualTo("owner", parent1).whereKeyNotEqualTo("n", 1), {"c"}},
        {"objectId", Query("Item").whereKeyEqualTo("objectId", b), {"b"}},
        {"contained in", Query("Item").whereKeyContainedIn("tag", {"x", "y", "z"}), {"a", "d"}},
        {"contained in keeps numbers and strings apart", Query("Item").whereKeyContainedIn("n", {3, "2"}), {"c"}},
        {"contained in pointers", Query("Item").whereKeyContainedIn("owner", {Object::objectWithoutDataWithClassName("Parent", p2), sameIdOtherClass}), {"b"}},
        {"contained in an empty list", Query("Item").whereKeyContainedIn("tag", {}), {}},
        {"objectId contained in", Query("Item").whereKeyContainedIn("objectId", {d, a, "nope"}), {"a", "d"}},
        {"objectId not equal", Query("Item").whereKeyNotEqualTo("objectId", b), {"a", "c", "d"}},
        {"unknown key equal", Query("Item").whereKeyEqualTo("nope", "x"), {}},
        {"unknown class", Query("Nothing"), {}},
        {"order ascending, missing first, ties by creation", Query("Item").orderByAscending("tag"), {"b", "c", "a", "d"}},
        {"order descending", Query("Item").orderByDescending("name"), {"d", "c", "b", "a"}},
        {"order by createdAt descending", Query("Item").orderByDescending("createdAt"), {"d", "c", "b", "a"}},
        {"order by updatedAt", Query("Item").orderByAscending("updatedAt"), {"a", "b", "c", "d"}},
        {"limit and skip", Query("Item").orderByAscending("name").setLimit(2).setSkip(1), {"b", "c"}},
        {"skip past the end", Query("Item").setSkip(10), {}},
        {"limit 0", Query("Item").setLimit(0), {}},
        {"second order key breaks ties", Query("Item").orderByAscending("tag").addDescendingOrder("name"), {"c", "b", "a", "d"}},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_EQ(names(run(c.query, &error)), c.expected) << c.what;
        EXPECT_FALSE(error) << c.what;
    }
}

// A contained-in list is written out as JSON for the statement: each value,
// whatever it holds, finds the row that holds it, and only that row.
TEST_F(QueryTest, ContainedInFindsValuesThatJsonMustEscape) {
    // Each value is one that JSON has to escape or encode specially, together with two non-integer
    // numbers.
    const QList<QJsonValue> values = {QStringLiteral("引号\"在内"), QStringLiteral("反斜杠\\在内"),
                                      QStringLiteral("换行\n与\t制表"), QString(QChar(0x1f)), QStringLiteral("\\u0041"),
                                      QStringLiteral("😀 emoji"), 2.5, -0.1};
    QStringList ids;
    for (const QJsonValue& v : values) ids << put("Odd", {{"v", v}});
    put("Odd", {{"v", "A"}});  // what an escape read as such would name
    for (qsizetype i = 0; i < values.size(); ++i) {
        Error error;
        // Strings are asked as strings and everything else as a double, matching how each value
        // was stored.
        const Value asked = values[i].isString() ? Value(values[i].toString()) : Value(values[i].toDouble());
        // The extra "none" makes the list longer than one element, and it must match nothing.
        const QList<ObjectPtr> rows = run(Query("Odd").whereKeyContainedIn("v", {asked, "none"}), &error);
        EXPECT_FALSE(error) << i;
        ASSERT_EQ(rows.size(), 1) << i;
        EXPECT_EQ(rows.first()->objectId(), ids[i]) << i;
    }
}

TEST_F(QueryTest, BadNamesAndValuesAreRefusedBeforeAnyStatement) {
    struct Case {
        const char* what;
        Query query;
        Error::Code code;
    };
    // Names carrying SQL text or spaces fail with InvalidName. A list used as an equality value,
    // or nested inside a contained-in list, fails with InvalidQuery.
    const QList<Case> cases = {
        {"class name", Query("Item; DROP TABLE objects"), Error::InvalidName},
        {"key name", Query("Item").whereKeyEqualTo("n' OR 1=1 --", 1), Error::InvalidName},
        {"order key", Query("Item").orderByAscending("name DESC"), Error::InvalidName},
        {"include path", Query("Item").includeKey("owner.x y"), Error::InvalidName},
        {"inner class", Query("Item").whereKeyMatchesQuery("owner", Query("Bad-Name")), Error::InvalidName},
        {"list value", Query("Item").whereKeyEqualTo("n", ValueList{1}), Error::InvalidQuery},
        {"list inside a contained-in list", Query("Item").whereKeyContainedIn("n", ValueList{Value(ValueList{1})}), Error::InvalidQuery},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_TRUE(run(c.query, &error).isEmpty()) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
    }
    // Afterwards all four items are still there, so none of the refused queries reached the
    // database.
    EXPECT_EQ(run(Query("Item")).size(), 4) << "nothing was harmed";
}

// A class or key name is matched whole wherever it reaches the service: a line
// break before or after a good name makes it a bad one.
TEST_F(QueryTest, NamesWithALineBreakAreRefusedWhereverTheyGo) {
    // Returns only the error of a client query; the rows are ignored.
    const auto queried = [this](const Query& query) {
        Error error;
        run(query, &error);
        return error;
    };
    // Saves through the service directly with a fresh id, so class and key names are checked on
    // the write path too.
    const auto saved = [this](const QString& className, const QJsonObject& data) {
        QList<SaveResult> results;
        return service().save(Actor::service(), {SaveOp{className, ServiceEngine::newObjectId(), true, data, {}}},
                              &results);
    };
    struct Place {
        const char* what;
        std::function<Error(const QString&)> use;
    };
    const Place places[] = {
        {"queried class", [&](const QString& n) { return queried(Query(n)); }},
        {"condition key", [&](const QString& n) { return queried(Query("Item").whereKeyEqualTo(n, 1)); }},
        {"order key", [&](const QString& n) { return queried(Query("Item").orderByAscending(n)); }},
        {"saved class", [&](const QString& n) { return saved(n, {{"n", 1}}); }},
        {"saved key", [&](const QString& n) { return saved("Item", {{n, 1}}); }},
    };
    // "Item" and "_item9" are valid names; the same name with a line break before it, after it, or
    // twice after it is not.
    const struct {
        QString name;
        bool valid;
    } names[] = {{"Item", true}, {"_item9", true}, {"Item\n", false}, {"\nItem", false}, {"Item\n\n", false}};
    for (const Place& place : places) {
        for (const auto& n : names) {
            // Shows each line break as a visible \n in the trace, so failing cases can be read.
            SCOPED_TRACE(std::string(place.what) + " " + QString(n.name).replace('\n', "\\n").toStdString());
            const Error error = place.use(n.name);
            EXPECT_EQ(error.code, n.valid ? Error::None : Error::InvalidName);
        }
    }
}

TEST_F(QueryTest, IncludesFillPointersListsAndDottedPaths) {
    // The group's items list holds c and then a, and its lead points to a as well, so one record
    // is reached through two paths.
    const QString group = put("Group", {{"name", "g"}, {"items", QJsonArray{pointer("Item", c), pointer("Item", a)}},
                                        {"lead", pointer("Item", a)}});
    // Without include: pointers only.
    auto rows = run(Query("Group"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->objectForKey("lead").toObject()->isDataAvailable());

    // "items.owner" reaches through each list element to its owner. Both c and a belong to p1,
    // which is why the two owners are expected to be the same instance.
    rows = run(Query("Group").includeKey("items").includeKey("items.owner"));
    ASSERT_EQ(rows.size(), 1);
    const ValueList items = rows[0]->objectForKey("items").toList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject()->objectForKey("name").toString(), "c");
    EXPECT_EQ(items[1].toObject()->objectForKey("name").toString(), "a");
    const ObjectPtr owner = items[0].toObject()->objectForKey("owner").toObject();
    EXPECT_EQ(owner->objectForKey("name").toString(), "p1");
    // The same record reached twice is one shared instance.
    EXPECT_EQ(owner, items[1].toObject()->objectForKey("owner").toObject());
    EXPECT_EQ(rows[0]->objectForKey("lead").toObject(), items[1].toObject());

    // A list of pointers in an included record, reached through a dotted path.
    rows = run(Query("Item").whereKeyEqualTo("name", "c").includeKey("list"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectForKey("list").toList()[0].toObject()->objectForKey("name").toString(), "p2");
    // A record fetched for one path is the same instance wherever else it is pointed to.
    EXPECT_EQ(rows[0]->objectForKey("owner").toObject(), rows[0]->objectForKey("list").toList()[1].toObject());
    // Pointers to deleted records stay pointers.
    ASSERT_FALSE(service().remove(Actor::service(), "Item", a));
    rows = run(Query("Group").includeKey("lead"));
    EXPECT_FALSE(rows[0]->objectForKey("lead").toObject()->isDataAvailable());
    EXPECT_EQ(rows[0]->objectForKey("lead").toObject()->objectId(), a);
    (void)group;
}

TEST_F(QueryTest, LimitDefaultsToAHundredAndIsCappedAtAThousand) {
    QList<SaveOp> ops;
    // 1005 records in one save, so both the default limit of 100 and the cap of 1000 are exceeded.
    for (int i = 0; i < 1005; ++i)
        ops << SaveOp{"Many", ServiceEngine::newObjectId(), true, {{"i", i}}, {}};
    QList<SaveResult> results;
    ASSERT_FALSE(service().save(Actor::service(), ops, &results));
    EXPECT_EQ(run(Query("Many")).size(), 100);
    EXPECT_EQ(run(Query("Many").setLimit(5000)).size(), 1000);
    // Descending by i, skipping 1000 leaves i values 4, 3, 2, 1, 0; a limit of 3 keeps 4, 3, 2, so
    // the last one is 2.
    const auto last = run(Query("Many").orderByDescending("i").setLimit(3).setSkip(1000));
    EXPECT_EQ(last.size(), 3);
    EXPECT_EQ(last.last()->objectForKey("i").toInteger(), 2);
    ObjectPtr first;
    bool done = false;
    client->getFirstObject(Query("Many").orderByDescending("i"), [&](const ObjectPtr& o, const Error&) {
        first = o;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectForKey("i").toInteger(), 1004);
}

// A query a caller's rules filter tells the rules of its rows before judging
// them, a batch at a time and no more rows than the answer still lacks, and
// pages by what the caller sees: hidden rows between shown ones count for no
// skip. Here a row shows only when the rules were told of it, and then only
// when its number is even.
TEST_F(QueryTest, TheRulesAreToldOfAQuerysRowsBeforeJudgingThem) {
    // Holds the size of each batch that prepareRead receives; it is cleared before every case.
    auto told = std::make_shared<QList<qsizetype>>();  // the size of each batch
    auto table = std::make_shared<AccessRuleTable>();
    // A row is visible only when prepareRead stored true for its id, so any row judged without
    // having been prepared stays hidden.
    table->classes["Row"].read = [](const RuleContext& c, const StoredRecord& r) {
        return c.note<QHash<QString, bool>>("even").value(r.objectId) ? ReadAccess::whole() : ReadAccess::none();
    };
    table->classes["Row"].prepareRead = [told](const RuleContext& c, const QList<StoredRecord>& rows) {
        *told << rows.size();
        for (const StoredRecord& r : rows)
            c.note<QHash<QString, bool>>("even").insert(r.objectId, r.data.value("n").toInt() % 2 == 0);
    };
    ServiceEngine::Options o = options();
    o.accessRules = table;
    Error error;
    auto engine = ServiceEngine::open(dataDir() + "/told", o, &error);
    ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
    QList<SaveOp> ops;
    // Rows hold n from 0 to 2499, saved in that order, and the expected answers assume they are
    // met in that order.
    for (int n = 0; n < 2500; ++n) ops << SaveOp{"Row", ServiceEngine::newObjectId(), true, {{"n", n}}, {}};
    QList<SaveResult> results;
    ASSERT_FALSE(engine->save(Actor::service(), ops, &results));

    struct Case {
        int limit, skip;
        int first, count;      // the numbers answered: first, first + 2, ...
        qsizetype rowsTold;    // how many rows the rules were told of, at most
    };
    // For limit 3 and skip 5, the five visible rows 0, 2, 4, 6, 8 are skipped, giving 10, 12, 14;
    // reaching 14 needs rows 0 to 14, which is 15 rows, within the 16 allowed. For skip 1000 there
    // are 1250 even rows in total, so the answer starts at 2000 and only 250 remain.
    for (const Case& c : {Case{1, 0, 0, 1, 1}, Case{3, 5, 10, 3, 16}, Case{1000, 0, 0, 1000, 2500},
                          Case{1000, 1000, 2000, 250, 2500}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", skip " << c.skip);
        told->clear();
        StoredQuery query;
        query.className = "Row";
        query.limit = c.limit;
        query.skip = c.skip;
        QueryResult result;
        ASSERT_FALSE(engine->find(Actor::user("reader"), query, &result));
        QList<int> answered, expected;
        for (const StoredRecord& r : result.rows) answered << r.data.value("n").toInt();
        for (int i = 0; i < c.count; ++i) expected << c.first + 2 * i;
        EXPECT_EQ(answered, expected);
        // The total told across all batches bounds how many rows were fetched for the rules to
        // judge.
        EXPECT_LE(std::accumulate(told->begin(), told->end(), qsizetype(0)), c.rowsTold);
        // No single batch holds more than 1000 rows, even when the query asks for 1000.
        for (const qsizetype batch : *told) EXPECT_LE(batch, 1000);
    }
}
