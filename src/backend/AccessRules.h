#pragma once

// Who may read and write what: the mechanism. The rules themselves belong to
// whoever owns the record classes and come as a table, one entry per class
// (as a hosted backend's class permissions). The service's own side (the
// operator's tool) reads and writes everything; a client is held to the
// table on every get, query, nested query and include:
//
// - A record the caller may not read is absent: a get answers "not found",
//   a query leaves the row out, an include leaves the pointer unresolved.
//   A read of part of a record's list answers what an include of the list
//   would; its owner's rule sees the owner without the lists it keeps apart
//   (a rule asks those by index), and when the caller may not read the
//   list the answer is "not found".
// - A caller may see only some fields of a record; a query row also drops out
//   when the query's conditions or order use a field the caller may not see,
//   so a condition cannot probe what the answer hides. A nested query matches
//   only what the caller may read of the inner class.
// - A write passes the class's save or delete rule; a change of a record the
//   caller may not read is "not found" rather than "forbidden".
// - A class the table does not name follows the table's `otherClasses` entry;
//   without any table a client reads and writes nothing.
//
// Credentials never leave the service: a user row's password and session
// token are not part of any answer, whoever asks.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "backend/Error.h"
#include "backend/RuleContext.h"
#include "backend/ServiceTypes.h"
#include "backend/WriteBounds.h"

namespace backend {

// What a caller may see of one record: nothing, some fields, or the whole
// row. The record's id and times go with any row that is seen.
struct ReadAccess {
    enum class Level { None, Fields, Whole };
    Level level = Level::None;
    QStringList fields;

    static ReadAccess none() { return {}; }
    static ReadAccess whole() { return {Level::Whole, {}}; }
    static ReadAccess only(const QStringList& fields) { return {Level::Fields, fields}; }

    bool any() const { return level != Level::None; }
    bool allows(const QString& key) const;
};

struct ClassRules {
    using Read = std::function<ReadAccess(const RuleContext&, const StoredRecord&)>;
    // `existing` is the stored row for a change, nothing for a creation;
    // `creator` the user id that created the stored row.
    using Save = std::function<Error(const RuleContext&, const SaveOp&, const std::optional<StoredRecord>& existing,
                                     const QString& creator)>;
    using Remove = std::function<Error(const RuleContext&, const StoredRecord& existing, const QString& creator)>;

    Read read;      // unset: nobody but the service reads the class
    // Told of the records of the class that a request is about to pass
    // through `read` (the records of an include), before `read` sees each:
    // a rule that asks the store about every record may ask about them all
    // at once and note the answers for the request (RuleContext::note).
    std::function<void(const RuleContext&, const QList<StoredRecord>&)> prepareRead;
    Save save;      // unset: nobody but the service writes it
    Remove remove;  // unset: nobody but the service deletes it
    // Keys a record holds alone: a client's save that sets one takes the same
    // value away from every other record of the class.
    QStringList uniqueKeys;
    // Keys whose texts clients write under a bound of the class's own, or
    // that are names or other short texts (see WriteBounds).
    QHash<QString, FieldBound> fieldBounds;
};

struct AccessRuleTable {
    QHash<QString, ClassRules> classes;
    ClassRules otherClasses;
    // Who may store a file (of `bytes` bytes); unset: nobody but the service.
    std::function<Error(const RuleContext&, qint64 bytes)> saveFile;
    // User names the service itself speaks as: no sign-up takes them.
    QStringList reservedUserNames;
};

class AccessRules {
public:
    AccessRules(std::shared_ptr<const AccessRuleTable> table, const RuleContext& context)
        : table_(std::move(table)), context_(context) {}

    ReadAccess readAccess(const StoredRecord& record) const;
    // Tells the class's rules of records about to be read (ClassRules::prepareRead).
    void prepareRead(const QString& className, const QList<StoredRecord>& records) const;
    // The record as the caller may see it, or nothing.
    std::optional<StoredRecord> visible(const StoredRecord& record) const;
    // The same, for a caller whose access to the record is already known.
    static std::optional<StoredRecord> visibleAs(const StoredRecord& record, const ReadAccess& access);

    Error checkSave(const SaveOp& op, const std::optional<StoredRecord>& existing, const QString& creator) const;
    Error checkDelete(const StoredRecord& existing, const QString& creator) const;
    Error checkFileSave(qint64 bytes) const;
    QStringList uniqueKeys(const QString& className) const;
    FieldBound fieldBound(const QString& className, const QString& key) const;

    // The table engines use when their options name none (set once at start).
    static void setDefaultTable(std::shared_ptr<const AccessRuleTable> table);
    static std::shared_ptr<const AccessRuleTable> defaultTable();

    // Keys of the built-in user class that are credentials.
    static const QStringList& credentialKeys();

private:
    const ClassRules* rulesFor(const QString& className) const;

    std::shared_ptr<const AccessRuleTable> table_;
    const RuleContext& context_;
};

}  // namespace backend
