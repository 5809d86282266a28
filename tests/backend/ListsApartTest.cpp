// Arrays kept apart from their records (one row per element): an append never
// rewrites the record, and every read shows the record as if the array were
// in its row.
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "backend/BackendFixture.h"

using backend::Actor;
using backend::Error;
using backend::SaveOp;
using backend::ServiceEngine;
using backend::StoredQuery;
using backend::StoredRecord;

// Each test opens its own ServiceEngine on the fixture's folder through these helpers, so a later
// open in the same test reopens the database an earlier engine left behind.
class ListsApartTest : public backendtest::BackendFixture {
protected:
    // Builds the Pointer-shaped object that members are compared by; two calls with the same id
    // give equal objects, which is what lets an append recognise a member already in the list.
    static QJsonObject pointer(const QString& id) {
        return {{"__type", "Pointer"}, {"className", "Person"}, {"objectId", id}};
    }

    // With apart set, only Team's "members" is named as a list kept apart; every other class and
    // key stays in its row. EXPECT_TRUE is used because gtest's ASSERT macros cannot appear in a
    // function that returns a value, so a failed open yields a null engine that each caller must
    // ASSERT on.
    std::unique_ptr<ServiceEngine> open(bool apart, bool readOnly = false) {
        ServiceEngine::Options o = options();
        if (apart) o.listsApart = {{"Team", {"members"}}};
        o.readOnly = readOnly;
        Error error;
        auto engine = ServiceEngine::open(dataDir(), o, &error);
        EXPECT_TRUE(engine) << error.localizedDescription.toStdString();
        return engine;
    }

    // Wraps a single SaveOp in the batch that save takes and throws the per-op results away; the
    // returned Error is false on success, which is why callers write ASSERT_FALSE.
    static Error save(ServiceEngine& engine, const SaveOp& op) {
        QList<backend::SaveResult> results;
        return engine.save(Actor::service(), {op}, &results);
    }

    // Reads a Team as the service actor; on an error the test is marked failed but a default
    // StoredRecord is still returned so the caller's checks run.
    static StoredRecord read(ServiceEngine& engine, const QString& id) {
        StoredRecord r;
        const Error e = engine.get(Actor::service(), "Team", id, &r);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        return r;
    }

    // What the team's row and the element rows hold.
    struct Stored {
        // The data column parsed as a JSON object, without any list merged in.
        QJsonObject row;
        // The text of the lists column, or a null QString when the column is SQL NULL.
        QString lists;
        // How many list_items rows exist for this Team id, counted over every key.
        int elements = 0;
    };
    // Queries the database directly instead of going through the engine's reads, so it shows the
    // stored layout rather than the merged record. Both placeholders are bound to the same id, one
    // for the subquery and one for the outer query.
    static Stored stored(ServiceEngine& engine, const QString& id) {
        SQLite::Statement q(engine.database(), "SELECT data, lists, (SELECT COUNT(*) FROM list_items "
                                               "WHERE class = 'Team' AND id = ?) FROM objects WHERE class = 'Team' AND id = ?");
        q.bind(1, id.toStdString());
        q.bind(2, id.toStdString());
        // With no objects row, for example after the record is removed, the result is a default
        // Stored: empty row, null lists and zero elements.
        if (!q.executeStep()) return {};
        return {QJsonDocument::fromJson(QByteArray::fromStdString(q.getColumn(0).getString())).object(),
                q.getColumn(1).isNull() ? QString() : QString::fromStdString(q.getColumn(1).getString()),
                q.getColumn(2).getInt()};
    }
};

