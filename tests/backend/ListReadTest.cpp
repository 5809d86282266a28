// A read of part of one record's list: the elements at a range of positions,
// the list's length, the includes and conditions on the elements' records,
// all through the rules an include of the list goes through, whether the
// list is kept apart or still in its record's row.
#include <QJsonArray>

#include <gtest/gtest.h>

#include "backend/BackendFixture.h"

using backend::Actor;
using backend::Error;
using backend::QueryResult;
using backend::SaveOp;
using backend::ServiceEngine;
using backend::StoredQuery;

namespace {

QJsonObject pointerTo(const QString& cls, const QString& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

}  // namespace

class ListReadTest : public backendtest::BackendFixture {
protected:
    // Teams of people, each person with a pet. User "outsider" reads no team;
    // nobody but the service reads a person marked hidden; user "nosy" sees
    // only the people's names.
    static std::shared_ptr<const backend::AccessRuleTable> rules() {
        using backend::ReadAccess;
        using backend::RuleContext;
        using backend::StoredRecord;
        auto t = std::make_shared<backend::AccessRuleTable>();
        t->classes["Team"].read = [](const RuleContext& c, const StoredRecord&) {
            return c.userId() == "outsider" ? ReadAccess::none() : ReadAccess::whole();
        };
        t->classes["Person"].read = [](const RuleContext& c, const StoredRecord& r) {
            if (r.data.value("hidden").toBool()) return ReadAccess::none();
            return c.userId() == "nosy" ? ReadAccess::only({"name"}) : ReadAccess::whole();
        };
        t->classes["Pet"].read = [](const RuleContext&, const StoredRecord&) { return ReadAccess::whole(); };
        return t;
    }

    std::unique_ptr<ServiceEngine> open(bool apart, const QString& folder) {
        ServiceEngine::Options o = options();
        if (apart) o.listsApart = {{"Team", {"members"}}};
        o.accessRules = rules();
        Error error;
        auto engine = ServiceEngine::open(dataDir() + folder, o, &error);
        EXPECT_TRUE(engine) << error.localizedDescription.toStdString();
        return engine;
    }

    static QString put(ServiceEngine& engine, const QString& cls, const QJsonObject& data) {
        const QString id = ServiceEngine::newObjectId();
        QList<backend::SaveResult> results;
        const Error e = engine.save(Actor::service(), {SaveOp{cls, id, true, data, {}}}, &results);
        EXPECT_FALSE(e) << e.localizedDescription.toStdString();
        return id;
    }

    static StoredQuery listQuery(const QString& team, int skip, int limit) {
        StoredQuery q;
        q.className = "Person";
        q.listOf = StoredQuery::ListOf{"Team", team, "members"};
        q.skip = skip;
        q.limit = limit;
        return q;
    }

    // The names of the answered elements (the object id where the caller
    // got no record), and their positions.
    struct Read {
        Error error;
        QStringList names;
        QList<int> positions;
        int length = -1;
        QueryResult result;
    };
    static Read read(ServiceEngine& engine, const Actor& who, const StoredQuery& q) {
        Read r;
        r.error = engine.find(who, q, &r.result);
        for (const QJsonValue& element : r.result.elements) {
            const QString key = element["className"].toString() + "/" + element["objectId"].toString();
            r.names << (r.result.included.contains(key) ? r.result.included.value(key).data.value("name").toString()
                                                        : "#" + element["objectId"].toString());
        }
        r.positions = r.result.positions;
        r.length = r.result.listLength;
        return r;
    }
};

TEST_F(ListReadTest, AnswersARangeOfPositionsWithTheListsLengthWhereverTheListIsStored) {
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "kept apart" : "in the row");
        auto engine = open(apart, apart ? "/apart" : "/row");
        QJsonArray members;
        QStringList people;
        for (int i = 0; i < 7; ++i) {
            const QString pet = put(*engine, "Pet", {{"name", QStringLiteral("pet%1").arg(i)}});
            QJsonObject person{{"name", QStringLiteral("p%1").arg(i)}, {"pet", pointerTo("Pet", pet)}};
            // The last person has no flag at all.
            if (i < 6) person["flag"] = i == 2 || i == 5 ? 1 : 0;
            people << put(*engine, "Person", person);
            members.append(pointerTo("Person", people.last()));
        }
        const QString team = put(*engine, "Team", {{"name", "t"}, {"members", members}});
        const QString empty = put(*engine, "Team", {{"members", QJsonArray()}});
        const QString none = put(*engine, "Team", {{"name", "no list"}});
        const Actor user = Actor::user("u");

