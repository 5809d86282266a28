#include "backend/Query.h"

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

Query& Query::includeKey(const QString& keyOrPath) {
    if (!includes_.contains(keyOrPath)) includes_ << keyOrPath;
    return *this;
}

Query& Query::orderByAscending(const QString& key) {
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

Query& Query::setLimit(int limit) {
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
    for (const Condition& c : conditions_) {
        StoredQuery::Condition out;
        out.key = c.key;
        out.op = c.op;
        if (c.inner) {
            out.inner = std::make_shared<StoredQuery>(c.inner->toStoredQuery(error));
        } else if (c.value.type() == Value::Type::Object && c.value.toObject()->objectId().isEmpty()) {
            // An unsaved record is equal to no stored row.
            out.value = QJsonObject{{"__type", "Pointer"},
                                    {"className", c.value.toObject()->className()},
                                    {"objectId", QString()}};
        } else {
            Error encodeError;
            out.value = Codec::encodeForStorage(c.value, &encodeError);
            if (encodeError && error) *error = Error::make(Error::InvalidQuery);
        }
        stored.conditions << out;
    }
    return stored;
}

}  // namespace backend
