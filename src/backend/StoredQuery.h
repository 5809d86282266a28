#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace backend {

// A query as the service runs it: values already in their stored JSON form.
struct StoredQuery {
    struct Condition {
        enum class Op { Equal, NotEqual, MatchesQuery, ContainedIn };
        QString key;
        Op op = Op::Equal;
        QJsonValue value;                    // Equal / NotEqual; an array for ContainedIn
        std::shared_ptr<StoredQuery> inner;    // MatchesQuery
    };
    struct OrderKey {
        QString key;
        bool descending = false;
    };

    static constexpr int kDefaultLimit = 100;
    static constexpr int kMaximumLimit = 1000;

    QString className;
    QList<Condition> conditions;
    QStringList includes;
    QList<OrderKey> order;
    int limit = kDefaultLimit;  // clamped to 0..kMaximumLimit
    int skip = 0;
};

}  // namespace backend
