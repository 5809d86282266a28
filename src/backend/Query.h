#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "backend/Error.h"
#include "backend/Object.h"
#include "backend/StoredQuery.h"
#include "backend/Value.h"

namespace backend {

using ArrayCallback = std::function<void(const QList<ObjectPtr>& objects, const Error& error)>;

// A query on one class. Conditions combine with "and". Equality with a record
// compares class and id; equality with nothing (an Undefined or null value)
// matches rows where the key is missing or null; "not equal" also matches rows
// without the key; "contained in" matches rows whose value equals one of the
// list's (an empty list matches nothing). Includes may name a pointer key, a key holding a list of
// pointers, or a dotted path through them. The limit defaults to 100 and
// is capped at 1000.
class Query {
public:
    explicit Query(const QString& className);
    static Query queryWithClassName(const QString& className) { return Query(className); }

    QString className() const { return className_; }

    Query& whereKeyEqualTo(const QString& key, const Value& value);
    Query& whereKeyNotEqualTo(const QString& key, const Value& value);
    Query& whereKeyMatchesQuery(const QString& key, const Query& inner);
    Query& whereKeyContainedIn(const QString& key, const ValueList& values);
    Query& includeKey(const QString& keyOrPath);
    Query& orderByAscending(const QString& key);   // replaces earlier orders
    Query& orderByDescending(const QString& key);  // replaces earlier orders
    Query& addAscendingOrder(const QString& key);
    Query& addDescendingOrder(const QString& key);
    // Reads part of one record's list instead of the class's rows: the
    // records that `owner`'s array under `key` points to, in the array's
    // order. Skip counts positions in the array, limit the elements answered;
    // conditions pick elements by their records' fields (of this query's
    // class), includes start from those records, and no order applies. What
    // the caller may read of them is what an include of the list would show;
    // a caller who may not read the owner's list gets "not found". Run with
    // Client::findListElements, which also tells the positions and the
    // list's length (findObjects answers the elements alone).
    Query& elementsOfList(const ObjectPtr& owner, const QString& key);
    Query& setLimit(int limit);
    Query& setSkip(int skip);
    int limit() const { return limit_; }
    int skip() const { return skip_; }

    // Through the default client; completions run on the GUI thread.
    void findObjectsInBackground(ArrayCallback callback) const;
    void getFirstObjectInBackground(ObjectCallback callback) const;
    void getObjectInBackgroundWithId(const QString& objectId, ObjectCallback callback) const;

    // The service's form of the query; fails for values a query cannot compare.
    StoredQuery toStoredQuery(Error* error) const;

private:
    // A value as the service compares it.
    static QJsonValue storedForm(const Value& value, Error* error);

    struct Condition {
        QString key;
        StoredQuery::Condition::Op op;
        Value value;
        std::shared_ptr<Query> inner;
    };
    QString className_;
    QList<Condition> conditions_;
    QStringList includes_;
    QList<StoredQuery::OrderKey> order_;
    int limit_ = StoredQuery::kDefaultLimit;
    int skip_ = 0;
    std::optional<StoredQuery::ListOf> listOf_;
};

}  // namespace backend
