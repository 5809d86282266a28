#pragma once

// Turns a stored query into SQL over the `objects` table (alias `o`) and its
// `idx` rows: a WHERE clause, an ORDER BY, and the values to bind in order.
// Nested "matches query" conditions get aliases of their own.

#include <QHash>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "backend/Error.h"
#include "backend/ServiceStorage.h"
#include "backend/StoredQuery.h"

namespace backend {

class RecordQueryBuilder {
public:
    std::vector<ServiceStorage::SqlValue> binds;
    Error error;
    // Nested queries already answered (with what the caller may read): their
    // condition matches these ids instead of running the nested query in SQL.
    QHash<const StoredQuery*, QStringList> answeredInner;
    // Set when the rows come from elsewhere (a list's elements, walked in
    // order) and each is tested on its own: a value condition then looks up
    // that row's entry instead of gathering every record that matches, which
    // costs as much as the class holds matching records.
    bool perRow = false;

    QString conditions(const StoredQuery& q, const QString& alias);
    QString orderBy(const StoredQuery& q);

private:
    QString condition(const QString& cls, const StoredQuery::Condition& c, const QString& alias);
    QString containedIn(const QString& cls, const StoredQuery::Condition& c, const QString& alias);
    static bool comparable(const QJsonValue& value, ServiceStorage::IndexEntry* entry);
    // `value` as a JSON value, as json_each reads it back.
    static void appendJson(const ServiceStorage::SqlValue& value, std::string* out);

    int aliasCounter_ = 0;
};

}  // namespace backend
