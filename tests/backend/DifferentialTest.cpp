// Thousands of random writes and queries, checked against a plain in-memory
// model of what the service promises, with the service reopened now and then.
#include <QRandomGenerator>

#include <algorithm>
#include <map>

#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;
using testsupport::waitUntil;

namespace {

// Every record in both tests is saved under this class name, and every query, fetch and delete
// names the same class.
constexpr char kClass[] = "Thing";
// There are only four field names, so random writes, conditions and orders often land on the same
// key, and ties and matches are common.
const QStringList kKeys = {"k0", "k1", "k2", "k3"};

// The model's copy of one record: the fields it should hold and a creation counter, which breaks
// ties wherever sort keys are equal.
struct ModelRecord {
    ValueMap fields;
    int order = 0;  // creation order
};

// How the service compares and sorts: 0 missing/null, 1 number, 2 text (strings and pointers).
struct SortKey {
    int rank = 0;
    double number = 0;
    QByteArray text;
    // Rank is compared first, so any missing value sorts before any number and any number before
    // any text. Within rank 0 both texts are empty, so all missing values tie.
    bool operator<(const SortKey& o) const {
        if (rank != o.rank) return rank < o.rank;
        if (rank == 1) return number < o.number;
        return text < o.text;
    }
    // Equality comes from operator<, so it always agrees with the ordering. Integer 1 and Double
    // 1.0 both become {1, 1.0} and tie.
    bool operator==(const SortKey& o) const { return !(*this < o) && !(o < *this); }
};

// Integer and Double share rank 1 and compare as numbers. A pointer becomes the text
// "className/objectId" at rank 2, so pointers and strings interleave by UTF-8 byte order.
SortKey sortKey(const Value& v) {
    switch (v.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Double: return {1, v.toDouble(), {}};
    case Value::Type::String: return {2, 0, v.toString().toUtf8()};
    case Value::Type::Object: return {2, 0, (v.toObject()->className() + "/" + v.toObject()->objectId()).toUtf8()};
    // Null, undefined and any other type get the default key {0, 0, empty}.
    default: return {};
    }
}

// Mirrors the service's equality test. Asking for null or undefined matches a key that is missing
// or holds null; otherwise both sides must be present with equal sort keys. So the string "1"
// never equals Integer 1, because their ranks are 2 and 1.
bool modelEqual(const ValueMap& fields, const QString& key, const Value& wanted) {
    const Value have = fields.value(key);
    if (wanted.isNull() || wanted.isUndefined()) return have.isNull() || have.isUndefined();
    if (have.isNull() || have.isUndefined()) return false;
    const SortKey a = sortKey(have), b = sortKey(wanted);
    return a.rank == b.rank && a == b;
}

}  // namespace

// The fixture holds one client, a seeded generator and the model. Each step mutates both the
// service and the model, then compares what the service answers against the model.
class DifferentialTest : public BackendFixture {
protected:
    // Drops the client, then the fixture's engine, then opens a new client. Later steps therefore
    // read only what the service kept. The assertion requires the signed-in user to still be
    // current afterwards.
    void reopen() {
        client.reset();
        engine_.reset();
        client = openClient();
        ASSERT_TRUE(client->currentUser()) << "the session survives a reopen";
    }

    // Each of the seven cases is equally likely and draws from small sets, so equal values recur.
    // Case 5 needs parents to be non-empty, so parents must be saved before the first call. Case 6
    // yields "0".."3", which never equal the integers 0..3 because their ranks differ.
    Value randomValue() {
        switch (rng.bounded(7)) {
        case 0: return Value::null();
        case 1: return qint64(rng.bounded(4));
        case 2: return QString("s%1").arg(rng.bounded(3));
        case 3: return rng.bounded(2) == 1;
        case 4: return 1.5;
        case 5: return parents[rng.bounded(qsizetype(parents.size()))];
        default: return QString("%1").arg(rng.bounded(4));  // a string that looks like a number
        }
    }