// Creates the team with two members and an unnamed "tags" array, then checks how the row and the
// element rows split them, before doing any append.
TEST_F(ListsApartTest, AppendsKeepOrderAndOneEntryEachAndEveryReadShowsTheArray) {
    auto engine = open(true);
    QStringList people;
    for (const char* name : {"甲", "乙", "丙"}) {
        people << ServiceEngine::newObjectId();
        ASSERT_FALSE(save(*engine, {"Person", people.last(), true, {{"name", name}}, {}}));
    }
    const QString team = ServiceEngine::newObjectId();
    ASSERT_FALSE(save(*engine, {"Team", team, true,
                                {{"name", "组"}, {"members", QJsonArray{pointer(people[0]), pointer(people[1])}},
                                 {"tags", QJsonArray{1, "x"}}},
                                {}}));
    Stored row = stored(*engine, team);
    EXPECT_FALSE(row.row.contains("members")) << "the row does not hold the members";
    EXPECT_EQ(row.row.value("tags").toArray(), (QJsonArray{1, "x"})) << "an array not named stays in its row";
    // The lists column holds a JSON array of the keys that were taken out of this row.
    EXPECT_EQ(row.lists, "[\"members\"]");
    EXPECT_EQ(row.elements, 2);

    // The fixture clock is moved ahead by 1000 ms after creation, so the append's update time can
    // be told apart as exactly created + 1000.
    const qint64 created = read(*engine, team).updatedMs;
    nowMs += 1000;
    bool appended = false;
    // Trace of the four appends: people[2] is new and is added; people[0] is already present and
    // is refused; 7 is new and is added; a second 7 is refused. That gives 2 + 1 + 1 = 4 element
    // rows, in the order p0, p1, p2, 7.
    ASSERT_FALSE(engine->appendAsService("Team", team, "members", pointer(people[2]), &appended));
    EXPECT_TRUE(appended);
    ASSERT_FALSE(engine->appendAsService("Team", team, "members", pointer(people[0]), &appended));
    EXPECT_FALSE(appended) << "a member already there is not added again";
    ASSERT_FALSE(engine->appendAsService("Team", team, "members", 7, &appended));
    EXPECT_TRUE(appended);
    ASSERT_FALSE(engine->appendAsService("Team", team, "members", 7, &appended));
    EXPECT_FALSE(appended);

    const QJsonArray expected{pointer(people[0]), pointer(people[1]), pointer(people[2]), 7};
    const StoredRecord got = read(*engine, team);
    EXPECT_EQ(got.data.value("members").toArray(), expected);
    EXPECT_EQ(got.data.value("name").toString(), "组");
    EXPECT_EQ(got.updatedMs, created + 1000) << "an append changes the record";
    EXPECT_EQ(stored(*engine, team).elements, 4);

    QJsonValue field;
    // Reading the one field gives the same ordered array that a whole-record read gives.
    ASSERT_FALSE(engine->fieldAsService("Team", team, "members", &field));
    EXPECT_EQ(field, expected);

    // A client's query and its include see the same array and the records it names.
    StoredQuery query;
    query.className = "Team";
    query.includes << "members";
    backend::QueryResult result;
    // The query runs as an ordinary user rather than the service. The include resolves only the
    // three Person pointers, so the number 7 adds nothing and included holds 3 entries, keyed
    // "Person/<id>".
    ASSERT_FALSE(engine->find(Actor::user("someone"), query, &result));
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].data.value("members").toArray(), expected);
    EXPECT_EQ(result.included.size(), 3);
    EXPECT_EQ(result.included.value("Person/" + people[2]).data.value("name").toString(), "丙");

    // Presence queries still see the key.
    query.includes.clear();
    // NotEqual null matches records whose key is present. It still finds the team even though the
    // stored row no longer holds "members".
    query.conditions << StoredQuery::Condition{"members", StoredQuery::Condition::Op::NotEqual, QJsonValue::Null, nullptr};
    ASSERT_FALSE(engine->find(Actor::service(), query, &result));
    EXPECT_EQ(result.rows.size(), 1);
}

