// Thousands of random writes and queries, checked against a plain in-memory
// model of what the service promises, with the service reopened now and then.
#include <QRandomGenerator>

#include <algorithm>
#include <map>

#include "BackendFixture.h"

using namespace backend;
using backendtest::BackendFixture;

namespace {

constexpr char kClass[] = "Thing";
const QStringList kKeys = {"k0", "k1", "k2", "k3"};

struct ModelRecord {
    ValueMap fields;
    int order = 0;  // creation order
};

// How the service compares and sorts: 0 missing/null, 1 number, 2 text (strings and pointers).
struct SortKey {
    int rank = 0;
    double number = 0;
    QByteArray text;
    bool operator<(const SortKey& o) const {
        if (rank != o.rank) return rank < o.rank;
        if (rank == 1) return number < o.number;
        return text < o.text;
    }
    bool operator==(const SortKey& o) const { return !(*this < o) && !(o < *this); }
};

SortKey sortKey(const Value& v) {
    switch (v.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Double: return {1, v.toDouble(), {}};
    case Value::Type::String: return {2, 0, v.toString().toUtf8()};
    case Value::Type::Object: return {2, 0, (v.toObject()->className() + "/" + v.toObject()->objectId()).toUtf8()};
    default: return {};
    }
}

bool modelEqual(const ValueMap& fields, const QString& key, const Value& wanted) {
    const Value have = fields.value(key);
    if (wanted.isNull() || wanted.isUndefined()) return have.isNull() || have.isUndefined();
    if (have.isNull() || have.isUndefined()) return false;
    const SortKey a = sortKey(have), b = sortKey(wanted);
    return a.rank == b.rank && a == b;
}

}  // namespace

class DifferentialTest : public BackendFixture {
protected:
    void reopen() {
        client.reset();
        engine_.reset();
        client = openClient();
        ASSERT_TRUE(client->currentUser()) << "the session survives a reopen";
    }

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

    QString randomId() {
        auto it = model.begin();
        std::advance(it, rng.bounded(int(model.size())));
        return it->first;
    }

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

    QStringList expected(const QString& key, bool equal, const Value& v, const QString& orderKey, bool desc,
                         int limit, int skip) {
        std::vector<std::pair<QString, const ModelRecord*>> rows;
        for (const auto& [id, r] : model)
            if (key.isEmpty() || modelEqual(r.fields, key, v) == equal) rows.push_back({id, &r});
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
            if (!orderKey.isEmpty()) {
                const SortKey a = sortKey(x.second->fields.value(orderKey));
                const SortKey b = sortKey(y.second->fields.value(orderKey));
                if (!(a == b)) return desc ? b < a : a < b;
            }
            return x.second->order < y.second->order;
        });
        QStringList ids;
        for (int i = skip; i < int(rows.size()) && ids.size() < limit; ++i) ids << rows[size_t(i)].first;
        return ids;
    }

    std::unique_ptr<Client> client;
    QRandomGenerator rng{20240501};
    std::map<QString, ModelRecord> model;
    QList<ObjectPtr> parents;
    int created = 0;
};

TEST_F(DifferentialTest, RecordsAndQueriesAgreeWithTheModel) {
    signUpUser("13500000001");
    client = openClient();
    bool signedIn = false;
    client->logInWithUsername("13500000001", "secret1", [&](const ObjectPtr& u, const Error&) { signedIn = bool(u); });
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    for (int i = 0; i < 3; ++i) {
        auto p = Object::objectWithClassName("Parent");
        p->setObject(i, "i");
        ASSERT_TRUE(call([&](BoolCallback cb) { client->saveObject(p, cb); }));
        parents << Object::objectWithoutDataWithClassName("Parent", p->objectId());
    }

    int queries = 0, fetches = 0;
    for (int step = 0; step < 3000; ++step) {
        const int dice = rng.bounded(100);
        if (step % 500 == 499) {
            reopen();
        } else if (model.size() < 5 || dice < 30) {
            auto thing = Object::objectWithClassName(kClass);
            ModelRecord r;
            for (const QString& key : kKeys)
                if (rng.bounded(3) > 0) {
                    const Value v = randomValue();
                    thing->setObject(v, key);
                    r.fields.insert(key, v);
                }
            r.order = created++;
            ASSERT_TRUE(call([&](BoolCallback cb) { client->saveObject(thing, cb); }));
            model[thing->objectId()] = r;
        } else if (dice < 55) {
            const QString id = randomId();
            auto thing = Object::objectWithoutDataWithClassName(kClass, id);
            for (int n = 0; n <= rng.bounded(2); ++n) {
                const QString key = kKeys[rng.bounded(qsizetype(kKeys.size()))];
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
            ASSERT_EQ(got, expected(key, equal, v, orderKey, desc, limit, skip))
                << "step " << step << " key " << key.toStdString() << (equal ? " == " : " != ")
                << v.toVariant().toString().toStdString() << " order " << orderKey.toStdString();
            ++queries;
        }
    }
    EXPECT_GT(queries, 500);
    EXPECT_GT(fetches, 100);
}