    // Picks a uniformly random model id by advancing a map iterator. The model must not be empty.
    // The main loop guarantees this by creating a record whenever the model holds fewer than five.
    QString randomId() {
        auto it = model.begin();
        std::advance(it, rng.bounded(int(model.size())));
        return it->first;
    }

    // Runs an asynchronous boolean operation and blocks until its callback fires. The locals are
    // captured by reference, so the wait is what keeps them alive until the callback writes them.
    // An error fails an expectation, but the success flag is still returned.
    bool call(const std::function<void(BoolCallback)>& op) {
        bool done = false, ok = false;
        op([&](bool success, const Error& e) {
            EXPECT_FALSE(e) << e.localizedDescription.toStdString();
            ok = success;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return ok;
    }

    // Builds the id list the service should return. It filters the model (an empty key means no
    // condition), stable-sorts by the order key with creation order as the tie-breaker, then skips
    // and limits. With rows a,b,c,d, skip 2 and limit 1 give [c]; skip 9 gives an empty list.
    QStringList expected(const QString& key, bool equal, const Value& v, const QString& orderKey, bool desc,
                         int limit, int skip) {
        std::vector<std::pair<QString, const ModelRecord*>> rows;
        for (const auto& [id, r] : model)
            if (key.isEmpty() || modelEqual(r.fields, key, v) == equal) rows.push_back({id, &r});
        // A std::map iterates by id, so the creation-order tie-breaker is what makes the expected
        // order independent of the ids.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
            if (!orderKey.isEmpty()) {
                const SortKey a = sortKey(x.second->fields.value(orderKey));
                const SortKey b = sortKey(y.second->fields.value(orderKey));
                // Swapping the operands puts larger keys first. Equal keys still fall through to
                // ascending creation order.
                if (!(a == b)) return desc ? b < a : a < b;
            }
            return x.second->order < y.second->order;
        });
        QStringList ids;
        for (int i = skip; i < int(rows.size()) && ids.size() < limit; ++i) ids << rows[size_t(i)].first;
        return ids;
    }

    std::unique_ptr<Client> client;
    // A fixed seed makes every run take the same steps, so the step number printed on a failure
    // can be reproduced.
    QRandomGenerator rng{20240501};
    std::map<QString, ModelRecord> model;
    // Data-less pointers to saved Parent records; randomValue hands these out as pointer values.
    QList<ObjectPtr> parents;
    // Gives each new record its creation order and only ever increases.
    int created = 0;
};