// Every way a write can change the list, and a failed transaction.
TEST_F(ListsApartTest, WritesReplaceKeepOrDropTheListAndDeletesTakeIt) {
    auto engine = open(true);
    // These pointers name Person ids that were never saved; the list stores them regardless.
    const QJsonArray three{pointer("a"), pointer("b"), pointer("c")};
    // set holds the fields of an update and removed the keys it drops. deleted means the record is
    // removed instead. members is the value expected after the change, with Undefined meaning the
    // key is absent, and elements is the expected count of element rows.
    struct Case {
        const char* what;
        QJsonObject set;
        QStringList removed;
        bool deleted;
        QJsonValue members;  // undefined: absent
        int elements;
    };
    // An update that does not touch members leaves all 3 rows. A new array replaces the old one,
    // so [c] leaves 1 row and [] leaves the key present with 0 rows. A string, a removed key or a
    // removed record leaves no rows.
    const Case cases[] = {
        {"another key changes", {{"name", "新"}}, {}, false, three, 3},
        {"a shorter array", {{"members", QJsonArray{pointer("c")}}}, {}, false, QJsonArray{pointer("c")}, 1},
        {"an empty array", {{"members", QJsonArray{}}}, {}, false, QJsonArray{}, 0},
        {"no longer an array", {{"members", "无"}}, {}, false, "无", 0},
        {"the key removed", {}, {"members"}, false, QJsonValue::Undefined, 0},
        {"the record deleted", {}, {}, true, QJsonValue::Undefined, 0},
    };
    for (const Case& c : cases) {
        // A fresh team for each case, so no case sees element rows left by another.
        const QString team = ServiceEngine::newObjectId();
        ASSERT_FALSE(save(*engine, {"Team", team, true, {{"name", "组"}, {"members", three}}, {}}));
        if (c.deleted) {
            ASSERT_FALSE(engine->remove(Actor::service(), "Team", team)) << c.what;
            EXPECT_EQ(stored(*engine, team).elements, 0) << c.what;
            continue;
        }
        // create is false here, so this is an update of the team saved just above.
        ASSERT_FALSE(save(*engine, {"Team", team, false, c.set, c.removed})) << c.what;
        const StoredRecord got = read(*engine, team);
        EXPECT_EQ(got.data.value("members"), c.members) << c.what;
        // Checks presence on its own, because value() also returns Undefined for a missing key;
        // this separates "absent" from "[]".
        EXPECT_EQ(got.data.contains("members"), !c.members.isUndefined()) << c.what;
        EXPECT_EQ(stored(*engine, team).elements, c.elements) << c.what;
        if (c.set.contains("name")) {
            EXPECT_EQ(got.data.value("name").toString(), "新");
        }
        // Appending again after the change: to the list when there is one,
        // refused when the key holds no array.
        const Error e = engine->appendAsService("Team", team, "members", pointer("d"));
        // An append needs the key to hold an array, including an empty one. For the "an empty
        // array" case the list becomes [d], while a string or a missing key gives ObjectNotFound.
        EXPECT_EQ(e.code, c.members.isArray() ? Error::None : Error::ObjectNotFound) << c.what;
        if (c.members.isArray()) {
            QJsonArray grown = c.members.toArray();
            grown.append(pointer("d"));
            EXPECT_EQ(read(*engine, team).data.value("members").toArray(), grown) << c.what;
        }
    }

    // An append inside a transaction that fails goes with it.
    const QString team = ServiceEngine::newObjectId();
    ASSERT_FALSE(save(*engine, {"Team", team, true, {{"members", three}}, {}}));
    // The append succeeds inside the transaction, but the lambda then returns an error, so the
    // whole transaction fails and the append must be undone with it.
    const Error failed = engine->runInTransaction([&]() -> Error {
        if (Error e = engine->appendAsService("Team", team, "members", pointer("z"))) return e;
        return Error(Error::ServiceError, "a later step failed");
    });
    ASSERT_TRUE(failed);
    // Both the merged read and the raw count show the original three members, so the element row
    // for "z" did not survive.
    EXPECT_EQ(read(*engine, team).data.value("members").toArray(), three);
    EXPECT_EQ(stored(*engine, team).elements, 3);
}