        struct Case {
            const char* what;
            QString team;
            int skip, limit;
            QStringList names;
            int first;  // position of the first element answered
            int length;
        } cases[] = {
            {"the first page", team, 0, 3, {"p0", "p1", "p2"}, 0, 7},
            {"a page in the middle", team, 3, 3, {"p3", "p4", "p5"}, 3, 7},
            {"a limit over the rest", team, 5, 50, {"p5", "p6"}, 5, 7},
            {"a skip at the end", team, 7, 3, {}, 0, 7},
            {"a skip past the end", team, 40, 3, {}, 0, 7},
            {"a limit of none", team, 0, 0, {}, 0, 7},
            {"an empty list", empty, 0, 3, {}, 0, 0},
            {"a record without the list", none, 0, 3, {}, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Read r = read(*engine, user, listQuery(c.team, c.skip, c.limit));
            ASSERT_FALSE(r.error) << r.error.localizedDescription.toStdString();
            EXPECT_EQ(r.names, c.names);
            QList<int> positions;
            for (int i = 0; i < c.names.size(); ++i) positions << c.first + i;
            EXPECT_EQ(r.positions, positions);
            EXPECT_EQ(r.length, c.length);
        }

        // Includes start from the elements' records.
        StoredQuery withPets = listQuery(team, 1, 2);
        withPets.includes << "pet";
        const Read pets = read(*engine, user, withPets);
        ASSERT_FALSE(pets.error);
        QStringList petNames;
        for (const auto& record : pets.result.included)
            if (record.className == "Pet") petNames << record.data.value("name").toString();
        petNames.sort();
        EXPECT_EQ(petNames, (QStringList{"pet1", "pet2"}));

        // A condition picks elements from a position on; the limit counts
        // what it picks, the positions stay the list's.
        StoredQuery flagged = listQuery(team, 0, 1);
        flagged.conditions << StoredQuery::Condition{"flag", StoredQuery::Condition::Op::Equal, 1, nullptr};
        struct Pick {
            int skip, limit;
            QList<int> positions;
        } picks[] = {{0, 1, {2}}, {3, 1, {5}}, {2, 5, {2, 5}}, {6, 1, {}}, {100, 1, {}}};
        for (const Pick& p : picks) {
            flagged.skip = p.skip;
            flagged.limit = p.limit;
            const Read r = read(*engine, user, flagged);
            ASSERT_FALSE(r.error);
            EXPECT_EQ(r.positions, p.positions) << "from " << p.skip;
            EXPECT_EQ(r.length, 7);
            for (const QString& name : r.names) EXPECT_TRUE(name == "p2" || name == "p5") << name.toStdString();
        }

        // Each kind of value condition, judged element by element.
        using Op = StoredQuery::Condition::Op;
        struct Test {
            const char* what;
            Op op;
            QJsonValue value;
            QList<int> positions;
        } tests[] = {
            {"equal", Op::Equal, 1, {2, 5}},
            {"not equal", Op::NotEqual, 1, {0, 1, 3, 4, 6}},
            {"missing", Op::Equal, QJsonValue(), {6}},
            {"present", Op::NotEqual, QJsonValue(), {0, 1, 2, 3, 4, 5}},
            {"of another kind", Op::Equal, "1", {}},
        };
        for (const Test& t : tests) {
            SCOPED_TRACE(t.what);
            StoredQuery q = listQuery(team, 0, 10);
            q.conditions << StoredQuery::Condition{"flag", t.op, t.value, nullptr};
            const Read r = read(*engine, user, q);
            ASSERT_FALSE(r.error) << r.error.localizedDescription.toStdString();
            EXPECT_EQ(r.positions, t.positions);
        }

        // A list has its own order, and names are checked before any statement.
        StoredQuery ordered = listQuery(team, 0, 3);
        ordered.order << StoredQuery::OrderKey{"name", false};
        EXPECT_EQ(read(*engine, user, ordered).error.code, Error::InvalidQuery);
        StoredQuery badKey = listQuery(team, 0, 3);
        badKey.listOf->key = "members; DROP TABLE objects";
        EXPECT_EQ(read(*engine, user, badKey).error.code, Error::InvalidName);
    }
}

TEST_F(ListReadTest, ACallerGetsOnlyWhatAnIncludeOfTheListWouldShowIt) {
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "kept apart" : "in the row");
        auto engine = open(apart, apart ? "/apart" : "/row");
        const QString shown = put(*engine, "Person", {{"name", "shown"}, {"flag", 1}});
        const QString hidden = put(*engine, "Person", {{"name", "hidden"}, {"flag", 1}, {"hidden", true}});
        const QString last = put(*engine, "Person", {{"name", "last"}, {"flag", 1}});
        const QString team = put(*engine, "Team", {{"members", QJsonArray{pointerTo("Person", shown),
                                                                          pointerTo("Person", hidden),
                                                                          pointerTo("Person", last)}}});

        // What the same caller gets of the list through an include.
        StoredQuery include;
        include.className = "Team";
        include.includes << "members";
        QueryResult included;
        ASSERT_FALSE(engine->find(Actor::user("u"), include, &included));
        EXPECT_FALSE(included.included.contains("Person/" + hidden));

        // A record it may not read stays a bare pointer at its position.
        const Read page = read(*engine, Actor::user("u"), listQuery(team, 0, 10));
        ASSERT_FALSE(page.error);
        EXPECT_EQ(page.names, (QStringList{"shown", "#" + hidden, "last"}));
        EXPECT_EQ(page.positions, (QList<int>{0, 1, 2}));
        EXPECT_FALSE(page.result.included.contains("Person/" + hidden));

        // Nor can a condition reach it, or a field the caller may not see.
        StoredQuery flagged = listQuery(team, 1, 1);
        flagged.conditions << StoredQuery::Condition{"flag", StoredQuery::Condition::Op::Equal, 1, nullptr};
        EXPECT_EQ(read(*engine, Actor::user("u"), flagged).names, QStringList{"last"});
        EXPECT_EQ(read(*engine, Actor::user("nosy"), flagged).names, QStringList{});
        // Only the service's own side sees every element.
        EXPECT_EQ(read(*engine, Actor::service(), flagged).names, QStringList{"hidden"});

        // A caller who may not read the record gets nothing of its list.
        for (const auto& [who, q] : {std::pair{"outsider", listQuery(team, 0, 10)}, std::pair{"outsider", flagged}}) {
            const Read r = read(*engine, Actor::user(who), q);
            EXPECT_EQ(r.error.code, Error::ObjectNotFound);
            EXPECT_TRUE(r.result.elements.isEmpty());
            EXPECT_TRUE(r.result.included.isEmpty());
            EXPECT_EQ(r.length, 0);
        }
        // Nor does anyone get the list of a record that is not there.
        EXPECT_EQ(read(*engine, Actor::user("u"), listQuery("missing", 0, 10)).error.code, Error::ObjectNotFound);
    }
}