TEST_F(DifferentialTest, RecordsAndQueriesAgreeWithTheModel) {
    signUpUser("13500000001");
    client = openClient();
    bool signedIn = false;
    client->logInWithUsername("13500000001", "secret1", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    // Three parents, with i set to 0..2, are saved before randomValue can pick a pointer.
    for (int i = 0; i < 3; ++i) {
        auto p = Object::objectWithClassName("Parent");
        p->setObject(i, "i");
        ASSERT_TRUE(call([&](BoolCallback cb) { client->saveObject(p, cb); }));
        // A fresh pointer carrying only the saved class and id, so its sort key is exactly
        // "Parent/<id>".
        parents << Object::objectWithoutDataWithClassName("Parent", p->objectId());
    }

    int queries = 0, fetches = 0;
    for (int step = 0; step < 3000; ++step) {
        const int dice = rng.bounded(100);
        // Steps 499, 999, …, 2999 reopen, which is six reopens. This check runs before the dice
        // are consulted.
        if (step % 500 == 499) {
            reopen();
        } else if (model.size() < 5 || dice < 30) {
            auto thing = Object::objectWithClassName(kClass);
            ModelRecord r;
            // Each key is set with probability 2/3. Null values are written and recorded as keys
            // holding null.
            for (const QString& key : kKeys)
                if (rng.bounded(3) > 0) {
                    const Value v = randomValue();
                    thing->setObject(v, key);
                    r.fields.insert(key, v);
                }
            r.order = created++;
            ASSERT_TRUE(call([&](BoolCallback cb) { client->saveObject(thing, cb); }));
            // The objectId exists only after the save completes, so the model entry is made
            // afterwards.
            model[thing->objectId()] = r;
        } else if (dice < 55) {
            const QString id = randomId();
            auto thing = Object::objectWithoutDataWithClassName(kClass, id);
            // The bound is redrawn on each pass, yet the loop runs once or twice: n=0 always
            // passes, n=1 passes half the time, and n=2 never does.
            for (int n = 0; n <= rng.bounded(2); ++n) {
                const QString key = kKeys[rng.bounded(qsizetype(kKeys.size()))];
                // One change in four removes the key, and the model drops it too.
                if (rng.bounded(4) == 0) {
                    thing->removeObjectForKey(key);
                    model[id].fields.remove(key);
                } else {
                    const Value v = randomValue();
                    thing->setObject(v, key);
                    model[id].fields.insert(key, v);
                }
            }
            ASSERT_TRUE(call([&](BoolCallback cb) { client->saveObject(thing, cb); }));
        } else if (dice < 62) {
            const QString id = randomId();
            ASSERT_TRUE(call([&](BoolCallback cb) {
                client->deleteObject(Object::objectWithoutDataWithClassName(kClass, id), cb);
            }));
            model.erase(id);
        } else if (dice < 70) {
            const QString id = randomId();
            auto thing = Object::objectWithoutDataWithClassName(kClass, id);
            bool done = false;
            client->fetchObject(thing, [&](const ObjectPtr&, const Error& e) {
                EXPECT_FALSE(e);
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done; }));
            ASSERT_EQ(thing->dictionary(), model[id].fields) << "step " << step;
            ++fetches;
        } else {
            Query query(kClass);
            QString key;
            bool equal = true;
            Value v;
            // Four queries in five carry a condition. One in six of those uses an undefined Value,
            // which modelEqual treats like null.
            if (rng.bounded(5) > 0) {
                key = kKeys[rng.bounded(qsizetype(kKeys.size()))];
                equal = rng.bounded(3) > 0;
                v = randomValue();
                if (rng.bounded(6) == 0) v = Value();
                if (equal) query.whereKeyEqualTo(key, v);
                else query.whereKeyNotEqualTo(key, v);
            }
            QString orderKey;
            const bool desc = rng.bounded(2) == 1;
            if (rng.bounded(2) == 1) {
                orderKey = kKeys[rng.bounded(qsizetype(kKeys.size()))];
                if (desc) query.orderByDescending(orderKey);
                else query.orderByAscending(orderKey);
            }
            // One query in four uses limit 1000; the rest use 1..19. One in three skips 0..9 rows.
            const int limit = rng.bounded(4) == 0 ? 1000 : int(rng.bounded(1, 20));
            const int skip = rng.bounded(3) == 0 ? int(rng.bounded(10)) : 0;
            query.setLimit(limit).setSkip(skip);
            QStringList got;
            bool done = false;
            client->findObjects(query, [&](const QList<ObjectPtr>& rows, const Error& e) {
                EXPECT_FALSE(e);
                for (const ObjectPtr& r : rows) got << r->objectId();
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done; }));
            // The ids are compared in order, so a single check covers filtering, ordering, ties
            // and paging.
            ASSERT_EQ(got, expected(key, equal, v, orderKey, desc, limit, skip))
                << "step " << step << " key " << key.toStdString() << (equal ? " == " : " != ")
                << v.toVariant().toString().toStdString() << " order " << orderKey.toStdString();
            ++queries;
        }
    }
    // These lower bounds confirm the random mix really exercised queries and fetches; about 900
    // queries and 240 fetches are expected.
    EXPECT_GT(queries, 500);
    EXPECT_GT(fetches, 100);
}

// The same promise under read rules, with includes, nested queries, saves of
// many records at once and a second writer on its own connection (as another
// process writes): a record some rule hides is never in an answer, a query
// may not use a field the caller cannot see, and paging counts only what is
// seen.
class RuledDifferentialTest : public DifferentialTest {
protected:
    // The read rule hides the parent whose i is kParents - 1, that is 3.
    static constexpr int kParents = 4;