// A folder written before lists were kept apart: its rows hold their arrays
// and its `objects` table has no `lists` column.
TEST_F(ListsApartTest, AnOlderFolderOpensWithItsArraysAndMovesThemOnce) {
    // Fifty pointers, p0 to p49, enough to check that order is kept through the move.
    QJsonArray members;
    for (int i = 0; i < 50; ++i) members.append(pointer(QStringLiteral("p%1").arg(i)));
    const QJsonObject data{{"name", "旧组"}, {"members", members}};
    {
        // Writes service.db by hand in the old layout, with an objects table lacking the lists
        // column and idx rows for the record. The enclosing scope closes this connection before
        // any engine opens the file.
        SQLite::Database db((dataDir() + "/service.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(R"sql(
            CREATE TABLE objects (
                rid INTEGER PRIMARY KEY, class TEXT NOT NULL, id TEXT NOT NULL,
                created INTEGER NOT NULL, updated INTEGER NOT NULL, creator TEXT,
                data TEXT NOT NULL, UNIQUE (class, id));
            CREATE TABLE idx (
                class TEXT NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, value, id TEXT NOT NULL);
            CREATE INDEX idx_value ON idx (class, key, kind, value);
            CREATE INDEX idx_row ON idx (class, id, key);
            INSERT INTO idx VALUES ('Team', 'name', 0, '旧组', 'old'), ('Team', 'members', 9, NULL, 'old');
        )sql");
        // created is 5 and updated is 6; the value 6 is checked later to show that moving the
        // array leaves the update time alone.
        SQLite::Statement ins(db, "INSERT INTO objects (class, id, created, updated, data) VALUES ('Team', 'old', 5, 6, ?)");
        ins.bind(1, QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString());
        ins.exec();
    }
    {
        // A reader cannot bring the schema up to date and reads the rows as they are.
        auto reader = open(true, /*readOnly=*/true);
        ASSERT_TRUE(reader);
        EXPECT_EQ(read(*reader, "old").data, data);
    }
    {
        // A writable open converts the folder. Afterwards the row keeps only "name", the 50
        // members live in element rows, and updatedMs is still 6.
        auto engine = open(true);
        ASSERT_TRUE(engine);
        const StoredRecord got = read(*engine, "old");
        EXPECT_EQ(got.data, data) << "the same members in the same order";
        EXPECT_EQ(got.updatedMs, 6) << "moving the array is no change of the record";
        const Stored row = stored(*engine, "old");
        EXPECT_EQ(row.row, (QJsonObject{{"name", "旧组"}}));
        EXPECT_EQ(row.elements, 50);
        // The append after the move is what makes 51 members in the checks that follow.
        ASSERT_FALSE(engine->appendAsService("Team", "old", "members", pointer("p50")));
    }
    // Mirrors the append in the expected array, so the reopen checks expect p0 to p50.
    members.append(pointer("p50"));
    for (const bool apart : {true, false}) {
        // Opened again (naming the list or not): nothing moves twice, nothing is lost.
        auto engine = open(apart);
        ASSERT_TRUE(engine);
        EXPECT_EQ(read(*engine, "old").data.value("members").toArray(), members);
        EXPECT_EQ(stored(*engine, "old").elements, 51);
    }
}

// A rule asks whether one element is in a record's list without reading the
// list: kept apart, or still in the record's row (as a folder written before
// lists were kept apart holds it), the answers are the same.
TEST_F(ListsApartTest, ARuleAsksOneElementOfAListWhereverItIsStored) {
    using backend::ReadAccess;
    using backend::RuleContext;
    // One rule table is shared by both engines in the loop below, so the same rules are judged
    // against both storage layouts.
    auto table = std::make_shared<backend::AccessRuleTable>();
    // A person reads the teams that name it among their members; the teams
    // an include brings are asked about in one go.
    table->classes["Team"].read = [](const RuleContext& c, const StoredRecord& r) {
        const auto& noted = c.note<QHash<QString, bool>>("teams");
        const bool member = noted.contains(r.objectId) ? noted.value(r.objectId)
                                                       : c.listHolds("Team", r.objectId, "members", pointer(c.userId()));
        return member ? ReadAccess::whole() : ReadAccess::none();
    };
    // Asks about three elements at once. The outer two are the same pointer("x"), to check that a
    // repeated element gets the same answer; only the middle answer, about the caller, is kept.
    table->classes["Team"].prepareRead = [](const RuleContext& c, const QList<StoredRecord>& teams) {
        for (const StoredRecord& team : teams) {
            const QList<bool> held =
                c.listHoldsEach("Team", team.objectId, "members", {pointer("x"), pointer(c.userId()), pointer("x")});
            EXPECT_EQ(held.size(), 3);
            EXPECT_EQ(held.value(0), held.value(2)) << "the same element asked twice";
            c.note<QHash<QString, bool>>("teams").insert(team.objectId, held.value(1));
        }
    };
    // Every League is readable, so a League query with an include reaches the Team rules for each
    // team it names.
    table->classes["League"].read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "kept apart" : "in the row");
        ServiceEngine::Options o = options();
        if (apart) o.listsApart = {{"Team", {"members"}}};
        o.accessRules = table;
        Error error;
        // Separate folders, so the row layout and the apart layout never share a database.
        auto engine = ServiceEngine::open(dataDir() + (apart ? "/apart" : "/row"), o, &error);
        ASSERT_TRUE(engine) << error.localizedDescription.toStdString();
        const QString team = ServiceEngine::newObjectId(), other = ServiceEngine::newObjectId();
        const QString noList = ServiceEngine::newObjectId(), notAList = ServiceEngine::newObjectId();
        // team holds a, b and the number 7; other holds only c. noList has no members key, and
        // notAList holds the string "a", which must not count as holding pointer("a").
        ASSERT_FALSE(save(*engine, {"Team", team, true, {{"members", QJsonArray{pointer("a"), pointer("b"), 7}}}, {}}));
        ASSERT_FALSE(save(*engine, {"Team", other, true, {{"members", QJsonArray{pointer("c")}}}, {}}));
        ASSERT_FALSE(save(*engine, {"Team", noList, true, {{"name", "x"}}, {}}));
        ASSERT_FALSE(save(*engine, {"Team", notAList, true, {{"members", "a"}}, {}}));
        // Only the apart layout writes element rows; in the row layout the array stays in the
        // record's data.
        EXPECT_EQ(stored(*engine, team).elements, apart ? 3 : 0);
        struct Case {
            const char* who;
            QString team;
            bool reads;
        };
        // Every team in a league, to read through an include.
        const QString league = ServiceEngine::newObjectId();
        QJsonArray teams;
        for (const QString& id : {team, other, noList, notAList})
            teams.append(QJsonObject{{"__type", "Pointer"}, {"className", "Team"}, {"objectId", id}});
        ASSERT_FALSE(save(*engine, {"League", league, true, {{"teams", teams}}, {}}));
        // Each case is judged twice. First through a direct get, where a false error means access.
        // Then through a League query whose include brings the team, keyed "Team/<id>".
        const auto check = [&](const QList<Case>& cases) {
            for (const Case& c : cases) {
                StoredRecord r;
                EXPECT_EQ(!engine->get(Actor::user(c.who), "Team", c.team, &r), c.reads) << c.who << " (get)";
                StoredQuery query;
                query.className = "League";
                query.includes << "teams";
                backend::QueryResult result;
                ASSERT_FALSE(engine->find(Actor::user(c.who), query, &result));
                EXPECT_EQ(result.included.contains("Team/" + c.team), c.reads) << c.who << " (include)";
            }
        };
        check({{"a", team, true},
               {"b", team, true},
               {"c", team, false},  // a member of another team only
               {"c", other, true},
               {"a", other, false},
               {"a", noList, false},
               {"a", notAList, false}});
        // A write that replaces the list: only what it holds now counts.
        ASSERT_FALSE(save(*engine, {"Team", team, false, {{"members", QJsonArray{pointer("b")}}}, {}}));
        // After the list becomes [b], a is refused and b still reads, so no stale answer from the
        // old list remains in either layout.
        check({{"a", team, false}, {"b", team, true}});
    }
}
