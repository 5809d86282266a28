/*
 * Builds a query on one class through chained calls that each append to or replace part of its
 * state and return the query. toStoredQuery copies that state into the service's StoredQuery form.
 * It converts each condition's value with storedForm and each matched inner query recursively. A
 * value that cannot be encoded does not stop the conversion: it sets the caller's error to
 * InvalidQuery while the rest is still built.
 */
#include "backend/Query.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "backend/Client.h"
#include "backend/Codec.h"

namespace backend {

Query::Query(const QString& className) : className_(className) {}

Query& Query::whereKeyEqualTo(const QString& key, const Value& value) {
    conditions_ << Condition{key, StoredQuery::Condition::Op::Equal, value, nullptr};
    return *this;
}

Query& Query::whereKeyNotEqualTo(const QString& key, const Value& value) {
    conditions_ << Condition{key, StoredQuery::Condition::Op::NotEqual, value, nullptr};
    return *this;
}

Query& Query::whereKeyMatchesQuery(const QString& key, const Query& inner) {
    conditions_ << Condition{key, StoredQuery::Condition::Op::MatchesQuery, {},
                             std::make_shared<Query>(inner)};
    return *this;
}

Query& Query::whereKeyContainedIn(const QString& key, const ValueList& values) {
    conditions_ << Condition{key, StoredQuery::Condition::Op::ContainedIn, Value(values), nullptr};
    return *this;
}

Query& Query::includeKey(const QString& keyOrPath) {
    // A repeated include is ignored; the first occurrence keeps its place.
    if (!includes_.contains(keyOrPath)) includes_ << keyOrPath;
    return *this;
}

Query& Query::orderByAscending(const QString& key) {
    // orderByAscending("a") followed by addDescendingOrder("b") sorts by a, then by b descending;
    // a later orderBy call discards both.
    order_.clear();
    return addAscendingOrder(key);
}

Query& Query::orderByDescending(const QString& key) {
    order_.clear();
    return addDescendingOrder(key);
}

Query& Query::addAscendingOrder(const QString& key) {
    order_ << StoredQuery::OrderKey{key, false};
    return *this;
}

Query& Query::addDescendingOrder(const QString& key) {
    order_ << StoredQuery::OrderKey{key, true};
    return *this;
}

Query& Query::elementsOfList(const ObjectPtr& owner, const QString& key) {
    // A null owner yields empty class and id in the stored list reference.
    listOf_ = StoredQuery::ListOf{owner ? owner->className() : QString(), owner ? owner->objectId() : QString(), key};
    return *this;
}

Query& Query::setLimit(int limit) {
    // Example: setLimit(-3) gives 0, and any value above StoredQuery::kMaximumLimit gives that
    // maximum.
    limit_ = std::clamp(limit, 0, StoredQuery::kMaximumLimit);
    return *this;
}

Query& Query::setSkip(int skip) {
    skip_ = std::max(0, skip);
    return *this;
}

StoredQuery Query::toStoredQuery(Error* error) const {
    StoredQuery stored;
    stored.className = className_;
    stored.includes = includes_;
    stored.order = order_;
    stored.limit = limit_;
    stored.skip = skip_;
    stored.listOf = listOf_;
    for (const Condition& c : conditions_) {
        StoredQuery::Condition out;
        out.key = c.key;
        out.op = c.op;
        if (c.inner) {
            // The inner query writes into the same error, so a failure at any depth reaches the
            // caller.
            out.inner = std::make_shared<StoredQuery>(c.inner->toStoredQuery(error));
        } else if (c.op == StoredQuery::Condition::Op::ContainedIn) {
            QJsonArray values;
            // Each list element is converted on its own; the stored value is a JSON array of them.
            for (const Value& v : c.value.toList()) values.append(storedForm(v, error));
            out.value = values;
        } else {
            out.value = storedForm(c.value, error);
        }
        stored.conditions << out;
    }
    return stored;
}

QJsonValue Query::storedForm(const Value& value, Error* error) {
    // An unsaved record is equal to no stored row.
    if (value.type() == Value::Type::Object && value.toObject()->objectId().isEmpty())
        return QJsonObject{{"__type", "Pointer"}, {"className", value.toObject()->className()}, {"objectId", QString()}};
    Error encodeError;
    const QJsonValue stored = Codec::encodeForStorage(value, &encodeError);
    // The encoder's own error is replaced by InvalidQuery. error may be null, and it is only
    // written on failure, so the caller must pass it in cleared.
    if (encodeError && error) *error = Error::make(Error::InvalidQuery);
    return stored;
}

}  // namespace backend