    // Copies the table from openRules, replaces the Thing and Parent rules, adds Locked with
    // default ClassRules, and installs the result as the default table. The test expects any
    // client batch containing a Locked object to be refused.
    void SetUp() override {
        DifferentialTest::SetUp();
        auto t = std::make_shared<AccessRuleTable>(*backendtest::openRules());
        ClassRules thing = t->otherClasses;
        // Hidden rows are not seen; a row whose k0 is "s0" shows k0..k2 only.
        thing.read = [](const RuleContext&, const StoredRecord& r) {
            // The hidden check comes first, so a hidden row is unreadable whatever its k0 holds.
            if (r.data.value("hidden").toBool()) return ReadAccess::none();
            // The stored JSON is compared, so only the string "s0" narrows a row; a pointer or a
            // number never does. keyAllowed applies the same test to the model.
            if (r.data.value("k0") == QJsonValue("s0")) return ReadAccess::only({"k0", "k1", "k2"});
            return ReadAccess::whole();
        };
        // Any signed-in writer may change a thing, whoever made it.
        thing.save = [](const RuleContext& c, const SaveOp&, const std::optional<StoredRecord>&, const QString&) {
            return c.isSignedIn() ? Error() : Error::make(Error::NotSignedIn);
        };
        t->classes.insert(kClass, thing);
        ClassRules parent = t->otherClasses;
        parent.read = [](const RuleContext&, const StoredRecord& r) {
            // Parents 0..2 are readable; parent 3 is not, for every caller.
            return r.data.value("i").toInt() == kParents - 1 ? ReadAccess::none() : ReadAccess::whole();
        };
        t->classes.insert("Parent", parent);
        t->classes.insert("Locked", ClassRules{});
        AccessRules::setDefaultTable(t);
    }

    // Like ModelRecord plus the hidden flag. The flag is kept outside fields, so loops over kKeys
    // never see it.
    struct Ruled {
        ValueMap fields;
        bool hidden = false;
        int order = 0;
    };

    // The stored form of the values this test writes.
    static QJsonValue stored(const Value& v) {
        if (v.type() == Value::Type::Object)
            return QJsonObject{{"__type", "Pointer"}, {"className", v.toObject()->className()},
                               {"objectId", v.toObject()->objectId()}};
        if (v.type() == Value::Type::String) return v.toString();
        if (v.type() == Value::Type::Bool) return v.toBool();
        if (v.type() == Value::Type::Integer) return double(v.toInteger());
        if (v.type() == Value::Type::Double) return v.toDouble();
        return QJsonValue::Null;
    }

    // True only for a pointer to one of the known parents other than the last; an unknown id maps
    // to -1.
    bool parentVisible(const Value& v) const {
        if (v.type() != Value::Type::Object) return false;
        const int i = parentIndex.value(v.toObject()->objectId(), -1);
        return i >= 0 && i != kParents - 1;
    }

    // An empty key means no condition or order and is always allowed. A narrowed row allows only
    // k0..k2, so a condition or order on k3 excludes that row entirely.
    static bool keyAllowed(const Ruled& r, const QString& key) {
        if (key.isEmpty()) return true;
        const bool narrow = r.fields.value("k0").type() == Value::Type::String && r.fields.value("k0").toString() == "s0";
        return !narrow || key == "k0" || key == "k1" || key == "k2";
    }

    std::map<QString, Ruled> ruled;
    QHash<QString, int> parentIndex;
};

