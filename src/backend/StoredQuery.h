#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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

    // A read of one record's list instead of the class's rows: the records
    // that the array under `key` of record `className`/`objectId` points to.
    // Skip counts positions in the array, limit the elements answered; the
    // conditions pick elements by their records' fields (the query's class
    // is theirs), and the includes start from those records.
    struct ListOf {
        QString className;
        QString objectId;
        QString key;
    };

    static constexpr int kDefaultLimit = 100;
    static constexpr int kMaximumLimit = 1000;

    QString className;
    QList<Condition> conditions;
    QStringList includes;
    QList<OrderKey> order;
    int limit = kDefaultLimit;  // clamped to 0..kMaximumLimit
    int skip = 0;
    std::optional<ListOf> listOf;
};

}  // namespace backend
