#pragma once

// What the realtime store's files share: binding and running statements,
// turning SQLite's failures into the service's errors, reading a stored
// message, and the store's transaction.
#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>
#include <optional>
#include <string>

#include "realtime/Store.h"
#include "servicewatch/ServiceNesting.h"

namespace realtime {

namespace storesql {

inline qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

inline QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Parameters bound by type: texts are copied, whole numbers go as 64 bits
// unless they are plain ints, an empty optional text is NULL.
inline void bindValue(SQLite::Statement& st, int index, const QString& value) {
    st.bind(index, value.toStdString());
}
inline void bindValue(SQLite::Statement& st, int index, const std::optional<QString>& value) {
    if (value)
        bindValue(st, index, *value);
    else
        st.bind(index);
}
inline void bindValue(SQLite::Statement& st, int index, qint64 value) {
    st.bind(index, static_cast<int64_t>(value));
}
inline void bindValue(SQLite::Statement& st, int index, int value) { st.bind(index, value); }

// A statement with its parameters bound in order.
template <typename... Values>
SQLite::Statement prepare(SQLite::Database& db, const std::string& sql, const Values&... values) {
    SQLite::Statement st(db, sql);
    int index = 0;
    (bindValue(st, ++index, values), ...);
    return st;
}

// Clears the bindings and binds new values in order, for a statement run once per row.
template <typename... Values>
void rebind(SQLite::Statement& st, const Values&... values) {
    st.reset();
    int index = 0;
    (bindValue(st, ++index, values), ...);
}

// A statement the store keeps prepared, bound for one use and reset as the
// use ends: left mid-step, it would hold the connection's snapshot.
class Reused {
public:
    template <typename... Values>
    Reused(SQLite::Statement& st, const Values&... values) : st_(st) {
        rebind(st_, values...);
    }
    ~Reused() {
        st_.tryReset();
        try {
            st_.clearBindings();
        } catch (...) {
        }
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
    SQLite::Statement* operator->() { return &st_; }
    SQLite::Statement& operator*() { return st_; }

private:
    SQLite::Statement& st_;
};

inline bool hasColumn(SQLite::Database& db, const char* table, const char* column) {
    auto st = prepare(db, "SELECT COUNT(*) FROM pragma_table_info(?, 'main') WHERE name = ?",
                      QString::fromLatin1(table), QString::fromLatin1(column));
    return st.executeStep() && st.getColumn(0).getInt() > 0;
}

inline QString columnText(const SQLite::Column& column) {
    return QString::fromUtf8(column.getText());
}

inline QString toJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline QJsonObject fromJson(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline Error storageError(const std::exception& e) {
    return Error::make(kErrorServiceUnavailable,
                       QStringLiteral("realtime service storage failed: %1")
                           .arg(QString::fromUtf8(e.what())));
}

// Runs one piece of storage work: whatever SQLite throws comes back as the
// service's error, never out of the store.
template <typename Work>
Error guarded(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return storageError(e);
    }
}

inline Error invalidConversation(const QString& id) {
    return Error::make(kErrorConversationInvalid,
                       QStringLiteral("conversation %1 does not exist or may not be joined").arg(id));
}

inline Error beyondBound(const QString& what, qint64 maximum, const char* unit) {
    return Error::make(kErrorTooLong, QStringLiteral("%1 is longer than %2 %3").arg(what).arg(maximum).arg(
                                          QString::fromLatin1(unit)));
}

// A value of `values` (a conversation's attributes, say) nested beyond the bound.
inline Error nestedTooDeep(const QJsonObject& values, const QString& what) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (servicewatch::ServiceNesting::deeperThan(it.value(), kMaximumNesting))
            return Error::make(kErrorTooLong, QStringLiteral("%1 '%2' is nested deeper than %3 levels")
                                                  .arg(what, it.key())
                                                  .arg(kMaximumNesting));
    return Error::none();
}

inline Message messageFromRow(SQLite::Statement& st) {
    // Columns: seq, id, conversation_id, sender, media_type, content, sent_at.
    Message message = Message::fromStored(st.getColumn(4).getInt(), columnText(st.getColumn(5)));
    message.setStored(columnText(st.getColumn(1)), columnText(st.getColumn(2)),
                      columnText(st.getColumn(3)), st.getColumn(6).getInt64(),
                      st.getColumn(0).getInt64());
    return message;
}

inline constexpr char kMessageColumns[] = "seq, id, conversation_id, sender, media_type, content, sent_at";

}  // namespace storesql

class Store::Transaction {
public:
    Transaction(Store& store, SQLite::TransactionBehavior behaviour)
        : db_(*store.db_), savepoint_(store.withinCaller_ || store.inSession_) {
        if (savepoint_) db_.exec("SAVEPOINT rt_store");
        else db_.exec(behaviour == SQLite::TransactionBehavior::IMMEDIATE ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (done_) return;
        try {
            db_.exec(savepoint_ ? "ROLLBACK TO rt_store; RELEASE rt_store" : "ROLLBACK");
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        db_.exec(savepoint_ ? "RELEASE rt_store" : "COMMIT");
        done_ = true;
    }

private:
    SQLite::Database& db_;
    bool savepoint_;
    bool done_ = false;
};

}  // namespace realtime
