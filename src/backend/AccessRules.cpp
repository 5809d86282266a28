/*
 * Applies a per-class rule table for one caller's context. rulesFor picks the class's entry, or
 * the table's fallback entry, and every read, save, delete and file check consults it unless the
 * context is the service, which passes everything. visibleAs trims a record to the fields its
 * access allows and strips credential keys from user rows. A forbidden write on a record the
 * caller cannot read comes back as not found. The default table sits in a function-local static
 * behind a mutex, so threads may set and fetch it concurrently.
 */
#include "backend/AccessRules.h"

#include <mutex>

namespace backend {

namespace {

std::mutex& defaultTableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const AccessRuleTable>& defaultTableSlot() {
    static std::shared_ptr<const AccessRuleTable> table;
    return table;
}

}  // namespace

bool ReadAccess::allows(const QString& key) const {
    if (level == Level::None) return false;
    // The id and both times are allowed whenever there is any access, even when a field list
    // leaves them out.
    if (key == "objectId" || key == "createdAt" || key == "updatedAt") return true;
    return level == Level::Whole || fields.contains(key);
}

void AccessRules::setDefaultTable(std::shared_ptr<const AccessRuleTable> table) {
    std::lock_guard lock(defaultTableMutex());
    defaultTableSlot() = std::move(table);
}

std::shared_ptr<const AccessRuleTable> AccessRules::defaultTable() {
    std::lock_guard lock(defaultTableMutex());
    return defaultTableSlot();
}

const QStringList& AccessRules::credentialKeys() {
    static const QStringList keys = {"password", "sessionToken", "authData"};
    return keys;
}

const ClassRules* AccessRules::rulesFor(const QString& className) const {
    // Null only when there is no table; callers read that as no rights: nothing readable, writes
    // forbidden, no unique keys, default bounds.
    if (!table_) return nullptr;
    const auto it = table_->classes.constFind(className);
    // A class the table does not name gets otherClasses, never null.
    return it != table_->classes.constEnd() ? &it.value() : &table_->otherClasses;
}

ReadAccess AccessRules::readAccess(const StoredRecord& record) const {
    // The service sees every record whole, though visibleAs still drops credentials from user
    // rows.
    if (context_.isService()) return ReadAccess::whole();
    const ClassRules* rules = rulesFor(record.className);
    if (!rules || !rules->read) return ReadAccess::none();
    return rules->read(context_, record);
}

void AccessRules::prepareRead(const QString& className, const QList<StoredRecord>& records) const {
    if (context_.isService() || records.isEmpty()) return;
    const ClassRules* rules = rulesFor(className);
    // Only for classes that also have a read rule; without one every record of the class is
    // unreadable anyway.
    if (rules && rules->read && rules->prepareRead) rules->prepareRead(context_, records);
}

std::optional<StoredRecord> AccessRules::visible(const StoredRecord& record) const {
    return visibleAs(record, readAccess(record));
}

std::optional<StoredRecord> AccessRules::visibleAs(const StoredRecord& record, const ReadAccess& access) {
    // No access yields no record at all, not an empty one.
    if (!access.any()) return std::nullopt;
    StoredRecord shown = record;
    if (access.level == ReadAccess::Level::Fields) {
        // The hidden keys are taken out of the row as it is (it shares the
        // row's fields until then): a row often shows all it holds, and
        // taking out costs less than building the shown part anew.
        QStringList hidden;
        for (auto it = record.data.constBegin(); it != record.data.constEnd(); ++it)
            if (!access.fields.contains(it.key())) hidden << it.key();
        for (const QString& key : hidden) shown.data.remove(key);
    }
    // Applied after the field filter and for every level, Whole included, so even the service's
    // view of a user row lacks these keys.
    if (record.className == "_user")
        for (const QString& key : credentialKeys()) shown.data.remove(key);
    return shown;
}

Error AccessRules::checkSave(const SaveOp& op, const std::optional<StoredRecord>& existing,
                             const QString& creator) const {
    if (context_.isService()) return {};
    const ClassRules* rules = rulesFor(op.className);
    // A class entry without a save rule forbids every client write.
    Error e = rules && rules->save ? rules->save(context_, op, existing, creator) : Error::make(Error::Forbidden);
    // Refusing a change of a record the caller cannot see would tell it exists.
    if (e && existing && !readAccess(*existing).any() && e.code == Error::Forbidden)
        e = Error::make(Error::ObjectNotFound);
    return e;
}

Error AccessRules::checkDelete(const StoredRecord& existing, const QString& creator) const {
    if (context_.isService()) return {};
    const ClassRules* rules = rulesFor(existing.className);
    Error e = rules && rules->remove ? rules->remove(context_, existing, creator) : Error::make(Error::Forbidden);
    // Same masking as checkSave: an unreadable record's forbidden delete is reported as not found.
    if (e && !readAccess(existing).any() && e.code == Error::Forbidden) e = Error::make(Error::ObjectNotFound);
    return e;
}

Error AccessRules::checkFileSave(qint64 bytes) const {
    if (context_.isService()) return {};
    // Without a table or a saveFile rule, no client may store files.
    return table_ && table_->saveFile ? table_->saveFile(context_, bytes) : Error::make(Error::Forbidden);
}

QStringList AccessRules::uniqueKeys(const QString& className) const {
    const ClassRules* rules = rulesFor(className);
    return rules ? rules->uniqueKeys : QStringList();
}

FieldBound AccessRules::fieldBound(const QString& className, const QString& key) const {
    const ClassRules* rules = rulesFor(className);
    // QHash::value gives a default FieldBound for a key without a bound.
    return rules ? rules->fieldBounds.value(key) : FieldBound();
}

}  // namespace backend