TEST_F(RuledDifferentialTest, WhatTheRulesHideNeverAnswersAndPagesCountWhatIsSeen) {
    signUpUser("13500000002");
    client = openClient();
    bool signedIn = false;
    client->logInWithUsername("13500000002", "secret1", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    // The parents come from the second writer; the last one nobody may read.
    for (int i = 0; i < kParents; ++i) {
        const QString id = ServiceEngine::newObjectId();
        QList<SaveResult> results;
        ASSERT_FALSE(service().save(Actor::service(), {SaveOp{"Parent", id, true, {{"i", i}}, {}}}, &results));
        parents << Object::objectWithoutDataWithClassName("Parent", id);
        parentIndex.insert(id, i);
    }

    int queries = 0, batches = 0, refusedBatches = 0, nested = 0, includes = 0;
    for (int step = 0; step < 700; ++step) {
        const int dice = rng.bounded(100);
        // Creates a batch whenever fewer than five records exist, or on dice 0..34.
        if (ruled.size() < 5 || dice < 35) {
            // A save of several new records at once, from the client or from the second writer.
            const int count = int(rng.bounded(1, 5));
            QList<ObjectPtr> batch;
            QList<SaveOp> ops;
            std::vector<Ruled> made;
            for (int n = 0; n < count; ++n) {
                Ruled r;
                auto thing = Object::objectWithClassName(kClass);
                QJsonObject data;
                for (const QString& key : kKeys)
                    if (rng.bounded(3) > 0) {
                        Value v = randomValue();
                        // Nulls are skipped here, so a fresh record never holds a null key.
                        if (v.isNull()) continue;
                        r.fields.insert(key, v);
                        thing->setObject(v, key);
                        data.insert(key, stored(v));
                    }
                // One record in five is marked hidden.
                r.hidden = rng.bounded(5) == 0;
                if (r.hidden) {
                    thing->setObject(true, "hidden");
                    data.insert("hidden", true);
                }
                batch << thing;
                ops << SaveOp{kClass, ServiceEngine::newObjectId(), true, data, {}};
                made.push_back(r);
            }
            // One batch in three comes from the second writer. Only client batches can be refused,
            // one in eight of them, by inserting a Locked object at any of size+1 positions.
            const bool bySecondWriter = rng.bounded(3) == 0;
            const bool refused = !bySecondWriter && rng.bounded(8) == 0;
            if (refused) batch.insert(int(rng.bounded(qsizetype(batch.size() + 1))), Object::objectWithClassName("Locked"));
            QStringList ids;
            if (bySecondWriter) {
                QList<SaveResult> results;
                ASSERT_FALSE(service().save(Actor::service(), ops, &results));
                for (const SaveOp& op : ops) ids << op.objectId;
            } else {
                bool done = false, ok = false;
                client->saveAllObjects(batch, [&](bool success, const Error&) {
                    ok = success;
                    done = true;
                });
                ASSERT_TRUE(waitUntil([&] { return done; }));
                ASSERT_EQ(ok, !refused) << "step " << step;
                // The Locked object is skipped, so ids[n] lines up with made[n].
                for (const ObjectPtr& o : batch)
                    if (o->className() == kClass) ids << o->objectId();
                ++batches;
            }
            if (refused) {
                ++refusedBatches;
                // A refused batch leaves the model and the creation counter untouched.
                continue;  // nothing of the batch was written
            }
            for (size_t n = 0; n < made.size(); ++n) {
                made[n].order = created++;
                ruled[ids[int(n)]] = made[n];
            }
        } else if (dice < 50) {
            // A change by the client of a record it may or may not be able to read.
            auto it = ruled.begin();
            // Dice 35..49 let the client change one field of any record, hidden or narrowed ones
            // included.
            std::advance(it, rng.bounded(int(ruled.size())));
            auto thing = Object::objectWithoutDataWithClassName(kClass, it->first);
            const QString key = kKeys[rng.bounded(qsizetype(kKeys.size()))];
            const Value v = randomValue();
            thing->setObject(v, key);
            bool done = false, ok = false;
            client->saveObject(thing, [&](bool success, const Error&) {
                ok = success;
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done; }));
            // Writing follows the save rule alone, which lets any signed-in writer change a thing.
            ASSERT_TRUE(ok) << "step " << step;
            it->second.fields.insert(key, v);  // a null stays a key holding null
        } else {
            Query query(kClass);
            QString key;
            bool equal = true, matches = false;
            Value v;
            int parentWanted = 0;
            if (rng.bounded(5) > 0) {
                key = kKeys[rng.bounded(qsizetype(kKeys.size()))];
                // One conditioned query in four is a nested match on a parent's i. When
                // parentWanted is 3, the expected answer is empty.
                if (rng.bounded(4) == 0) {
                    matches = true;
                    parentWanted = int(rng.bounded(kParents));
                    Query inner("Parent");
                    inner.whereKeyEqualTo("i", parentWanted);
                    query.whereKeyMatchesQuery(key, inner);
                    ++nested;
                } else {
                    equal = rng.bounded(3) > 0;
                    v = randomValue();
                    if (equal) query.whereKeyEqualTo(key, v);
                    else query.whereKeyNotEqualTo(key, v);
                }
            }
            QString orderKey;
            const bool desc = rng.bounded(2) == 1;
            if (rng.bounded(2) == 1) {
                orderKey = kKeys[rng.bounded(qsizetype(kKeys.size()))];
                if (desc) query.orderByDescending(orderKey);
                else query.orderByAscending(orderKey);
            }
            // Half the queries include one random key.
            const QString includeKey = rng.bounded(2) == 1 ? kKeys[rng.bounded(qsizetype(kKeys.size()))] : QString();
            if (!includeKey.isEmpty()) query.includeKey(includeKey);
            const int limit = rng.bounded(4) == 0 ? 1000 : int(rng.bounded(1, 20));
            const int skip = rng.bounded(3) == 0 ? int(rng.bounded(10)) : 0;
            query.setLimit(limit).setSkip(skip);

            std::vector<std::pair<QString, const Ruled*>> rows;
            for (const auto& [id, r] : ruled) {
                // Hidden rows never answer, and neither does a narrowed row whose condition or
                // order key it hides.
                if (r.hidden || !keyAllowed(r, key) || !keyAllowed(r, orderKey)) continue;
                bool match = true;
                if (matches) {
                    const Value p = r.fields.value(key);
                    // parentVisible is checked first, so toObject is reached only for a pointer.
                    match = parentVisible(p) && parentIndex.value(p.toObject()->objectId()) == parentWanted;
                } else if (!key.isEmpty()) {
                    match = modelEqual(r.fields, key, v) == equal;
                }
                if (match) rows.push_back({id, &r});
            }
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
                if (!orderKey.isEmpty()) {
                    const SortKey a = sortKey(x.second->fields.value(orderKey));
                    const SortKey b = sortKey(y.second->fields.value(orderKey));
                    if (!(a == b)) return desc ? b < a : a < b;
                }
                return x.second->order < y.second->order;
            });
            QStringList want;
            // Skip and limit apply after the rule filter, so paging counts only rows the caller
            // can see.
            for (int i = skip; i < int(rows.size()) && want.size() < limit; ++i) want << rows[size_t(i)].first;

            QList<ObjectPtr> got;
            bool done = false;
            client->findObjects(query, [&](const QList<ObjectPtr>& found, const Error& e) {
                EXPECT_FALSE(e);
                got = found;
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done; }));
            QStringList gotIds;
            for (const ObjectPtr& o : got) gotIds << o->objectId();
            ASSERT_EQ(gotIds, want) << "step " << step << " key " << key.toStdString()
                                    << (matches ? " matches" : equal ? " == " : " != ") << " order "
                                    << orderKey.toStdString();
            for (const ObjectPtr& o : got) {
                // at() throws for an unknown id, so every returned id must be a known record.
                const Ruled& r = ruled.at(o->objectId());
                // What a row hides is not in it.
                for (const QString& k : kKeys)
                    ASSERT_EQ(o->containsKey(k), r.fields.contains(k) && keyAllowed(r, k)) << "step " << step;
                if (includeKey.isEmpty() || !o->containsKey(includeKey)) continue;
                const Value p = o->objectForKey(includeKey);
                if (p.type() != Value::Type::Object) continue;
                // An include resolves exactly the parents the client may read.
                ASSERT_EQ(p.toObject()->isDataAvailable(), parentVisible(p)) << "step " << step;
                ++includes;
            }
            ++queries;
        }
    }
    // These bounds confirm that batches, refusals, nested queries and includes all actually
    // happened.
    EXPECT_GT(queries, 250);
    EXPECT_GT(batches, 60);
    EXPECT_GT(refusedBatches, 4);
    EXPECT_GT(nested, 30);
    EXPECT_GT(includes, 50);
}
