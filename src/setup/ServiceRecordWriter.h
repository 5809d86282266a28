#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "backend/ServiceEngine.h"

namespace mirvale {

// Writes and reads records as the service itself, not as a signed-in client:
// the operator tool, the service-folder set-up and tests that need records in
// place share it. Every read reports its failure, so a damaged store is never
// mistaken for an empty one.
class ServiceRecordWriter {
public:
    explicit ServiceRecordWriter(backend::ServiceEngine& engine) : engine_(engine) {}

    backend::ServiceEngine& engine() { return engine_; }

    // Stored forms of a pointer, a date and a file.
    static QJsonObject pointer(const QString& className, const QString& objectId);
    static QJsonObject date(const QDateTime& when);
    static QJsonObject file(const backend::StoredFile& file);
    // The record id a stored pointer names; empty for anything else.
    static QString pointedId(const QJsonValue& pointer);

    // A new record with a fresh id.
    backend::Error create(const QString& className, const QJsonObject& data, QString* objectId = nullptr);
    backend::Error update(const QString& className, const QString& objectId, const QJsonObject& set,
                          const QStringList& removed = {});
    // Appends `value` to the array `key` of an existing record unless an equal
    // element is there; its cost does not grow with the array.
    backend::Error append(const QString& className, const QString& objectId, const QString& key,
                          const QJsonValue& value);
    // An account made without SMS verification.
    backend::Error createUser(const QString& username, const QString& password,
                              const QString& mobilePhoneNumber, backend::StoredRecord* user = nullptr);

    backend::Error get(const QString& className, const QString& objectId, backend::StoredRecord* record);
    // One field of a record, the others left unread; null when the record lacks it.
    backend::Error field(const QString& className, const QString& objectId, const QString& key, QJsonValue* value);
    // The first record whose `key` equals `value`; `found` is empty when none does.
    backend::Error findOne(const QString& className, const QString& key, const QJsonValue& value,
                           std::optional<backend::StoredRecord>* found);
    // Every record of the class (whose `key` equals `value`, when a key is given), in
    // creation order, however many there are.
    backend::Error findAll(const QString& className, QList<backend::StoredRecord>* rows,
                           const QString& key = {}, const QJsonValue& value = {});

    // The records of `className` of the person whose account has `number` as
    // its user name: those whose `userObject` is that account, and those of no
    // account (only the service writes such) whose `numberKey` is `number`.
    // A number a client wrote into its own record names nobody else.
    backend::Error recordsOfPerson(const QString& className, const QString& numberKey, const QString& number,
                                   QList<backend::StoredRecord>* rows);
    // The chat id of the person a profile record is of: its account's user
    // name, or for a record of no account its `numberKey`; empty when its
    // account is gone.
    backend::Error chatIdOf(const backend::StoredRecord& record, const QString& numberKey, QString* chatId);

private:
    backend::ServiceEngine& engine_;
};

}  // namespace mirvale
