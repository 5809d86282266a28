/*
 * Translates a StoredQuery into SQL text with '?' placeholders and pushes each bound value onto
 * binds in the order its placeholder appears. Records are rows of objects (id, class, created,
 * updated, rid), and field values are rows of idx (class, id, key, kind, value), so each field
 * condition tests the record's id against matching idx rows. The method that hits a failure stores
 * it in error and returns an empty string. perRow selects correlated EXISTS forms over IN forms.
 * answeredInner lets a matched inner query be replaced by a list of ids already known.
 */
#include "backend/RecordQueryBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <map>

#include "backend/ServiceEngine.h"

namespace backend {

// Values with no index entry, or of kind kKindOther, cannot be compared; entry is written only
// when this returns true.
bool RecordQueryBuilder::comparable(const QJsonValue& value, ServiceStorage::IndexEntry* entry) {
    const auto e = ServiceStorage::indexEntryFor(value);
    if (!e || e->kind == ServiceStorage::kKindOther) return false;
    *entry = *e;
    return true;
}

QString RecordQueryBuilder::conditions(const StoredQuery& q, const QString& alias) {
    if (!ServiceEngine::isValidName(q.className)) {
        error = Error::make(Error::InvalidName);
        return {};
    }
    QStringList parts;
    // The class test comes first, so its bind is the first of this clause's.
    parts << alias + ".class = ?";
    binds.push_back(ServiceStorage::utf8(q.className));
    for (const auto& c : q.conditions) {
        if (!ServiceEngine::isValidName(c.key)) {
            error = Error::make(Error::InvalidName);
            return {};
        }
        parts << condition(q.className, c, alias);
        // Stops at the first failed condition, including one raised deep inside a matched inner
        // query.
        if (error) return {};
    }
    return parts.join(" AND ");
}

QString RecordQueryBuilder::condition(const QString& cls, const StoredQuery::Condition& c,
                                      const QString& alias) {
    using Op = StoredQuery::Condition::Op;
    using S = ServiceStorage;
    if (c.op == Op::MatchesQuery) {
        if (!c.inner) {
            error = Error::make(Error::InvalidQuery);
            return {};
        }
        // The inner's ids are already known. This matches idx rows of kind 3 whose value is the
        // inner class, a slash and one of the ids, e.g. "Post/a1" for id "a1" of class "Post".
        if (answeredInner.contains(c.inner.get())) {
            binds.push_back(S::utf8(cls));
            binds.push_back(S::utf8(c.key));
            binds.push_back(S::utf8(c.inner->className + "/"));
            binds.push_back(
                QJsonDocument(QJsonArray::fromStringList(answeredInner.value(c.inner.get())))
                    .toJson(QJsonDocument::Compact)
                    .toStdString());
            return QStringLiteral(
                       "%1.id IN (SELECT id FROM idx WHERE class = ? AND key = ? AND kind = 3 AND value IN "
                       "(SELECT ? || value FROM json_each(?)))")
                .arg(alias);
        }
        // Each nesting gets a fresh alias (m1, m2, ...), so inner subqueries never clash with the
        // outer alias.
        const QString inner = QStringLiteral("m%1").arg(++aliasCounter_);
        // These three binds precede the inner WHERE's binds, matching the order of placeholders in
        // the text below.
        binds.push_back(S::utf8(cls));
        binds.push_back(S::utf8(c.key));
        binds.push_back(S::utf8(c.inner->className + "/"));
        const QString where = conditions(*c.inner, inner);
        return QStringLiteral(
                   "%1.id IN (SELECT id FROM idx WHERE class = ? AND key = ? AND kind = 3 AND value IN "
                   "(SELECT ? || %2.id FROM objects %2 WHERE %3))")
            .arg(alias, inner, where);
    }
    if (c.op == Op::ContainedIn) return containedIn(cls, c, alias);
    const bool equal = c.op == Op::Equal;
    const bool isNull = c.value.isNull() || c.value.isUndefined();
    // The record's own values live in `objects`.
    if (c.key == "objectId" || c.key == "createdAt" || c.key == "updatedAt") {
        const QString column = c.key == "objectId" ? "id" : c.key == "createdAt" ? "created" : "updated";
        // Every record has its id and dates, so equality with null matches none ("0") and
        // inequality matches all ("1").
        if (isNull) return equal ? "0" : "1";
        S::SqlValue v;
        if (c.key == "objectId") {
            // A non-string id can equal no row; a non-date value likewise below.
            if (!c.value.isString()) return equal ? "0" : "1";
            v = S::utf8(c.value.toString());
        } else {
            S::IndexEntry e;
            if (!comparable(c.value, &e) || e.kind != S::kKindDate) return equal ? "0" : "1";
            v = e.value;
        }
        binds.push_back(v);
        return QStringLiteral("%1.%2 %3 ?").arg(alias, column, equal ? "=" : "!=");
    }
    binds.push_back(S::utf8(cls));
    binds.push_back(S::utf8(c.key));
    // Equality with null means the row has no idx entry for the key; inequality means it has one.
    if (isNull) {
        if (perRow)
            return QStringLiteral("%1 EXISTS (SELECT 1 FROM idx INDEXED BY idx_row WHERE class = ? AND id = %2.id "
                                  "AND key = ?)")
                .arg(equal ? "NOT" : "", alias);
        return QStringLiteral("%1.id %2 IN (SELECT id FROM idx WHERE class = ? AND key = ?)")
            .arg(alias, equal ? "NOT" : "");
    }
    S::IndexEntry e;
    if (!comparable(c.value, &e)) {
        error = Error::make(Error::InvalidQuery);
        return {};
    }
    // Kind is bound as an integer, separately from the value, so equal text of different kinds
    // does not match.
    binds.emplace_back(std::in_place_type<qint64>, e.kind);
    binds.push_back(e.value);
    // Left to itself, SQLite answers the per-row form from the value index,
    // once per row.
    if (perRow)
        return QStringLiteral("%1 EXISTS (SELECT 1 FROM idx INDEXED BY idx_row WHERE class = ? AND id = %2.id "
                              "AND key = ? AND kind = ? AND value = ?)")
            .arg(equal ? "" : "NOT", alias);
    // The NOT IN form also keeps rows lacking the key, as the header promises for "not equal".
    return QStringLiteral(
               "%1.id %2 IN (SELECT id FROM idx WHERE class = ? AND key = ? AND kind = ? AND value = ?)")
        .arg(alias, equal ? "" : "NOT");
}

QString RecordQueryBuilder::containedIn(const QString& cls, const StoredQuery::Condition& c, const QString& alias) {
    using S = ServiceStorage;
    if (!c.value.isArray()) {
        error = Error::make(Error::InvalidQuery);
        return {};
    }
    const QJsonArray values = c.value.toArray();
    // The values go in as one bound JSON list per kind, so the statement's
    // text is the same however long the list is.
    const auto jsonOf = [](const S::SqlValue& v) -> QJsonValue {
        if (std::holds_alternative<qint64>(v)) return QJsonValue(std::get<qint64>(v));
        if (std::holds_alternative<double>(v)) return QJsonValue(std::get<double>(v));
        if (std::holds_alternative<std::string>(v)) return QString::fromStdString(std::get<std::string>(v));
        return QJsonValue();
    };
    const auto bindList = [this](const QJsonArray& list) {
        binds.push_back(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
    };
    if (c.key == "objectId" || c.key == "createdAt" || c.key == "updatedAt") {
        const bool id = c.key == "objectId";
        QJsonArray matching;
        for (const QJsonValue& v : values) {
            S::IndexEntry e;
            if (id && v.isString()) matching.append(v);
            else if (!id && comparable(v, &e) && e.kind == S::kKindDate) matching.append(jsonOf(e.value));
        }
        // Values of the wrong type are dropped here rather than failing; an empty or fully dropped
        // list matches nothing.
        if (matching.isEmpty()) return "0";
        bindList(matching);
        const QString column = id ? "id" : c.key == "createdAt" ? "created" : "updated";
        return QStringLiteral("%1.%2 IN (SELECT value FROM json_each(?))").arg(alias, column);
    }
    // Each kind's list is written as JSON text straight from the values: a
    // lookup names a thousand of them.
    std::map<int, std::string> byKind;
    for (const QJsonValue& v : values) {
        S::IndexEntry e;
        // Outside the record's own values, a single value that cannot be compared fails the whole
        // condition.
        if (!comparable(v, &e)) {
            error = Error::make(Error::InvalidQuery);
            return {};
        }
        // std::map keeps kinds in order, so the same list of values always yields the same
        // branches in the same order.
        std::string& list = byKind[e.kind];
        list += list.empty() ? '[' : ',';
        appendJson(e.value, &list);
    }
    if (byKind.empty()) return "0";
    // Each value looks its rows up in the index in turn: put as `value IN
    // (list)`, the list was copied into a temporary index first, which cost
    // more than the look-ups (a lookup names a thousand values).
    QStringList kinds;
    // Each branch binds list, class, key and kind in its placeholders' order. Values of two kinds
    // give two branches joined by UNION ALL.
    for (auto& [kind, list] : byKind) {
        list += ']';
        binds.emplace_back(std::move(list));
        binds.push_back(S::utf8(cls));
        binds.push_back(S::utf8(c.key));
        binds.emplace_back(std::in_place_type<qint64>, kind);
        kinds << "SELECT i.id FROM json_each(?) j CROSS JOIN idx i "
                 "WHERE i.class = ? AND i.key = ? AND i.kind = ? AND i.value = j.value";
    }
    return QStringLiteral("%1.id IN (%2)").arg(alias, kinds.join(" UNION ALL "));
}

// Appends one value in JSON form: text escaped by appendJsonText, integers as digits, doubles via
// Qt's writer, and anything else as null.
void RecordQueryBuilder::appendJson(const ServiceStorage::SqlValue& value, std::string* out) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        ServiceStorage::appendJsonText(*text, out);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        *out += std::to_string(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        // As the JSON writer writes a number: the shortest text that reads back the same.
        const QByteArray array = QJsonDocument(QJsonArray{*real}).toJson(QJsonDocument::Compact);
        // The writer produces "[0.5]" for 0.5; dropping the first and last characters leaves
        // "0.5".
        out->append(array.constData() + 1, size_t(array.size() - 2));
    } else {
        *out += "null";
    }
}

// Builds the ORDER BY list for outer alias "o". Its binds follow whatever was bound before, so it
// must be built after the WHERE text for the placeholders to line up. An invalid name sets error,
// but the text is still returned.
QString RecordQueryBuilder::orderBy(const StoredQuery& q) {
    QStringList parts;
    for (const auto& o : q.order) {
        const QString dir = o.descending ? "DESC" : "ASC";
        if (o.key == "createdAt") parts << "o.created " + dir;
        else if (o.key == "updatedAt") parts << "o.updated " + dir;
        else if (o.key == "objectId") parts << "o.id " + dir;
        else if (ServiceEngine::isValidName(o.key)) {
            // A field key sorts by its idx value, restricted to kinds below 9; a row without the
            // key sorts as NULL.
            parts << "(SELECT value FROM idx WHERE class = o.class AND id = o.id AND key = ? AND kind < 9) " + dir;
            binds.push_back(ServiceStorage::utf8(o.key));
        } else {
            error = Error::make(Error::InvalidName);
        }
    }
    // The final rid term breaks ties, so rows with equal keys, or any query without order keys,
    // come back in a fixed order.
    parts << "o.rid ASC";
    return parts.join(", ");
}

}  // namespace backend
